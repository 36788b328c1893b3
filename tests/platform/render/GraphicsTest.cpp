/*
 * Renders small scenes without a window and compares single pixels read back from a screenshot.
 * The fixture writes two pictures, opens a 960x540 display and adds a camera with a black
 * background; a test then places sprites, hands the graphics to the runtime with SetRenderer() and
 * runs a frame before it looks at a pixel. The camera test needs no rendering and checks only the
 * mapping between screen and world.
 */
#include "platform/render/Graphics.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "platform/render/Camera.h"
#include "platform/render/ScreenDrawer.h"
#include "platform/render/SpriteRenderer.h"
#include "support/TestRuntime.h"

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

class GraphicsTest : public ::testing::Test {
 protected:
  // SDL is started once for the suite. The hint has to be set before SDL_Init(), which chooses the
  // video driver.
  static void SetUpTestSuite() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }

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
    assets.Write("pictures/disc.svg",
                 R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                 R"(<circle cx="50" cy="50" r="50" fill="#00ff00"/></svg>)");
    // Graphics is built on the display, so the display comes first here and in the member order,
    // which also destroys it after the graphics.
    display = miro::Display::OpenHeadless(960, 540);
    graphics = std::make_unique<miro::Graphics>(*display, assets.Root() / "pictures");
    rt->SetScreenSize(display->Size());
    camera = &rt->CreateObject("camera").AddComponent<miro::Camera>();
    camera->backgroundColor = {0, 0, 0, 1};
  }

  // Goes through a PNG file, whose loaded format may differ, hence the conversion to 32 bits. A
  // row is pitch / 4 pixels long because the pitch counts bytes; the mask leaves 0xRRGGBB without
  // alpha.
  uint32_t PixelAt(int x, int y) {
    const auto file = assets.Root() / "shot.png";
    EXPECT_TRUE(graphics->SaveScreenshot(file));
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    const uint32_t p = static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x] & 0xFFFFFF;
    SDL_FreeSurface(s);
    return p;
  }

  // Returns a reference so that a test can change size or order between frames.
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
  // The visible height stays at 10.8 units and the width follows the aspect: 5.4 * 1920 / 1080 =
  // 9.6, and 5.4 * 2400 / 1080 = 12.
  EXPECT_FLOAT_EQ(camera->HalfExtents(screen).x, 9.6f);
  EXPECT_FLOAT_EQ(camera->HalfExtents({2400, 1080}).x, 12.0f);
  EXPECT_EQ(camera->ScreenToWorld({960, 540}, screen), (miro::Vec2{0, 0}));
  // Screen y grows downwards and world y upwards, so the top left pixel has a positive y.
  EXPECT_EQ(camera->ScreenToWorld({0, 0}, screen), (miro::Vec2{-9.6f, 5.4f}));
  camera->GetObject().SetLocalPosition({1, 2, -10});
  // The bottom right corner is the camera position plus the half extents, with y turned over: 1 +
  // 9.6 = 10.6 and 2 - 5.4 = -3.4.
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
  // The colours meet at x 480, so 450 is red and 510 blue; 420 lies left of the sprite and shows
  // the background.
  EXPECT_EQ(PixelAt(510, 270), 0x0000FFu);
  EXPECT_EQ(PixelAt(420, 270), 0x000000u);

  auto& disc = Sprite("disc.svg", {0.5f, 0, 0}, 1);  // in front by order
  disc.size = {0.5f, 0.5f};
  rt.Frames(1);
  // The disc is centred at 480 + 0.5 * 50 = 505 and is 25 pixels wide, so this point lies in the
  // disc and in the blue half. Whichever sprite is in front decides the colour.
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
  // Three frames try the missing picture repeatedly, yet one error is expected. The white pixel
  // shows that the failure does not stop the screen hooks.
  rt.Frames(3);
  EXPECT_EQ(PixelAt(10, 10), 0xFFFFFFu);
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "missing.png"), 1);
}

}  // namespace
