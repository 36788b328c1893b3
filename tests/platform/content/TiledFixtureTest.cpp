// Maps written by the Tiled editor (tiled/maps/*.tmx, saved again and exported to .tmj by
// tools/export-tiled-fixtures.sh), read and built the way an area's map is: each case is played
// from the .tmx and from the .tmj, which must give the same area.
#include "support/TiledFixture.h"

namespace {

using miro::ContentError;
using tiled_test::FixtureMarker;
using tiled_test::TiledFixtureTest;

TEST_P(TiledFixtureTest, AnInfiniteMapStandsOnItsUsedCells) {
  // Cells in use: rows 8 to 10, columns 2 to 7 of a 16 x 16 chunk; a thing just above them.
  miro::Object* area = Area("infinite", {0, 0});
  ASSERT_TRUE(area);
  miro::TileMap* floor = area->Find("Floor")->GetComponent<miro::TileMap>();
  floor->CompressBounds();
  EXPECT_EQ(floor->CellBoundsSize(), (miro::Vec3{6, 3, 1}));
  // The used cells' bottom-left corner at the origin: the top row's top at y = 3.
  const miro::CellBounds b = floor->Bounds();
  EXPECT_FLOAT_EQ(floor->left + static_cast<float>(b.column), 0);
  EXPECT_FLOAT_EQ(floor->top - static_cast<float>(b.row), 3);
  rt->Frames(2);
  auto hit = (*rt)->Physics().Raycast({0.5f, 10}, {0, -1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 3, 0.02);
  const auto things = Things(*area);
  ASSERT_EQ(things.size(), 1u);
  EXPECT_FLOAT_EQ(things[0]->LocalPosition().x, 1.5f);
  EXPECT_FLOAT_EQ(things[0]->LocalPosition().y, 3.5f);  // standing on the top row
}

TEST_P(TiledFixtureTest, LayerOffsetsMoveTilesCollidersAndObjects) {
  // Floor: one row of four, moved half a cell right and a cell up; things moved 1 right, half down.
  miro::Object* area = Area("offsets", {0, 0});
  ASSERT_TRUE(area);
  miro::TileMap* floor = area->Find("Floor")->GetComponent<miro::TileMap>();
  EXPECT_FLOAT_EQ(floor->left, 0.5f);
  EXPECT_FLOAT_EQ(floor->top, 3);
  rt->Frames(2);
  auto hit = (*rt)->Physics().Raycast({0.75f, 10}, {0, -1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 2, 0.02);  // the floor's top, a cell higher than drawn without offset
  EXPECT_FALSE((*rt)->Physics().Raycast({0.25f, 10}, {0, -1}, 20));  // left of the moved floor
  const auto things = Things(*area);
  ASSERT_EQ(things.size(), 1u);
  EXPECT_FLOAT_EQ(things[0]->LocalPosition().x, 1.5f);
  EXPECT_FLOAT_EQ(things[0]->LocalPosition().y, 1);
}

TEST_P(TiledFixtureTest, GroupLayersAreFlattenedAsTheEditorDrawsThem) {
  // "Ground" (moved half a cell right and a cell up, half opaque) holds "Floor" (0.8 opaque),
  // a hidden group with "Lost", and "Things" with a point at (1, 2) cells from the top left.
  miro::Object* area = Area("group", {0, 0});
  ASSERT_TRUE(area);
  miro::TileMap* floor = area->Find("Floor")->GetComponent<miro::TileMap>();
  EXPECT_FLOAT_EQ(floor->left, 0.5f);
  EXPECT_FLOAT_EQ(floor->top, 4);
  EXPECT_FLOAT_EQ(floor->opacity, 0.4f);
  EXPECT_FALSE(area->Find("Lost")->ActiveSelf());  // in a hidden group: hidden
  rt->Frames(2);
  auto hit = (*rt)->Physics().Raycast({1, 10}, {0, -1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 2, 0.02);  // the bottom row's top, a cell up
  const auto things = Things(*area);
  ASSERT_EQ(things.size(), 1u);
  EXPECT_FLOAT_EQ(things[0]->LocalPosition().x, 1.5f);
  EXPECT_FLOAT_EQ(things[0]->LocalPosition().y, 2);
}

TEST_P(TiledFixtureTest, TemplatesAreAppliedAsTheEditorAppliesThem) {
  // button.tx: a tile object (one cell) of the class Thing with points 3 and a picture.
  miro::Object* area = Area("templates", {0, 0});
  ASSERT_TRUE(area);
  miro::Object* plain = area->Find("button");
  miro::Object* big = area->Find("big");
  ASSERT_TRUE(plain && big);
  EXPECT_EQ(plain->GetComponent<FixtureMarker>()->points, 3);
  EXPECT_EQ(plain->GetComponent<FixtureMarker>()->picture, "button.png");
  EXPECT_FLOAT_EQ(plain->LocalPosition().x, 0.5f);
  EXPECT_FLOAT_EQ(plain->LocalPosition().y, 1.5f);
  // The instance's own size, name and property win; the rest is the template's.
  EXPECT_EQ(big->GetComponent<FixtureMarker>()->points, 9);
  EXPECT_EQ(big->GetComponent<FixtureMarker>()->picture, "button.png");
  EXPECT_EQ(big->Children()[0]->WorldScale(), (miro::Vec2{2, 2}));
  // The third is the template's tile mirrored by the instance.
  const auto things = Things(*area);
  ASSERT_EQ(things.size(), 3u);
  const miro::TileMap* mirrored = things[2]->GetComponentInChildren<miro::TileMap>();
  ASSERT_TRUE(mirrored);
  EXPECT_EQ(mirrored->At(0, 0), 1);
  EXPECT_EQ(mirrored->FlipsAt(0, 0), miro::kTiledFlipHorizontal);
  // A template without a tile, from another map.
  miro::Object* other = Area("template");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->Find("fromTemplate")->GetComponent<FixtureMarker>()->points, 7);
}

TEST_P(TiledFixtureTest, TileCollisionRectanglesMakeTheFloor) {
  // A row of three planks (the top quarter of their tile), two half blocks (the bottom half),
  // a whole block, and a half block flipped upside down (the top half).
  miro::Object* area = Area("collision", {0, 0});
  ASSERT_TRUE(area);
  rt->Frames(2);
  const std::pair<float, float> tops[] = {{0.5f, 1}, {2.5f, 1}, {3.5f, 0.5f}, {5.5f, 1}, {6.5f, 1}};
  for (const auto& [x, top] : tops) {
    auto hit = (*rt)->Physics().Raycast({x, 10}, {0, -1}, 20);
    ASSERT_TRUE(hit) << x;
    EXPECT_NEAR(hit->point.y, top, 0.02) << x;
  }
  // Under a plank is empty; under the flipped half block too.
  for (const float x : {1.5f, 6.5f}) {
    auto up = (*rt)->Physics().Raycast({x, -5}, {0, 1}, 20);
    ASSERT_TRUE(up) << x;
    EXPECT_NEAR(up->point.y, x < 6 ? 0.75f : 0.5f, 0.02) << x;
  }
  // Planks side by side are one box, so nothing catches on their seams; so are the half blocks.
  EXPECT_EQ(area->Find("Floor")->GetComponents<miro::BoxCollider>().size(), 4u);
}

TEST_P(TiledFixtureTest, ClassPropertiesSetTheFieldsOfTheirComponent) {
  // "classy" has a class property FixtureMarker with points 20; "plain" FixtureMarker.points 16.
  miro::Object* area = Area("classprop");
  ASSERT_TRUE(area);
  EXPECT_EQ(area->Find("classy")->GetComponent<FixtureMarker>()->points, 20);
  EXPECT_EQ(area->Find("plain")->GetComponent<FixtureMarker>()->points, 16);
}

TEST_P(TiledFixtureTest, HiddenObjectsAndHiddenObjectLayersAreNotSpawned) {
  miro::Object* area = Area("hidden");
  ASSERT_TRUE(area);
  const auto things = Things(*area);
  ASSERT_EQ(things.size(), 1u);
  EXPECT_EQ(things[0]->Name(), "seen");
}

TEST_P(TiledFixtureTest, TileObjectsStandOnTheirCornerAndDrawTheirTile) {
  // A 4 x 4 map; "thing" is a tile of cell size whose bottom-left is at (1, 2) cells from the
  // top left; "picture" a tile twice that size, mirrored, bottom-left at (2, 4).
  miro::Object* area = Area("tileobjects", {0, 0});
  ASSERT_TRUE(area);
  miro::Object* thing = area->Find("thing");
  ASSERT_TRUE(thing);
  EXPECT_FLOAT_EQ(thing->LocalPosition().x, 1.5f);
  EXPECT_FLOAT_EQ(thing->LocalPosition().y, 2.5f);
  miro::TileMap* tile = thing->GetComponentInChildren<miro::TileMap>();
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->At(0, 0), 1);
  miro::Object* picture = area->Find("picture");
  ASSERT_TRUE(picture);
  EXPECT_FLOAT_EQ(picture->LocalPosition().x, 3);
  EXPECT_FLOAT_EQ(picture->LocalPosition().y, 1);
  miro::TileMap* big = picture->GetComponent<miro::TileMap>();
  ASSERT_TRUE(big);
  EXPECT_EQ(big->FlipsAt(0, 0), miro::kTiledFlipHorizontal);
  EXPECT_EQ(picture->WorldScale(), (miro::Vec2{2, 2}));
}

TEST_P(TiledFixtureTest, FilePropertiesAreReadFromTheMapsFolder) {
  // levels/fileprop.tmx names ../../pictures/quad.png: the picture "quad.png".
  miro::Object* area = Area("levels/fileprop");
  ASSERT_TRUE(area);
  const auto things = Things(*area);
  ASSERT_EQ(things.size(), 1u);
  EXPECT_EQ(things[0]->GetComponent<FixtureMarker>()->picture, "quad.png");
}

TEST_P(TiledFixtureTest, AnAreaIsAsWideAsItsMapAsTheEditorFramesIt) {
  // 12 columns; the floor stops after 8, a thing stands over the pit at column 10.
  miro::Object* area = Area("pitend", {0, 0});
  ASSERT_TRUE(area);
  miro::TileMap* floor = area->Find("Floor")->GetComponent<miro::TileMap>();
  floor->CompressBounds();
  EXPECT_EQ(floor->CellBoundsSize(), (miro::Vec3{12, 1, 1}));
  EXPECT_FLOAT_EQ(Things(*area)[0]->LocalPosition().x, 10.5f);
}

struct Refusal {
  const char* map;
  const char* file;  // the file the error names: the map, or the tileset at fault
  std::vector<const char*> words;
};

TEST_P(TiledFixtureTest, WhatTheGameCannotShowAsTheEditorDoesIsRefusedWithTheFix) {
  const Refusal cases[] = {
      {"rotated", "rotated", {"tilted", "rotation", "set the rotation to 0"}},
      {"polygon", "polygon", {"ramp", "polygon", "only rectangles"}},
      {"parallax", "parallax", {"layer \"Far\"", "parallax factor", "set it to 1"}},
      {"tint", "tint", {"layer \"Reddish\"", "tint colour", "remove the layer's tint"}},
      {"objectref",
       "objectref",
       {"layer \"Things\", object 2 \"pointer\"", "property \"FixtureMarker.points\"",
        "refers to object 1", "make it an int, float or string property"}},
      {"mapprops", "mapprops", {"the map, property \"theme\"", "no map properties", "remove it"}},
      {"layerprops",
       "layerprops",
       {"layer \"Enemies\", property \"speed\"", "set them on the objects"}},
      {"nopicture",
       "nopicture.tsx",
       {"tileset \"nopicture\"", "missing.png does not exist", "Tileset Properties"}},
      {"hiddenfloor", "hiddenfloor", {"layer \"Floor\"", "hidden", "no ground", "show it"}},
      {"slope",
       "slope",
       {"layer \"Floor\"", "tile 6 of the tileset \"paint\"", "column 1, row 0", "a polygon",
        "Tile Collision Editor"}},
      {"imagelayer",
       "imagelayer",
       {"layer \"Mountains\"", "image layer", "place it as a tile object"}},
      {"collection",
       "collection",
       {"collection.tsx", "collection of images", "Based on Tileset Image"}},
      {"badtype",
       "badtype",
       {"layer \"Objects\", object 8 \"star\"", "no template \"Things/Thingg\"", "Thing)",
        "Folder/Name"}},
      {"badfield",
       "badfield",
       {"layer \"Objects\", object 4 \"typo\", property \"FixtureMarker.pionts\"", "unknown field",
        "picture, points"}},
  };
  for (const Refusal& c : cases) {
    const std::string error = Error(c.map);
    // A file named without its extension is the map itself, in the format read.
    std::string file = c.file;
    if (file.find('.') == std::string::npos) file += Format();
    EXPECT_NE(error.find(file + ":"), std::string::npos) << c.map << ": " << error;
    for (const char* w : c.words) {
      EXPECT_NE(error.find(w), std::string::npos) << c.map << ": " << error;
    }
  }
}

TEST_P(TiledFixtureTest, AMisnamedFloorIsTheMapsFaultAndItsLayersAreListed) {
  // misnamed has "Decor" and "floor": the area's template asks for "Floor".
  assets.Write("templates/Area.json",
               R"({"name":"Area","components":[{"type":"FloorUser","floor":"Floor#TileMap"}],
                   "map":{"file":"misnamed)" +
                   Format() + R"("}})");
  testing_support::TestRuntime fresh(assets.Root());
  try {
    fresh->Templates().Load("Area");
    FAIL() << "loaded";
  } catch (const ContentError& e) {
    EXPECT_NE(e.File().find("misnamed" + Format()), std::string::npos) << e.what();
    for (const char* w : {"has no layer \"Floor\"", "Area.json", "Decor, floor", "Layers panel"})
      EXPECT_NE(std::string(e.what()).find(w), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, TiledFixtureTest, ::testing::Values(".tmx", ".tmj"),
                         [](const auto& info) { return std::string(info.param).substr(1); });

}  // namespace
