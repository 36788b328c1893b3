<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="quad" tilewidth="8" tileheight="8" tilecount="2" columns="2">
 <image source="../pictures/quad.png" width="16" height="8"/>
</tileset>
