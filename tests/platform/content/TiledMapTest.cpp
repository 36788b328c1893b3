/*
 * Checks how a Tiled map is read and turned into game objects. The reading tests build a small map
 * in memory as JSON or XML, pass it to ParseTiledMap and compare the layers, tilesets and objects
 * that come back. The error tests take such a map, damage one thing and expect a ContentError that
 * names the file, the place and the reason. MergeCells is tested by itself on a hand-made layer.
 * The last tests write a map, its tileset and templates into a temporary asset folder, then spawn
 * or load them through a runtime.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "platform/content/TiledBuild.h"
#include "platform/content/TiledMap.h"
#include "platform/core/ContentError.h"
#include "platform/core/Fields.h"
#include "platform/physics/Physics.h"
#include "platform/render/TileMap.h"
#include "platform/store/Crypto.h"
#include "support/TestRuntime.h"

using miro::ContentError;
using miro::TiledMap;
using nlohmann::json;

namespace {

// Sixteen tiles of 64 pixels, four to a row, so one copy covers 16 ids from its first gid. The
// text has no firstgid, because that belongs to the map that uses the tileset. The picture's path
// starts from the folder maps/, both when the tileset is embedded in a map and when it is written
// as maps/ground.tsj.
const char* kTileset = R"({"name":"ground","image":"../pictures/tiles/ground.png","tilewidth":64,
  "tileheight":64,"columns":4,"tilecount":16,"imagewidth":256,"imageheight":256})";

/// A 4×3 map with one tile layer and the given data fields, and a second tileset from gid 17.
json MapWith(json layerData) {
  json layer = {{"type", "tilelayer"}, {"name", "Floor"}, {"width", 4},
                {"height", 3},         {"x", 0},          {"y", 0},
                {"visible", true},     {"opacity", 1}};
  // The caller's fields go in last, so they add to the defaults or replace them. An empty argument
  // adds nothing and leaves the layer without data, which suits a test that fills in chunks
  // itself.
  for (auto& [k, v] : layerData.items()) layer[k] = v;
  json map = {{"type", "map"},
              {"orientation", "orthogonal"},
              {"width", 4},
              {"height", 3},
              {"tilewidth", 64},
              {"tileheight", 64},
              {"infinite", false},
              {"tilesets", json::array({json::parse(kTileset), json::parse(kTileset)})},
              {"layers", json::array({layer})}};
  // Both tilesets come from the same text and differ only in what is set here: the first covers
  // gids 1 to 16 and the second 17 to 32. Ids such as 40 and 99 therefore belong to neither.
  map["tilesets"][0]["firstgid"] = 1;
  map["tilesets"][1]["firstgid"] = 17;
  map["tilesets"][1]["name"] = "deco";
  return map;
}

// The cells of the 4 x 3 floor, row by row from the top, where 0 is empty. The cell at column c,
// row r is entry r * 4 + c, so the 18 at entry 3 stands at column 3, row 0 and is the second tile
// of the second tileset. Error texts, box counts and ray hits in later tests depend on these
// numbers.
std::vector<uint32_t> kGrid = {0, 0, 0, 18, 1, 0, 2, 2, 1, 1, 1, 1};

// Packs each id as four bytes, lowest byte first, which is how Tiled lays out Base64 tile data.
// The id 18 becomes the bytes 18, 0, 0, 0.
miro::Bytes Little(const std::vector<uint32_t>& ids) {
  miro::Bytes b;
  for (uint32_t id : ids) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id >> (8 * i)));
  }
  return b;
}

// Packs the bytes in a single deflate call, which works because the output buffer is made large
// enough beforehand. The inputs here are 48 or 52 bytes long.
miro::Bytes Compress(const miro::Bytes& in, bool gzip) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer; without it the same
  // data gets a zlib wrapper.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 16 + MAX_WBITS : MAX_WBITS, 8,
               Z_DEFAULT_STRATEGY);
  // Short input may not shrink at all, so the 64 spare bytes leave room for the wrapper and the
  // block overhead.
  miro::Bytes out(in.size() + 64);
  // zlib declares its input pointer without const, but deflate only reads through it.
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // avail_out now holds the bytes left unused, so the difference is the compressed length. Without
  // this cut the result would end in zero bytes that are not part of the stream.
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

// The name given here is what the error tests expect from ContentError::File(), and the folder is
// where relative tileset and picture paths start.
TiledMap Parse(const json& map) {
  return miro::ParseTiledMap(map.dump(), "test.tmj", "/game/maps");
}

TEST(TiledMapTest, ReadsAFiniteMapWithTwoTilesets) {
  std::vector<uint32_t> flipped = kGrid;
  // Entry 4 is the tile 1 at column 0, row 1. It gets the horizontal and diagonal flip bits, and
  // entry 9 gets the fourth of the high bits. If one stayed in the id, the tile would belong to no
  // tileset and the grid would differ from kGrid.
  flipped[4] |= 0x80000000u | 0x20000000u;  // flip bits are cleared before the look-up
  flipped[9] |= 0x10000000u;
  json data = json::array();
  for (uint32_t id : flipped) data.push_back(id);
  const TiledMap map = Parse(MapWith({{"data", data}}));
  ASSERT_EQ(map.tileLayers.size(), 1u);
  EXPECT_EQ(map.tileLayers[0].gids, kGrid);
  // The ids lie around the border between the tilesets: 16 is the last of "ground", 18 is inside
  // "deco", and 40 is past the end of both and gives null.
  EXPECT_EQ(map.TilesetOf(18)->name, "deco");
  EXPECT_EQ(map.TilesetOf(16)->name, "ground");
  // Path comparison goes by the text of the path, so this also demands that
  // "/game/maps/../pictures" has been shortened to "/game/pictures".
  EXPECT_EQ(map.TilesetOf(1)->image, std::filesystem::path("/game/pictures/tiles/ground.png"));
  EXPECT_EQ(map.TilesetOf(40), nullptr);
}

// One way of packing the tile data. An empty compression means Base64 over the raw bytes.
// GoogleTest finds PrintTo through the argument's type and shows the case's name in place of its
// bytes.
struct EncodedCase {
  const char* name;
  const char* compression;
  friend void PrintTo(const EncodedCase& c, std::ostream* os) { *os << c.name; }
};

class TiledEncodingTest : public ::testing::TestWithParam<EncodedCase> {};

// Packs kGrid here and expects the reader to give back the same twelve ids, whichever wrapper was
// used.
TEST_P(TiledEncodingTest, DecodesBase64Data) {
  const std::string compression = GetParam().compression;
  miro::Bytes bytes = Little(kGrid);
  if (!compression.empty()) bytes = Compress(bytes, compression == "gzip");
  json fields = {{"data", miro::Base64Encode(bytes)}, {"encoding", "base64"}};
  // For plain data the field is left out of the layer instead of being written as an empty string.
  if (!compression.empty()) fields["compression"] = compression;
  EXPECT_EQ(Parse(MapWith(fields)).tileLayers[0].gids, kGrid);
}

INSTANTIATE_TEST_SUITE_P(Encodings, TiledEncodingTest,
                         ::testing::Values(EncodedCase{"plain", ""}, EncodedCase{"zlib", "zlib"},
                                           EncodedCase{"gzip", "gzip"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first chunk covers columns -2 and -1 of row 0, the second columns 0 and 1 of row 1. The
// layer becomes the rectangle around both: x from -2, 4 wide and 2 high, with 0 where no chunk has
// a cell. The tile 3 at column 0, row 1 lands at entry 1 * 4 + (0 + 2) = 6.
TEST(TiledMapTest, JoinsTheChunksOfAnInfiniteMap) {
  json map = MapWith({});
  map["infinite"] = true;
  json& layer = map["layers"][0];
  // With its own size gone, the layer can take its width and height only from the chunks.
  layer.erase("width");
  layer.erase("height");
  layer["chunks"] =
      json::array({{{"x", -2}, {"y", 0}, {"width", 2}, {"height", 1}, {"data", {1, 2}}},
                   {{"x", 0}, {"y", 1}, {"width", 2}, {"height", 1}, {"data", {3, 0}}}});
  const TiledMap m = Parse(map);
  const auto& l = m.tileLayers[0];
  EXPECT_EQ(l.x, -2);
  EXPECT_EQ(l.y, 0);
  EXPECT_EQ(l.width, 4);
  EXPECT_EQ(l.height, 2);
  EXPECT_EQ(l.gids, (std::vector<uint32_t>{1, 2, 0, 0, 0, 0, 3, 0}));
}

// An object's class may stand under "type" or under "class", and both must end up in the same
// field. The map's own property is kept by the reader too; it is the building of an area that
// refuses it.
TEST(TiledMapTest, ReadsObjectsWithTheirTypeOrClassAndProperties) {
  json map = MapWith({{"data", kGrid}});
  map["properties"] = json::array({{{"name", "theme"}, {"type", "string"}, {"value", "forest"}}});
  map["layers"].push_back(
      {{"type", "objectgroup"},
       {"name", "Things"},
       {"objects",
        json::array(
            {{{"id", 1}, {"type", "Enemy/Walker"}, {"x", 64}, {"y", 128}},
             {{"id", 2},
              {"class", "Item/Star"},
              {"x", 0},
              {"y", 0},
              {"properties",
               json::array({{{"name", "Star.points"}, {"type", "int"}, {"value", 5}}})}}})}});
  const TiledMap m = Parse(map);
  ASSERT_EQ(m.objectLayers.size(), 1u);
  EXPECT_EQ(m.objectLayers[0].objects[0].type, "Enemy/Walker");
  EXPECT_EQ(m.objectLayers[0].objects[1].type, "Item/Star");
  EXPECT_EQ(m.objectLayers[0].objects[1].properties[0].value, 5);
  EXPECT_EQ(m.properties[0].value, "forest");
}

// One fault in an otherwise good map. damage edits the JSON in place, field must occur in the
// error's Field(), and reason must occur in its full text. Checking both makes sure that the
// message says where the fault is as well as what it is.
struct BrokenCase {
  const char* name;
  std::function<void(json&)> damage;
  const char* field;
  const char* reason;
  friend void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }
};

class BrokenMapTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenMapTest, IsAnErrorNamingTheFileAndWhatIsWrong) {
  // Every case starts from a new good map, so one case's damage cannot reach another.
  json map = MapWith({{"data", kGrid}});
  GetParam().damage(map);
  try {
    // FAIL records the failure and returns, so the handler below does not see it. The handler
    // takes only ContentError: an exception of another type escapes it and fails the test as well.
    Parse(map);
    FAIL() << GetParam().name;
  } catch (const ContentError& e) {
    EXPECT_EQ(e.File(), "test.tmj");
    EXPECT_NE(e.Field().find(GetParam().field), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
  }
}

// Each case breaks one thing and keeps the rest valid, so that the expected message can come only
// from that fault. ShortData, for example, removes the first of twelve ids and leaves 11. A new
// case should keep to this, or an earlier check may answer in its place.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenMapTest,
    ::testing::Values(
        BrokenCase{"ShortData", [](json& m) { m["layers"][0]["data"].erase(0); },
                   "layer \"Floor\", data", "has 11 tiles, expected 12"},
        BrokenCase{"LongData", [](json& m) { m["layers"][0]["data"].push_back(1); }, "data",
                   "has 13 tiles, expected 12"},
        BrokenCase{"UnknownTileset", [](json& m) { m["layers"][0]["data"][3] = 99; },
                   "layer \"Floor\"",
                   "the cell at column 3, row 0 has the tile id 99, which belongs to no tileset"},
        BrokenCase{"NegativeId", [](json& m) { m["layers"][0]["data"][0] = -1; }, "data",
                   "expected tile ids"},
        BrokenCase{"ZstdData",
                   [](json& m) {
                     // "AAAA" is valid Base64, so the compression name is the only thing left to
                     // refuse.
                     m["layers"][0]["data"] = "AAAA";
                     m["layers"][0]["encoding"] = "base64";
                     m["layers"][0]["compression"] = "zstd";
                   },
                   "data", "unsupported compression \"zstd\""},
        BrokenCase{"BadBase64",
                   [](json& m) {
                     // The exclamation mark is not in the Base64 alphabet, so decoding already
                     // fails at the first character.
                     m["layers"][0]["data"] = "!!!!";
                     m["layers"][0]["encoding"] = "base64";
                   },
                   "data", "bad Base64"},
        BrokenCase{"DamagedZlib",
                   [](json& m) {
                     // The Base64 is good here but the bytes inside are no zlib stream, so the
                     // error has to come from unpacking.
                     m["layers"][0]["data"] = miro::Base64Encode(miro::ToBytes("not zlib at all!"));
                     m["layers"][0]["encoding"] = "base64";
                     m["layers"][0]["compression"] = "zlib";
                   },
                   "data", "damaged compressed tile data"},
        BrokenCase{"ZlibTooLong",
                   [](json& m) {
                     // Thirteen ids unpack to 52 bytes where 4 x 3 cells need 48. The stream
                     // itself is sound; only its length is wrong.
                     auto ids = kGrid;
                     ids.push_back(1);
                     m["layers"][0]["data"] = miro::Base64Encode(Compress(Little(ids), false));
                     m["layers"][0]["encoding"] = "base64";
                     m["layers"][0]["compression"] = "zlib";
                   },
                   "data", "longer than width × height"},
        BrokenCase{"NoWidth", [](json& m) { m.erase("width"); }, "width", "missing"},
        BrokenCase{"NoLayers", [](json& m) { m.erase("layers"); }, "layers", "missing"},
        BrokenCase{"UnknownLayerType", [](json& m) { m["layers"][0]["type"] = "clouds"; }, "type",
                   "unknown layer type"},
        BrokenCase{"MissingExternalTileset",
                   [](json& m) {
                     m["tilesets"][0] = {{"firstgid", 1}, {"source", "nope.tsj"}};
                   },
                   "tileset nope.tsj", "nope.tsj: cannot open the file"},
        BrokenCase{"Isometric", [](json& m) { m["orientation"] = "isometric"; }, "orientation",
                   "only orthogonal"},
        BrokenCase{"OrientationNotAString", [](json& m) { m["orientation"] = 3; }, "orientation",
                   "expected a string"},
        BrokenCase{"InfiniteNotTrueOrFalse", [](json& m) { m["infinite"] = 1; }, "infinite",
                   "expected true or false"},
        BrokenCase{"VisibleNotTrueOrFalse", [](json& m) { m["layers"][0]["visible"] = "yes"; },
                   "layer \"Floor\", visible", "expected true or false"},
        BrokenCase{"OpacityTooLarge", [](json& m) { m["layers"][0]["opacity"] = 1e39; },
                   "layer \"Floor\", opacity", "out of range"},
        BrokenCase{"WidthPastSixtyFourBits", [](json& m) { m["width"] = 18446744073709551615u; },
                   "width", "out of range"},
        BrokenCase{"ObjectXTooLargeForAFloat",
                   [](json& m) {
                     // 1e39 fits a double but not a float, whose largest value is about 3.4e38, so
                     // the number must be checked before it is narrowed.
                     m["layers"].push_back(
                         {{"type", "objectgroup"},
                          {"name", "Things"},
                          {"objects", {{{"id", 1}, {"type", "Enemy/Slime"}, {"x", 1e39}}}}});
                   },
                   "layer \"Things\", object 1, x", "out of range"},
        BrokenCase{"LayerOffsetNearTheIntLimit", [](json& m) { m["layers"][0]["x"] = 2147483600; },
                   "layer \"Floor\", x", "cell coordinate 2147483600 is out of range"},
        BrokenCase{"ChunkNearTheIntLimit",
                   [](json& m) {
                     // The chunk's first column still fits an int, but its right edge does not:
                     // 2147483632 + 16 = 2147483648, one more than the largest int. The 256 ids
                     // match 16 x 16, so the data gives no other reason to fail.
                     m["infinite"] = true;
                     m["layers"][0].erase("data");
                     m["layers"][0]["chunks"] = {{{"x", 2147483632},
                                                  {"y", 0},
                                                  {"width", 16},
                                                  {"height", 16},
                                                  {"data", std::vector<int>(256, 1)}}};
                   },
                   "chunk 1, x", "cell coordinate 2147483632 is out of range"},
        BrokenCase{"ChunksAcrossTheWholeIntRange",
                   [](json& m) {
                     // Only 32 cells are filled, but the rectangle around both chunks runs from
                     // -16777216 to 16777216, which is 33554432 columns. The size of the joined
                     // layer has to be checked, since each chunk by itself is small and well
                     // formed.
                     m["infinite"] = true;
                     m["layers"][0].erase("data");
                     m["layers"][0]["chunks"] = {{{"x", -16777216},
                                                  {"y", 0},
                                                  {"width", 16},
                                                  {"height", 1},
                                                  {"data", std::vector<int>(16, 1)}},
                                                 {{"x", 16777200},
                                                  {"y", 0},
                                                  {"width", 16},
                                                  {"height", 1},
                                                  {"data", std::vector<int>(16, 1)}}};
                   },
                   "layer \"Floor\"", "layer too large"},
        BrokenCase{"HugeTileset", [](json& m) { m["tilesets"][0]["columns"] = 2147483647; },
                   "tileset \"ground\"", "out of range"}),
    [](const auto& info) { return std::string(info.param.name); });

// Tiled's own XML, damaged: each case a map text and what the error says.
struct BrokenXml {
  const char* name;
  std::string text;
  // Looked for in the whole message, so one string can cover the place and the reason together, as
  // in "width: expected a whole number".
  const char* words;
  friend void PrintTo(const BrokenXml& c, std::ostream* os) { *os << c.name; }
};

// Wraps the given elements in a valid map of 4 x 1 cells, so a good layer inside needs exactly
// four ids. The attributes are joined directly to the last one in the tag and must begin with a
// space. Nothing may come before the XML declaration, which has to open the text.
std::string XmlMap(const std::string& inside, const std::string& attributes = "") {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="orthogonal" width="4" height="1" tilewidth="64" tileheight="64")" +
         attributes + ">\n" + inside + "\n</map>";
}

// Nests the groups inside one another: a depth of 2 gives g0 holding g1, followed by two closing
// tags. The case that asks for 40 goes past the limit of 32 levels.
std::string Groups(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<group name=\"g" + std::to_string(i) + "\">";
    close += "</group>";
  }
  return open + close;
}

class BrokenXmlMapTest : public ::testing::TestWithParam<BrokenXml> {};

TEST_P(BrokenXmlMapTest, IsAnErrorNamingTheFileAndWhatIsWrong) {
  try {
    miro::ParseTiledMap(GetParam().text, "test.tmx", "/game/maps");
    FAIL() << GetParam().name;
  } catch (const ContentError& e) {
    EXPECT_EQ(e.File(), "test.tmx");
    EXPECT_NE(std::string(e.what()).find(GetParam().words), std::string::npos) << e.what();
  }
}

// The first two cases break the document itself, the next two give a width that cannot be used,
// and the others put a fault inside a sound map from XmlMap. The short CSV shows the count at
// work: three ids against the four that 4 x 1 cells need.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenXmlMapTest,
    ::testing::Values(
        BrokenXml{"Unclosed", "<map width=\"4\"", "line 1: malformed XML"},
        BrokenXml{"NotAMap", "<tileset/>", "expected a Tiled <map> element"},
        BrokenXml{"WordForANumber",
                  R"(<map orientation="orthogonal" width="ten" height="1" tilewidth="64"
                     tileheight="64"/>)",
                  "width: expected a whole number, got \"ten\""},
        BrokenXml{"HugeNumber",
                  R"(<map orientation="orthogonal" width="99999999999" height="1" tilewidth="64"
                     tileheight="64"/>)",
                  "width: the number 99999999999 is out of range"},
        BrokenXml{"FlagNotZeroOrOne",
                  XmlMap(R"(<layer name="Floor" width="4" height="1" visible="maybe">
                            <data encoding="csv">1,1,1,1</data></layer>)"),
                  "layer \"Floor\", visible: expected 0 or 1"},
        BrokenXml{"CsvWithAWord", XmlMap(R"(<layer name="Floor" width="4" height="1">
                            <data encoding="csv">0,zero,0,0</data></layer>)"),
                  "layer \"Floor\", data: expected tile ids"},
        BrokenXml{"ShortCsv", XmlMap(R"(<layer name="Floor" width="4" height="1">
                            <data encoding="csv">0,0,0</data></layer>)"),
                  "has 3 tiles, expected 4"},
        BrokenXml{"Zstd", XmlMap(R"(<layer name="Floor" width="4" height="1">
                            <data encoding="base64" compression="zstd">AAAA</data></layer>)"),
                  "unsupported compression \"zstd\""},
        BrokenXml{"NoTileData", XmlMap(R"(<layer name="Floor" width="4" height="1"/>)"),
                  "layer \"Floor\": has no tile data"},
        BrokenXml{"TooManyGroups", XmlMap(Groups(40)), "groups nested deeper than 32 levels"},
        BrokenXml{"FloatPropertyNotANumber",
                  XmlMap(R"(<properties><property name="speed" type="float" value="fast"/>
                            </properties>)"),
                  "property \"speed\": expected a number, got \"fast\""},
        BrokenXml{"MissingTemplate",
                  XmlMap(R"(<objectgroup name="Things"><object id="3" template="nope.tx"/>
                            </objectgroup>)"),
                  "layer \"Things\", object 3, template: the object template is bad: "
                  "/game/maps/nope.tx: cannot open the file"},
        BrokenXml{"EllipseObject",
                  XmlMap(R"(<objectgroup name="Things"><object id="2" name="round" type="T"
                            width="8" height="8"><ellipse/></object></objectgroup>)"),
                  "object 2 \"round\": is an ellipse: only rectangles, points and tile objects"}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes one map by hand in XML and in JSON and runs the same checks on both results. The two
// texts must be changed together. The id 2147483651 is 3 with the highest bit set, a tile 3
// flipped horizontally.
TEST(TiledMapTest, BothFormatsReadTheSameMap) {
  // The same map in each format: a tileset with an animated tile and a collision rectangle, a
  // group with an offset, a class property.
  const std::string tmx = XmlMap(R"(
 <tileset firstgid="1" name="ground" tilewidth="64" tileheight="64" tilecount="16" columns="4">
  <image source="../pictures/tiles/ground.png" width="256" height="256"/>
  <tile id="2"><objectgroup><object id="1" x="0" y="32" width="64" height="32"/></objectgroup>
   <animation><frame tileid="2" duration="100"/><frame tileid="3" duration="200"/></animation>
  </tile>
 </tileset>
 <group name="Ground" offsetx="32" opacity="0.5">
  <layer id="4" name="Floor" width="4" height="1"><data encoding="csv">3,0,2147483651,1</data></layer>
  <objectgroup id="5" name="Things">
   <object id="7" name="it" type="Thing" x="64" y="0">
    <properties><property name="Marker" type="class" propertytype="M">
     <properties><property name="points" type="int" value="20"/></properties>
    </property></properties>
    <point/>
   </object>
  </objectgroup>
 </group>)");
  // The class property is written differently here: its members are the keys of a "value" object,
  // where the XML nests a second properties element. Both must come out as the same list of
  // members.
  const json tmj = {
      {"type", "map"},
      {"orientation", "orthogonal"},
      {"width", 4},
      {"height", 1},
      {"tilewidth", 64},
      {"tileheight", 64},
      {"tilesets",
       {{{"firstgid", 1},
         {"name", "ground"},
         {"tilewidth", 64},
         {"tileheight", 64},
         {"tilecount", 16},
         {"columns", 4},
         {"image", "../pictures/tiles/ground.png"},
         {"tiles",
          {{{"id", 2},
            {"objectgroup",
             {{"objects", {{{"id", 1}, {"x", 0}, {"y", 32}, {"width", 64}, {"height", 32}}}}}},
            {"animation",
             {{{"tileid", 2}, {"duration", 100}}, {{"tileid", 3}, {"duration", 200}}}}}}}}}},
      {"layers",
       {{{"type", "group"},
         {"name", "Ground"},
         {"offsetx", 32},
         {"opacity", 0.5},
         {"layers",
          {{{"type", "tilelayer"},
            {"id", 4},
            {"name", "Floor"},
            {"width", 4},
            {"height", 1},
            {"data", {3, 0, 2147483651u, 1}}},
           {{"type", "objectgroup"},
            {"id", 5},
            {"name", "Things"},
            {"objects",
             {{{"id", 7},
               {"name", "it"},
               {"type", "Thing"},
               {"x", 64},
               {"y", 0},
               {"point", true},
               {"properties",
                {{{"name", "Marker"},
                  {"type", "class"},
                  {"propertytype", "M"},
                  {"value", {{"points", 20}}}}}}}}}}}}}}}};
  for (const TiledMap& m : {miro::ParseTiledMap(tmx, "same.tmx", "/game/maps"),
                            miro::ParseTiledMap(tmj.dump(), "same.tmj", "/game/maps")}) {
    // The file name in the trace tells which of the two formats a failed check belongs to.
    SCOPED_TRACE(m.file);
    ASSERT_EQ(m.tilesets.size(), 1u);
    // Tiles are looked up by their number inside the tileset, not by gid: with a first gid of 1,
    // tile 2 is the one the floor calls 3.
    const miro::TiledTile* tile = m.tilesets[0].Tile(2);
    ASSERT_TRUE(tile);
    ASSERT_EQ(tile->animation.size(), 2u);
    EXPECT_EQ(tile->animation[1].tile, 3);
    EXPECT_EQ(tile->animation[1].duration, 200);
    ASSERT_EQ(tile->shapes.size(), 1u);
    EXPECT_EQ(tile->shapes[0].kind, "rectangle");
    EXPECT_FLOAT_EQ(tile->shapes[0].y, 32);
    ASSERT_EQ(m.tileLayers.size(), 1u);
    const miro::TiledTileLayer& floor = m.tileLayers[0];
    // The group is gone as a layer, but its name stays as a prefix, and its offset and opacity
    // have passed to the layer within: 0.5 times the layer's own 1.
    EXPECT_EQ(floor.group, "Ground/");
    EXPECT_FLOAT_EQ(floor.offsetX, 32);
    EXPECT_FLOAT_EQ(floor.opacity, 0.5f);
    // The flip bit has left the id at column 2, which reads 3 like column 0, and is kept in the
    // list of flips at the same position.
    EXPECT_EQ(floor.gids, (std::vector<uint32_t>{3, 0, 3, 1}));
    EXPECT_EQ(floor.flips[2], miro::kTiledFlipHorizontal);
    ASSERT_EQ(m.objectLayers.size(), 1u);
    const miro::TiledObject& it = m.objectLayers[0].objects[0];
    EXPECT_EQ(it.id, 7);
    // The object keeps its own x of 64 and the layer carries the group's 32. Whoever places the
    // object must add the two.
    EXPECT_FLOAT_EQ(it.x + m.objectLayers[0].offsetX, 96);
    ASSERT_EQ(it.properties.size(), 1u);
    EXPECT_EQ(it.properties[0].type, "class");
    ASSERT_EQ(it.properties[0].members.size(), 1u);
    EXPECT_EQ(it.properties[0].members[0].value, 20);
  }
}

TEST(TiledMapTest, MalformedJsonIsAnError) {
  // The text breaks off where a value should follow, so the JSON parser's own error has to reach
  // the caller as a ContentError.
  EXPECT_THROW(miro::ParseTiledMap("{\"width\": ", "bad.tmj", "."), ContentError);
  // A number beyond any number type is no parse error to nlohmann; it still names the file.
  try {
    miro::ParseTiledMap(R"({"width": 1e400})", "big.tmj", ".");
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_EQ(e.File(), "big.tmj");
  }
}

// The boxes read column, row, width, height, and are compared in order. The equal runs of the
// first two rows join into one box of 2 x 2. The third row's run is wider, so it starts a new box,
// and the gap at column 3 splits the last row into two that cannot join the row above.
TEST(TiledMapTest, MergesFilledCellsIntoFewBoxes) {
  miro::TiledTileLayer layer;
  layer.width = 6;
  layer.height = 4;
  // ..XX..
  // ..XX..
  // XXXXXX
  // XXX.XX
  layer.gids = {0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1};
  const auto boxes = miro::MergeCells(layer);
  EXPECT_EQ(boxes,
            (std::vector<miro::CellBox>{{2, 0, 2, 2}, {0, 2, 6, 1}, {0, 3, 3, 1}, {4, 3, 2, 1}}));
}

// ---- building objects from a map ----

class MapTemplateTest : public ::testing::Test {
 protected:
  // A component with one field that a map or template can set. Its default of 1 differs from the 5
  // given in the map, so an override that was not applied would show.
  struct Marker final : miro::Component {
    int points = 1;
    void Describe(miro::FieldReader& f) override { f.Field("points", points, 0, 1000); }
  };
  // Templates refer to the component by this name, so it has to be registered before any test of
  // the suite loads one.
  static void SetUpTestSuite() { testing_support::Registry().Add<Marker>("Marker"); }

  void SetUp() override {
    assets.Write("maps/ground.tsj", kTileset);
    // The tileset's picture must be there when the map is loaded.
    std::ifstream picture(std::string(MIRO_ASSET_DIR) + "/pictures/tiles/ground.png",
                          std::ios::binary);
    // Copies the real picture byte for byte; the stream is opened in binary mode so that nothing
    // is translated on the way.
    assets.Write("pictures/tiles/ground.png", std::string(std::istreambuf_iterator<char>(picture),
                                                          std::istreambuf_iterator<char>()));
    json map = MapWith({{"data", kGrid}});
    // One tileset is a file of its own and the other is embedded, so a single map covers both ways
    // of reading. The first gid stands in the map in both cases.
    map["tilesets"] =
        json::array({{{"firstgid", 1}, {"source", "ground.tsj"}}, json::parse(kTileset)});
    map["tilesets"][1]["firstgid"] = 17;
    map["layers"].push_back(
        {{"type", "objectgroup"},
         {"name", "Things"},
         {"objects",
          json::array(
              {{{"id", 1},
                {"type", "Thing"},
                {"x", 64},
                {"y", 64},
                {"width", 64},
                {"height", 64},
                {"properties",
                 json::array({{{"name", "Marker.points"}, {"type", "int"}, {"value", 5}}})}}})}});
    assets.Write("maps/small.tmj", map.dump());
    assets.Write("templates/Thing.json", R"({"name":"Thing","components":[{"type":"Marker"}]})");
    // The origin is where the map's bottom-left corner goes. With 4 x 3 cells of one unit, the
    // map's left edge is at x = -2 and its top at y = -1 + 3 = 2.
    assets.Write("templates/Area.json", R"({"name":"Area",
        "map":{"file":"small.tmj","origin":[-2,-1]}, "children":[{"name":"Extra"}]})");
  }

  // The order of these two matters: the runtime is built from the folder's path, so the folder
  // must exist first, and it is destroyed only after the runtime. SetUp writes the files after
  // both exist and before a test spawns anything.
  testing_support::TempAssets assets;
  testing_support::TestRuntime rt{assets.Root()};
};

TEST_F(MapTemplateTest, LayersBecomeTileMapsWithMergedFloorColliders) {
  miro::Object* area = rt.Spawn("Area");
  ASSERT_TRUE(area);
  miro::Object* floor = area->Find("Floor");
  ASSERT_TRUE(floor);
  EXPECT_TRUE(floor->CompareTag("Floor"));
  miro::TileMap* map = floor->GetComponent<miro::TileMap>();
  ASSERT_TRUE(map);
  EXPECT_EQ(map->width, 4);
  EXPECT_FLOAT_EQ(map->left, -2);
  EXPECT_FLOAT_EQ(map->top, 2);  // three rows above the origin at y = -1
  // The tile map keeps the map-wide id, 18, and not the number 1 that the tile has inside its own
  // tileset.
  EXPECT_EQ(map->At(3, 0), 18);
  EXPECT_EQ(map->tilesets[0].image, "tiles/ground.png");
  // Trimming changes nothing here, because every outer row and column has at least one tile; the
  // single tile of the top row is enough to keep it.
  map->CompressBounds();
  EXPECT_EQ(map->CellBoundsSize(), (miro::Vec3{4, 3, 1}));
  // Rows: ...X / X.XX / XXXX: four boxes, one for each run that cannot join the row below.
  EXPECT_EQ(floor->GetComponents<miro::BoxCollider>().size(), 4u);
  rt.Frames(2);
  // x = -1.5 is the middle of column 0. That column is empty in the top row, so the ray passes it
  // and stops one unit below the map's top at y = 2.
  auto hit = rt->Physics().Raycast({-1.5f, 3}, {0, -1}, 10);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 1, 0.02);  // the top of the cell at column 0, row 1
  // The template's own children are kept beside the objects made from the map.
  EXPECT_TRUE(area->Find("Extra"));
}

// The object's rectangle starts at pixel (64, 64) and is 64 wide and high, so its centre is at
// (96, 96), or 1.5 cells right of and below the map's top-left corner. That corner is at (-2, 2),
// which puts the object at (-0.5, 0.5).
TEST_F(MapTemplateTest, ObjectsBecomeTemplateInstancesWithOverrides) {
  miro::Object* area = rt.Spawn("Area");
  miro::Object* thing = area->Find("Thing");
  ASSERT_TRUE(thing);
  EXPECT_EQ(thing->GetComponent<Marker>()->points, 5);
  EXPECT_FLOAT_EQ(thing->LocalPosition().x, -2 + 1.5f);
  EXPECT_FLOAT_EQ(thing->LocalPosition().y, 2 - 1.5f);
}

TEST_F(MapTemplateTest, BadMapsAndOverridesAreLoadErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"map":{"file":"nope.tmj"}})", "cannot open the file"},
      {R"({"map":{"file":"small.tmj","zoom":2}})", "unknown field"},
      {R"({"map":"small.tmj"})", "expected {\"file\""},
      {R"({"template":"Thing","overrides":{"Other":{"points":1}}})",
       "the template has no component Other"},
      {R"({"template":"Thing","overrides":{"Marker":{"pionts":1}}})", "unknown field"},
      {R"({"overrides":{"Marker":{"points":1}}})", "need a \"template\""}};
  // Bad.json is overwritten for each case, and each gets a new runtime, so no template loaded
  // earlier can answer for the new text.
  for (const auto& [text, reason] : cases) {
    assets.Write("templates/Bad.json", text);
    testing_support::TestRuntime fresh(assets.Root());
    try {
      // Nothing is spawned: the fault has to be found by loading alone.
      fresh->Templates().Load("Bad");
      // Unlike FAIL, this does not return, so the remaining cases still run.
      ADD_FAILURE() << text;
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
