/*
 * Plays a two-animation pack through an AnimationRoot and checks name lookup, play counts, the end
 * notice, pausing, interpolated poses and drawing. The fixture writes a picture, the pack and a
 * template, then spawns the object whose component the tests drive with Play() and rt.Frames().
 * The timing expectations rest on 60 runtime frames a second, so one play of Run lasts 60 frames
 * and one of Hop lasts 30.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "platform/core/Object.h"
#include "platform/render/Animation.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Graphics.h"
#include "support/TestRuntime.h"

namespace {

// "Run": 10 frames at 10 a second (one second a play); "Hop": 4 frames at 8 a second.
const char* kPack = R"({
  "parts": [{ "name": "body", "sprite": "dot.png", "size": [2, 2] },
            { "name": "hat", "sprite": "dot.png", "size": [1, 1], "order": 1 }],
  "animations": [
    { "name": "Run", "fps": 10, "frames": 10, "tracks": [
      { "part": "body", "keys": [{ "frame": 0, "position": [0, 0] }, { "frame": 10, "position": [4, 2], "rotation": 90 }] },
      { "part": "hat", "keys": [{ "frame": 0, "visible": true }, { "frame": 5, "visible": false }] } ] },
    { "name": "Hop", "fps": 8, "frames": 4, "tracks": [] }
  ]})";

class AnimationTest : public ::testing::Test {
 protected:
  // The files have to exist before Spawn(), which finds the template by name and builds the
  // component that refers to the pack.
  AnimationTest() {
    assets.WritePicture("dot.png");
    assets.Write("data/Pack.json", kPack);
    assets.Write("templates/Animated.json",
                 R"({"name":"Animated","components":[{"type":"AnimationRoot","pack":"Pack"}]})");
    root = rt.Spawn("Animated")->GetComponent<miro::AnimationRoot>();
  }
  // Stands before rt because rt is built from its root directory; on destruction the runtime goes
  // first.
  testing_support::TempAssets assets;
  testing_support::TestRuntime rt{assets.Root()};
  miro::AnimationRoot* root = nullptr;
};

TEST_F(AnimationTest, FindsAnimationsByName) {
  EXPECT_EQ(root->IndexOf("Run"), 0);
  EXPECT_EQ(root->IndexOf("Hop"), 1);
  EXPECT_EQ(root->IndexOf("Fly"), -1);
  // Index 5 is past the two animations, so Play() refuses it and nothing starts.
  EXPECT_FALSE(root->Play(5, 1));
  EXPECT_FALSE(root->IsPlaying());
}

TEST_F(AnimationTest, AnyRateCostsOnePassAFrame) {
  // At this rate the frame position is far beyond what stepping one play at a time could undo.
  ASSERT_TRUE(root->Play(0, 0, 0, 1e30f));
  // A play count of 0 repeats for ever, so the root must still be playing, with its position
  // wrapped into the range from 0 up to but not including 10.
  rt.Frames(3);
  EXPECT_TRUE(root->IsPlaying());
  EXPECT_GE(root->Frame(), 0);
  EXPECT_LT(root->Frame(), 10);
  // Counted plays run out in one frame just the same.
  ASSERT_TRUE(root->Play(1, 1000000, 0, -1e30f));
  rt.Frames(1);
  EXPECT_FALSE(root->IsPlaying());
  // The rate is negative, so the plays run backwards and stop on frame 0, where a forward run
  // stops on the last frame.
  EXPECT_EQ(root->Frame(), 0);
}

// framesUntilEnd is 60 * playCount / (speedRate * timeScale): two plays at normal speed take 120
// frames, one play at double rate or double time scale takes 30.
struct CountCase {
  int playCount;
  float speedRate;
  float timeScale;
  int framesUntilEnd;  // 0: never ends
  // gtest finds this by argument-dependent lookup and prints the settings in place of the raw
  // bytes of the struct.
  friend void PrintTo(const CountCase& c, std::ostream* os) {
    *os << "count " << c.playCount << " rate " << c.speedRate << " scale " << c.timeScale;
  }
};

class PlayCountTest : public AnimationTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(PlayCountTest, TheNoticeComesWhenThePlaysAreUsedUp) {
  const CountCase c = GetParam();
  rt->SetTimeScale(c.timeScale);
  int notices = 0;
  int noticedAt = 0;
  // Answering true keeps the object after the notice, which the checks on root further down need.
  root->onPlayEnd = [&](miro::AnimationRoot& r, miro::Object& o) {
    EXPECT_EQ(&r, root);
    EXPECT_EQ(&o, &root->GetObject());
    ++notices;
    noticedAt = static_cast<int>(rt->FrameCount());
    return true;
  };
  root->Play(0, c.playCount, 0, c.speedRate);
  // 300 frames are five seconds, more than twice the longest counted case, so a notice sent twice
  // would show up as well.
  rt.Frames(300);
  if (c.framesUntilEnd == 0) {
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(root->IsPlaying());
  } else {
    EXPECT_EQ(notices, 1);
    EXPECT_NEAR(noticedAt, c.framesUntilEnd, 1);
    EXPECT_FALSE(root->IsPlaying());
    EXPECT_FLOAT_EQ(root->Frame(), 9);  // stopped on the last frame
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, PlayCountTest,
                         ::testing::Values(CountCase{1, 1, 1, 60}, CountCase{2, 1, 1, 120},
                                           CountCase{1, 2, 1, 30}, CountCase{1, 1, 2, 30},
                                           CountCase{0, 1, 1, 0}));

TEST_F(AnimationTest, PauseHoldsTheFrameAndResumeGoesOn) {
  root->Play(0, 0);
  rt.Frames(12);
  // 12 frames are 0.2 seconds, so Run stands near frame 2; the 6 frames after Resume() are 0.1
  // seconds and add one animation frame.
  const float at = root->Frame();
  root->Pause();
  rt.Frames(30);
  EXPECT_FLOAT_EQ(root->Frame(), at);
  root->Resume();
  rt.Frames(6);
  EXPECT_NEAR(root->Frame(), at + 1, 1e-3);
}

TEST_F(AnimationTest, PosesAreInterpolatedBetweenKeys) {
  // The start frame takes effect at once, so the pose can be read without running the runtime.
  // Frame 5 is half way between the keys at 0 and 10: position (4, 2) gives (2, 1) and rotation 90
  // gives 45.
  root->Play(0, 0, 5);
  const miro::PartPose body = root->Pose(0);
  EXPECT_NEAR(body.position.x, 2, 1e-4);
  EXPECT_NEAR(body.position.y, 1, 1e-4);
  EXPECT_NEAR(body.rotation, 45, 1e-3);
  EXPECT_FALSE(root->Pose(1).visible);  // hidden from frame 5 on
  root->Play(0, 0, 4);
  EXPECT_TRUE(root->Pose(1).visible);
}

TEST_F(AnimationTest, TheNoticeMayChainTheNextAnimationOrRemoveTheRoot) {
  // The notice starts Hop from inside the callback and installs a handler that answers false for
  // Hop's own end. Its own answer of true keeps the object, so Hop is current after 61 frames.
  root->onPlayEnd = [&](miro::AnimationRoot& r, miro::Object&) {
    r.Play(r.IndexOf("Hop"), 1);
    r.onPlayEnd = [](miro::AnimationRoot&, miro::Object&) { return false; };
    return true;
  };
  root->Play(0, 1);
  rt.Frames(61);
  EXPECT_EQ(root->CurrentName(), "Hop");
  // root must not be used once the object is removed, so the removal is read through a handle,
  // which turns false with its object.
  miro::Handle<miro::Object> holder = root->GetObject().GetHandle();
  rt.Frames(40);  // Hop ends after half a second and answers false
  EXPECT_FALSE(holder);
}

TEST_F(AnimationTest, OnlyRootsWithADrawManagerAreDrawn) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  SDL_Surface* dot = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(dot, nullptr, 0xFFFF0000);
  std::filesystem::create_directories(assets.Root() / "pictures");
  IMG_SavePNG(dot, (assets.Root() / "pictures" / "dot.png").string().c_str());
  SDL_FreeSurface(dot);
  {
    // The inner block destroys the graphics and then the display before the video subsystem is
    // shut down.
    auto display = miro::Display::OpenHeadless(192, 108);
    miro::Graphics graphics(*display, assets.Root() / "pictures");
    rt->SetScreenSize(display->Size());
    rt->CreateObject("camera").AddComponent<miro::Camera>().backgroundColor = {0, 0, 0, 1};
    rt->SetRenderer(&graphics);
    root->Play(0, 0);
    // Reads the centre pixel, column 96 of row 54. The pitch counts bytes, hence the division by
    // 4, and the mask drops alpha. The body is 2 units wide and starts at the origin, so it covers
    // the centre near frame 0.
    auto red = [&] {
      const auto file = assets.Root() / "a.png";
      graphics.SaveScreenshot(file);
      SDL_Surface* s = IMG_Load(file.string().c_str());
      SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
      const uint32_t p = static_cast<uint32_t*>(c->pixels)[54 * c->pitch / 4 + 96] & 0xFFFFFF;
      SDL_FreeSurface(s);
      SDL_FreeSurface(c);
      return p == 0xFF0000;
    };
    rt.Frames(1);
    EXPECT_FALSE(red());
    auto& manager = rt->CreateObject("draw").AddComponent<miro::AnimationDrawManager>();
    root->SetDrawManager(&manager);
    rt.Frames(1);
    EXPECT_TRUE(red());
    // rt outlives graphics, so it has to let go of the renderer before the block ends.
    rt->SetRenderer(nullptr);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
