// Maps written in the Tiled editor (tiled/maps/*.tmx, exported to .tmj by
// tools/export-tiled-fixtures.sh), read and built the way an area's map is.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "platform/content/TiledMap.h"
#include "platform/core/ContentError.h"
#include "platform/core/Fields.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/TileMap.h"
#include "support/TestRuntime.h"

namespace {

using miro::ContentError;

struct FixtureMarker final : miro::Component {
  int points = 1;
  std::string picture;
  void Describe(miro::FieldReader& f) override {
    f.Field("points", points, 0, 1000);
    f.Field("picture", picture);
  }
};

class TiledFixtureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::Registry().Add<FixtureMarker>("FixtureMarker"); }

  TiledFixtureTest() {
    std::filesystem::copy(MIRO_TILED_FIXTURES, assets.Root(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    assets.Write("templates/Thing.json",
                 R"({"name":"Thing","components":[{"type":"FixtureMarker"}]})");
  }

  /// An area built from the map, its grid's bottom-left corner at `origin`.
  miro::Object* Area(const std::string& map, miro::Vec2 origin = {0, 0}) {
    assets.Write("templates/Area.json", R"({"name":"Area","map":{"file":")" + map +
                                            R"(","origin":[)" + std::to_string(origin.x) + "," +
                                            std::to_string(origin.y) + "]}}");
    return rt->Spawn("Area");
  }
  /// The error that building the map is, or "" when it builds.
  std::string Error(const std::string& map) {
    assets.Write("templates/Bad.json", R"({"name":"Bad","map":{"file":")" + map + R"("}})");
    testing_support::TestRuntime fresh(assets.Root());
    try {
      fresh->Templates().Load("Bad");
    } catch (const ContentError& e) {
      return e.what();
    }
    return "";
  }
  std::vector<miro::Object*> Things(miro::Object& area) {
    std::vector<miro::Object*> found;
    for (miro::Object* child : area.Children()) {
      if (child->GetComponent<FixtureMarker>()) found.push_back(child);
    }
    return found;
  }

  testing_support::TempAssets assets;
  std::unique_ptr<testing_support::TestRuntime> rt =
      std::make_unique<testing_support::TestRuntime>(assets.Root());
};

TEST_F(TiledFixtureTest, AnInfiniteMapStandsOnItsUsedCells) {
  // Cells in use: rows 8 to 10, columns 2 to 7 of a 16 x 16 chunk; a thing just above them.
  miro::Object* area = Area("infinite.tmj", {0, 0});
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

TEST_F(TiledFixtureTest, LayerOffsetsMoveTilesCollidersAndObjects) {
  // Floor: one row of four, moved half a cell right and a cell up; things moved 1 right, half down.
  miro::Object* area = Area("offsets.tmj", {0, 0});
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

TEST_F(TiledFixtureTest, HiddenObjectsAndHiddenObjectLayersAreNotSpawned) {
  miro::Object* area = Area("hidden.tmj");
  ASSERT_TRUE(area);
  const auto things = Things(*area);
  ASSERT_EQ(things.size(), 1u);
  EXPECT_EQ(things[0]->Name(), "seen");
}

TEST_F(TiledFixtureTest, TileObjectsStandOnTheirCornerAndDrawTheirTile) {
  // A 4 x 4 map; "thing" is a tile of cell size whose bottom-left is at (1, 2) cells from the
  // top left; "picture" a tile twice that size, mirrored, bottom-left at (2, 4).
  miro::Object* area = Area("tileobjects.tmj", {0, 0});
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

TEST_F(TiledFixtureTest, FilePropertiesAreReadFromTheMapsFolder) {
  // levels/fileprop.tmx names ../../pictures/quad.png: the picture "quad.png".
  miro::Object* area = Area("levels/fileprop.tmj");
  ASSERT_TRUE(area);
  const auto things = Things(*area);
  ASSERT_EQ(things.size(), 1u);
  EXPECT_EQ(things[0]->GetComponent<FixtureMarker>()->picture, "quad.png");
}

TEST_F(TiledFixtureTest, WhatTheGameCannotShowAsTheEditorDoesIsAClearError) {
  const std::pair<const char*, std::vector<const char*>> cases[] = {
      {"rotated.tmj", {"tilted", "rotation", "set the rotation to 0"}},
      {"polygon.tmj", {"ramp", "polygon", "only rectangles"}},
      {"template.tmj", {"fromTemplate", "thing.tx", "(.tx) are not read", "Detach Template"}},
      {"tsx.tmj", {"quad.tsx", "XML", "export it as JSON (.tsj)", "embed it in the map"}},
      {"parallax.tmj", {"Far", "parallaxx", "set it to 1"}},
      {"tint.tmj", {"Reddish", "tintcolor", "remove the layer's tint"}},
  };
  for (const auto& [map, words] : cases) {
    const std::string error = Error(map);
    EXPECT_NE(error.find(map), std::string::npos) << error;
    for (const char* w : words) EXPECT_NE(error.find(w), std::string::npos) << map << ": " << error;
  }
}

// ---- drawing ----

class TiledDrawingTest : public TiledFixtureTest {
 protected:
  static void SetUpTestSuite() {
    TiledFixtureTest::SetUpTestSuite();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  /// The four quarters of the cell whose top-left corner is at world (x, y), read from the
  /// screen: top left, top right, bottom left, bottom right.
  std::array<uint32_t, 4> Quarters(SDL_Surface* shot, float x, float y) {
    std::array<uint32_t, 4> out{};
    const miro::Vec2 screen{960, 540};
    int i = 0;
    for (float dy : {0.25f, 0.75f}) {
      for (float dx : {0.25f, 0.75f}) {
        const miro::Vec2 p = camera->WorldToScreen({x + dx, y - dy}, screen);
        out[static_cast<size_t>(i++)] =
            static_cast<uint32_t*>(
                shot->pixels)[static_cast<int>(p.y) * shot->pitch / 4 + static_cast<int>(p.x)] &
            0xFFFFFF;
      }
    }
    return out;
  }
  SDL_Surface* Draw(bool asGeometry = false) {
    display = miro::Display::OpenHeadless(960, 540);
    graphics = std::make_unique<miro::Graphics>(*display, assets.Root() / "pictures");
    graphics->DrawBatchesAsGeometry(asGeometry);
    (*rt)->SetScreenSize(display->Size());
    graphics->Render(**rt);
    const auto file = assets.Root() / "shot.png";
    EXPECT_TRUE(graphics->SaveScreenshot(file));
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    return s;
  }

  miro::Camera* camera = nullptr;
  std::unique_ptr<miro::Display> display;
  std::unique_ptr<miro::Graphics> graphics;
};

TEST_F(TiledDrawingTest, FlippedTilesAreDrawnTurnedAsInTheEditor) {
  camera = &(*rt)->CreateObject("camera").AddComponent<miro::Camera>();
  camera->backgroundColor = {0, 0, 0, 1};
  // Eight cells in a row from x = -4: the quartered tile unflipped, then flipped H, V, HV, D,
  // DH, DV, DHV (the order of the fixture).
  ASSERT_TRUE(Area("flips.tmj", {-4, -0.5f}));
  // Copied one by one as on the software renderer, and as the triangles of one batch that an
  // accelerated renderer is sent.
  for (const bool asGeometry : {false, true}) {
    SCOPED_TRACE(asGeometry ? "as geometry" : "copied");
    SDL_Surface* shot = Draw(asGeometry);
    ASSERT_TRUE(shot);
    constexpr uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF;
    // The tile as a 2 x 2 grid [row][column], turned as Tiled turns it: diagonal flip (transpose)
    // first, then horizontal and vertical mirrors.
    const uint32_t tile[2][2] = {{R, G}, {B, W}};
    const int orders[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                              {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    for (int cell = 0; cell < 8; ++cell) {
      const auto [h, v, d] = std::array<int, 3>{orders[cell][0], orders[cell][1], orders[cell][2]};
      std::array<uint32_t, 4> expected{};
      for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
          int sr = r, sc = c;
          if (v) sr = 1 - sr;
          if (h) sc = 1 - sc;
          if (d) std::swap(sr, sc);
          expected[static_cast<size_t>(r * 2 + c)] = tile[sr][sc];
        }
      }
      EXPECT_EQ(Quarters(shot, -4.0f + static_cast<float>(cell), 0.5f), expected)
          << "cell " << cell;
    }
    SDL_FreeSurface(shot);
  }
}

TEST_F(TiledDrawingTest, ATileObjectIsDrawnAtItsSize) {
  camera = &(*rt)->CreateObject("camera").AddComponent<miro::Camera>();
  camera->backgroundColor = {0, 0, 0, 1};
  // "picture": the quartered tile mirrored left to right, 2 x 2 units, centred at (3, 1) of a
  // map whose bottom-left is at (-3, -2): it covers x 1..3... in world: (-1..1, -2..0) + ...
  ASSERT_TRUE(Area("tileobjects.tmj", {-3, -2}));
  SDL_Surface* shot = Draw();
  ASSERT_TRUE(shot);
  // Centre at (0, -1): each quarter of the tile is a whole unit.
  const miro::Vec2 screen{960, 540};
  auto at = [&](float x, float y) {
    const miro::Vec2 p = camera->WorldToScreen({x, y}, screen);
    return static_cast<uint32_t*>(
               shot->pixels)[static_cast<int>(p.y) * shot->pitch / 4 + static_cast<int>(p.x)] &
           0xFFFFFF;
  };
  EXPECT_EQ(at(-0.5f, -0.5f), 0x00FF00u);  // mirrored: green at the top left
  EXPECT_EQ(at(0.5f, -0.5f), 0xFF0000u);
  EXPECT_EQ(at(-0.5f, -1.5f), 0xFFFFFFu);
  EXPECT_EQ(at(0.5f, -1.5f), 0x0000FFu);
  SDL_FreeSurface(shot);
}

}  // namespace
