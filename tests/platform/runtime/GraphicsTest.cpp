#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/render/Camera.h"
#include "platform/render/ScreenDrawer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/runtime/Graphics.h"
#include "support/TestRuntime.h"
#include "support/VideoTest.h"

using testing_support::TempAssets;
using testing_support::TestRuntime;

namespace {

/// Draws a full-screen cover of the given colour, like the fade does.
struct Cover final : miro::Component {
  miro::Color color;
  void OnDrawScreen(miro::ScreenDrawer& d) override {
    d.FillRect(0, 0, d.ScreenSize().x, d.ScreenSize().y, color);
  }
};

class GraphicsTest : public testing_support::VideoTest {
 protected:
  void SetUp() override {
    // A 4x2 picture: red on the left half, blue on the right.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) {
        static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x] = x < 2 ? 0xFFFF0000 : 0xFF0000FF;
      }
    }
    std::filesystem::create_directories(assets.Root() / "pictures");
    IMG_SavePNG(s, (assets.Root() / "pictures" / "halves.png").string().c_str());
    SDL_FreeSurface(s);
    // Plain opaque squares, to lay side by side.
    for (const auto& [name, colour] :
         {std::pair{"red.png", 0xFFFF0000u}, std::pair{"blue.png", 0xFF0000FFu}}) {
      SDL_Surface* square = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
      SDL_FillRect(square, nullptr, colour);
      IMG_SavePNG(square, (assets.Root() / "pictures" / name).string().c_str());
      SDL_FreeSurface(square);
    }
    assets.Write("pictures/disc.svg",
                 R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                 R"(<circle cx="50" cy="50" r="50" fill="#00ff00"/></svg>)");
    display = miro::Display::OpenHeadless(960, 540);
    graphics = std::make_unique<miro::Graphics>(*display, assets.Root() / "pictures");
    rt->SetScreenSize(display->Size());
    camera = &rt->CreateObject("camera").AddComponent<miro::Camera>();
    camera->backgroundColor = {0, 0, 0, 1};
  }

  uint32_t PixelAt(int x, int y) { return Row(y, x, 1).front(); }
  /// `count` pixels of a row of the last frame from x on.
  std::vector<uint32_t> Row(int y, int x, int count) {
    const auto file = assets.Root() / "shot.png";
    EXPECT_TRUE(graphics->SaveScreenshot(file));
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    std::vector<uint32_t> row;
    for (int i = 0; i < count; ++i)
      row.push_back(static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x + i] & 0xFFFFFF);
    SDL_FreeSurface(s);
    return row;
  }

  miro::SpriteRenderer& Sprite(const std::string& picture, miro::Vec3 at, int order = 0) {
    miro::Object& o = rt->CreateObject(picture);
    o.SetLocalPosition(at);
    auto& s = o.AddComponent<miro::SpriteRenderer>();
    s.sprite = picture;
    s.order = order;
    return s;
  }

  TempAssets assets;
  TestRuntime rt{assets.Root()};
  std::unique_ptr<miro::Display> display;
  std::unique_ptr<miro::Graphics> graphics;
  miro::Camera* camera = nullptr;
};

TEST_F(GraphicsTest, CameraMapsScreenAndWorld) {
  const miro::Vec2 screen{1920, 1080};
  EXPECT_FLOAT_EQ(camera->HalfExtents(screen).y, 5.4f);
  EXPECT_FLOAT_EQ(camera->HalfExtents(screen).x, 9.6f);
  EXPECT_FLOAT_EQ(camera->HalfExtents({2400, 1080}).x, 12.0f);
  EXPECT_EQ(camera->ScreenToWorld({960, 540}, screen), (miro::Vec2{0, 0}));
  EXPECT_EQ(camera->ScreenToWorld({0, 0}, screen), (miro::Vec2{-9.6f, 5.4f}));
  camera->GetObject().SetLocalPosition({1, 2, -10});
  const miro::Vec2 w = camera->ScreenToWorld({1920, 1080}, screen);
  EXPECT_NEAR(w.x, 10.6f, 1e-4);
  EXPECT_NEAR(w.y, -3.4f, 1e-4);
  const miro::Vec2 back = camera->WorldToScreen(w, screen);
  EXPECT_NEAR(back.x, 1920, 1e-3);
  EXPECT_NEAR(back.y, 1080, 1e-3);
}

TEST_F(GraphicsTest, SpritesAreDrawnThroughTheCameraInOrder) {
  // 4x2 pixels at 100 per unit: 0.04 x 0.02 units; scaled up to 2 x 1 units.
  auto& halves = Sprite("halves.png", {0, 0, 0});
  halves.size = {2, 1};
  rt->SetRenderer(graphics.get());
  rt.Frames(1);
  // 540 lines for 10.8 units: 50 pixels per unit. The sprite spans x 430..530, y 245..295.
  EXPECT_EQ(PixelAt(450, 270), 0xFF0000u);
  EXPECT_EQ(PixelAt(510, 270), 0x0000FFu);
  EXPECT_EQ(PixelAt(420, 270), 0x000000u);

  auto& disc = Sprite("disc.svg", {0.5f, 0, 0}, 1);  // in front by order
  disc.size = {0.5f, 0.5f};
  rt.Frames(1);
  EXPECT_EQ(PixelAt(505, 270), 0x00FF00u);
  disc.order = -1;  // now behind
  rt.Frames(1);
  EXPECT_EQ(PixelAt(505, 270), 0x0000FFu);
}

TEST_F(GraphicsTest, ScreenHooksDrawOnTopAndAMissingPictureIsReportedOnce) {
  miro::LogCapture log;
  Sprite("missing.png", {0, 0, 0});
  auto& cover = rt->CreateObject("cover").AddComponent<Cover>();
  cover.color = {1, 1, 1, 1};
  rt->SetRenderer(graphics.get());
  rt.Frames(3);
  EXPECT_EQ(PixelAt(10, 10), 0xFFFFFFu);
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "missing.png"), 1);
}

TEST_F(GraphicsTest, PicturesOfOnePageShowTheirOwnPixelsSideBySideAndDrawInOneCall) {
  // Red, red and blue squares of 2 units (100 pixels) in a row from x = -3: they meet at screen
  // x 430 and 530, scaled up from 8 pixels and filtered.
  for (const auto& [picture, x] :
       {std::pair{"red.png", -2.0f}, std::pair{"red.png", 0.0f}, std::pair{"blue.png", 2.0f}}) {
    auto& s = Sprite(picture, {x, 0, 0});
    s.size = {2, 2};
  }
  EXPECT_EQ(graphics->Picture("red.png").texture, graphics->Picture("blue.png").texture)
      << "one page";
  EXPECT_NE(graphics->Picture("red.png").source.x, graphics->Picture("blue.png").source.x);
  rt->SetRenderer(graphics.get());
  for (const bool asGeometry : {false, true}) {
    SCOPED_TRACE(asGeometry ? "as geometry" : "copied");
    graphics->DrawBatchesAsGeometry(asGeometry);
    rt.Frames(1);
    // Copied, each picture is a call; as triangles, the three are one.
    EXPECT_EQ(graphics->Stats().drawCalls, asGeometry ? 1 : 3);
    EXPECT_EQ(graphics->Stats().textureSwitches, 1);
    // No seam where the two reds meet, and nothing of a neighbour in the page bleeds in: every
    // pixel from the first red's middle to the blue's is red or blue, and it changes once.
    const std::vector<uint32_t> row = Row(270, 380, 200);
    int changes = 0;
    for (size_t i = 0; i < row.size(); ++i) {
      ASSERT_TRUE(row[i] == 0xFF0000u || row[i] == 0x0000FFu)
          << "x " << 380 + i << ": " << std::hex << row[i];
      if (i > 0 && row[i] != row[i - 1]) ++changes;
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(row[145], 0xFF0000u);
    EXPECT_EQ(row[155], 0x0000FFu);
  }
}

TEST_F(GraphicsTest, APictureThatChangesSizeEveryFrameIsRasterisedAtStepsNotEveryFrame) {
  auto& disc = Sprite("disc.svg", {0, 0, 0});
  rt->SetRenderer(graphics.get());
  // Grows from 10 to 200 pixels across, a new size every frame, as a tween makes it.
  const uint64_t before = graphics->Rasterised();
  for (int frame = 0; frame <= 190; ++frame) {
    disc.size = {0.2f + frame / 50.0f, 0.2f + frame / 50.0f};
    rt.Frames(1);
  }
  // Four sizes exactly, then steps of 2^(1/8): about eight for each doubling of 10 to 200.
  EXPECT_LE(graphics->Rasterised() - before, 45u);
  EXPECT_EQ(graphics->Atlas().PageCount(), 1u);
  EXPECT_EQ(graphics->Atlas().OwnCount(), 0u);
  // Drawn at its size all the same: 200 pixels across about the middle (480, 270).
  EXPECT_EQ(PixelAt(480 + 95, 270), 0x00FF00u);
  EXPECT_EQ(PixelAt(480 + 104, 270), 0x000000u);
  EXPECT_EQ(PixelAt(480 - 95, 270), 0x00FF00u);
  EXPECT_EQ(PixelAt(480 - 104, 270), 0x000000u);

  // Sizes from content that are huge or not numbers draw what they can and keep memory bounded.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const miro::Vec2 size :
       {miro::Vec2{1e9f, 1e9f}, miro::Vec2{nan, 1}, miro::Vec2{1e30f, 0.5f}}) {
    disc.size = size;
    rt.Frames(2);
    EXPECT_LE(graphics->Atlas().Bytes(), size_t{3 * 4096 * 4096 * 4 + (64 << 20)});
  }
}

}  // namespace
