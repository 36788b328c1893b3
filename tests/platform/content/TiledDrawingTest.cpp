// The Tiled fixture maps drawn by the game, compared with what the editor draws: cell by cell
// for flips, and pixel by pixel with tmxrasterizer's pictures of the same maps (tiled/rendered/,
// made by tools/export-tiled-fixtures.sh) where the editor's renderer draws the feature.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/runtime/Graphics.h"
#include "support/TiledFixture.h"

namespace {

class TiledDrawingTest : public tiled_test::TiledFixtureTest {
 protected:
  static void SetUpTestSuite() {
    TiledFixtureTest::SetUpTestSuite();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  void SetUp() override {
    camera = &(*rt)->CreateObject("camera").AddComponent<miro::Camera>();
    camera->backgroundColor = {0, 0, 0, 1};
  }

  /// What a player sees, as 32-bit ARGB.
  SDL_Surface* Draw(miro::Vec2 size = {960, 540}, bool asGeometry = false) {
    display = miro::Display::OpenHeadless(static_cast<int>(size.x), static_cast<int>(size.y));
    graphics = std::make_unique<miro::Graphics>(*display, assets.Root() / "pictures");
    graphics->DrawBatchesAsGeometry(asGeometry);
    (*rt)->SetScreenSize(display->Size());
    graphics->Render(**rt);
    const auto file = assets.Root() / "shot.png";
    EXPECT_TRUE(graphics->SaveScreenshot(file));
    return Load(file);
  }
  static SDL_Surface* Load(const std::filesystem::path& file) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) return nullptr;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    return s;
  }
  static uint32_t Pixel(SDL_Surface* s, int x, int y) {
    return static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
  }
  uint32_t At(SDL_Surface* shot, float x, float y) {
    const miro::Vec2 p =
        camera->WorldToScreen({x, y}, {static_cast<float>(shot->w), static_cast<float>(shot->h)});
    return Pixel(shot, std::clamp(static_cast<int>(p.x), 0, shot->w - 1),
                 std::clamp(static_cast<int>(p.y), 0, shot->h - 1)) &
           0xFFFFFF;
  }
  /// The four quarters of the cell whose top-left corner is at world (x, y): top left, top
  /// right, bottom left, bottom right.
  std::array<uint32_t, 4> Quarters(SDL_Surface* shot, float x, float y) {
    std::array<uint32_t, 4> out{};
    int i = 0;
    for (float dy : {0.25f, 0.75f}) {
      for (float dx : {0.25f, 0.75f}) out[static_cast<size_t>(i++)] = At(shot, x + dx, y - dy);
    }
    return out;
  }

  miro::Camera* camera = nullptr;
  std::unique_ptr<miro::Display> display;
  std::unique_ptr<miro::Graphics> graphics;
};

TEST_P(TiledDrawingTest, FlippedTilesAreDrawnTurnedAsInTheEditor) {
  // Eight cells in a row from x = -4: the quartered tile unflipped, then flipped H, V, HV, D,
  // DH, DV, DHV (the order of the fixture).
  ASSERT_TRUE(Area("flips", {-4, -0.5f}));
  // Copied one by one as on the software renderer, and as the triangles of one batch that an
  // accelerated renderer is sent.
  for (const bool asGeometry : {false, true}) {
    SCOPED_TRACE(asGeometry ? "as geometry" : "copied");
    SDL_Surface* shot = Draw({960, 540}, asGeometry);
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

TEST_P(TiledDrawingTest, ATileObjectIsDrawnAtItsSize) {
  // "picture": the quartered tile mirrored left to right, 2 x 2 units, centred at (3, 1) of a
  // map whose bottom-left is at (-3, -2): centred at (0, -1) in the world.
  ASSERT_TRUE(Area("tileobjects", {-3, -2}));
  SDL_Surface* shot = Draw();
  ASSERT_TRUE(shot);
  EXPECT_EQ(At(shot, -0.5f, -0.5f), 0x00FF00u);  // mirrored: green at the top left
  EXPECT_EQ(At(shot, 0.5f, -0.5f), 0xFF0000u);
  EXPECT_EQ(At(shot, -0.5f, -1.5f), 0xFFFFFFu);
  EXPECT_EQ(At(shot, 0.5f, -1.5f), 0x0000FFu);
  SDL_FreeSurface(shot);
}

struct EditorPicture {
  const char* map;
  const char* picture;  // in tiled/rendered/
  double seconds;       // game time: the animations' advance in the editor's picture
  int aboveMapPixels;   // how far above the map's top the editor's picture starts
};

TEST_P(TiledDrawingTest, TheGameDrawsTheMapAsTheEditorDoesPixelForPixel) {
  // The fixtures' tiles are 40 pixels, and a view 432 pixels tall is 10.8 units: one cell is
  // drawn as 40 pixels, tile pixels one to one. The map's top-left corner goes to the view's.
  const EditorPicture cases[] = {
      {"animated", "animated-0.png", 0, 0},      {"animated", "animated-50.png", 0.05, 0},
      {"animated", "animated-150.png", 0.15, 0}, {"animated", "animated-400.png", 0.4, 0},
      {"animated", "animated-700.png", 0.7, 0},  {"group", "group.png", 0, 40},
      {"templates", "templates.png", 0, 0},
  };
  constexpr float kHalfWidth = 8, kHalfHeight = 5.4f;  // a view of 640 x 432 pixels
  for (const EditorPicture& c : cases) {
    SCOPED_TRACE(std::string(c.map) + " against " + c.picture);
    SDL_Surface* editor = Load(Fixtures() / "rendered" / c.picture);
    ASSERT_TRUE(editor);
    rt = std::make_unique<testing_support::TestRuntime>(assets.Root());
    SetUp();
    const float rows = static_cast<float>(editor->h - c.aboveMapPixels) / 40.0f;
    ASSERT_TRUE(Area(c.map, {-kHalfWidth, kHalfHeight - c.aboveMapPixels / 40.0f - rows}));
    // Frames run to the time (1/60 s each, with a last step for what is left).
    while ((*rt)->GameTime() + 1e-9 < c.seconds) {
      rt->Frames(1, std::min(1.0 / 60.0, c.seconds - (*rt)->GameTime()));
    }
    SDL_Surface* shot = Draw({640, 432});
    ASSERT_TRUE(shot);
    // The editor's picture has a clear background, the view a black one.
    int differing = 0;
    for (int y = 0; y < editor->h; ++y) {
      for (int x = 0; x < editor->w; ++x) {
        const uint32_t e = Pixel(editor, x, y), g = Pixel(shot, x, y);
        const uint32_t alpha = e >> 24;
        int worst = 0;
        for (int shift : {0, 8, 16}) {
          const int want = static_cast<int>(((e >> shift) & 0xFF) * alpha / 255);
          worst = std::max(worst, std::abs(want - static_cast<int>((g >> shift) & 0xFF)));
        }
        if (worst > 8) ++differing;
      }
    }
    // Scaled tiles are smoothed a little differently along their edges; nothing else differs.
    EXPECT_LE(differing, editor->w * editor->h / 50) << differing << " pixels differ";
    SDL_FreeSurface(editor);
    SDL_FreeSurface(shot);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, TiledDrawingTest, ::testing::Values(".tmx", ".tmj"),
                         [](const auto& info) { return std::string(info.param).substr(1); });

}  // namespace
