<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="nopicture" tilewidth="40" tileheight="40" tilecount="8" columns="4">
 <image source="../pictures/missing.png" width="160" height="80"/>
</tileset>
