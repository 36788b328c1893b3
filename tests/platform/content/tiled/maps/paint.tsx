<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="paint" tilewidth="40" tileheight="40" tilecount="8" columns="4">
 <image source="../pictures/paint.png" width="160" height="80"/>
 <tile id="4">
  <objectgroup draworder="index" id="2">
   <object id="1" x="0" y="20" width="40" height="20"/>
  </objectgroup>
 </tile>
 <tile id="5">
  <objectgroup draworder="index" id="2">
   <object id="1" x="0" y="0" width="40" height="10"/>
  </objectgroup>
 </tile>
 <tile id="6">
  <objectgroup draworder="index" id="2">
   <object id="1" x="0" y="40">
    <polygon points="0,0 40,-40 40,0"/>
   </object>
  </objectgroup>
 </tile>
 <tile id="7">
  <animation>
   <frame tileid="2" duration="100"/>
   <frame tileid="3" duration="250"/>
   <frame tileid="1" duration="150"/>
  </animation>
 </tile>
</tileset>
