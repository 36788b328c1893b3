/*
 * Runs the fade routines of SimpleFadeManager in a started scene and checks the cover's alpha,
 * both as the manager reports it and as it is drawn. An Owner component runs the routines, and the
 * fixture steps frames of a chosen length until they end. Drawn passes a recording drawer through
 * the screen hooks to read back the alpha that reaches the screen.
 */
#include "frame/FrameFixture.h"
#include "frame/SimpleFadeManager.h"
#include "platform/render/ScreenDrawer.h"

using frame_test::FrameFixture;

namespace {

// Expects every fill to cover the whole 1920x1080 screen and keeps its colour.
struct RecordingDrawer final : miro::ScreenDrawer {
  std::vector<miro::Color> fills;
  void FillRect(float x, float y, float w, float h, miro::Color c) override {
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    fills.push_back(c);
  }
  miro::Vec2 ScreenSize() const override { return {1920, 1080}; }
};

class FadeTest : public FrameFixture {
 protected:
  void SetUp() override {
    Start("OutGameScene");
    fade = SimpleFadeManager::GetInstance();
    ASSERT_NE(fade, nullptr);
    owner = &(*runtime)->CreateObject("owner").AddComponent<Owner>();
  }
  struct Owner final : miro::Component {};

  /// Runs frames of the given length until the routine ends; returns how many it took.
  int RunUntilEnd(const miro::RoutineHandle& h, double delta) {
    int frames = 0;
    // The cap turns a routine that never ends into a failed check instead of a hang.
    while (h.IsRunning() && frames < 1000) {
      runtime->Frames(1, delta);
      ++frames;
    }
    return frames;
  }
  float Drawn() {
    RecordingDrawer d;
    (*runtime)->DrawScreenHooks(d);
    EXPECT_LE(d.fills.size(), 1u);
    // No fill at all counts as alpha 0.
    return d.fills.empty() ? 0.0f : d.fills.front().a;
  }

  SimpleFadeManager* fade = nullptr;
  Owner* owner = nullptr;
};

TEST_F(FadeTest, FadeInEndsBelowOneWhenNoFrameLandsOnTheInterval) {
  miro::RoutineHandle in = owner->StartRoutine(fade->FadeIn(0.2f));
  EXPECT_TRUE(fade->IsFading());
  EXPECT_FLOAT_EQ(fade->FadeAlpha(), 0);
  // Steps of 0.03 reach 0.18 s, which is 0.18 / 0.2 = 0.9. The next would be 0.21, past the
  // interval, so the routine ends without setting 1.
  RunUntilEnd(in, 0.03);
  EXPECT_FALSE(fade->IsFading());
  EXPECT_NEAR(fade->FadeAlpha(), 0.9f, 1e-5);
  EXPECT_NEAR(Drawn(), 0.9f, 0.01);

  // The fade-out's first frame sets the cover to 1, whatever it was.
  miro::RoutineHandle out = owner->StartRoutine(fade->FadeOut(0.2f));
  EXPECT_FLOAT_EQ(fade->FadeAlpha(), 1);
  RunUntilEnd(out, 0.03);
  EXPECT_EQ(fade->FadeAlpha(), 0);
  EXPECT_EQ(Drawn(), 0);  // nothing is drawn at 0
}

TEST_F(FadeTest, TimeScaleSpeedsTheFadeUp) {
  (*runtime)->SetTimeScale(1.2f);
  miro::RoutineHandle out = owner->StartRoutine(fade->FadeOut(0.2f));
  // Each frame adds 0.0012 s of scaled time, so 0.2 s takes about 167 frames.
  const int frames = RunUntilEnd(out, 0.001);
  // The loop ends once scaled time passes 0.2 s: about 0.167 s of real time.
  EXPECT_NEAR(frames * 0.001, 0.2 / 1.2, 0.002);
}

TEST_F(FadeTest, FadeWithoutFinishRunsBothHalvesQuietly) {
  miro::RoutineHandle both = owner->StartRoutine(fade->Fade(0.1f, nullptr));
  float highest = 0;
  for (int i = 0; i < 100 && both.IsRunning(); ++i) {
    runtime->Frames(1);
    highest = std::max(highest, fade->FadeAlpha());
  }
  EXPECT_FALSE(both.IsRunning());
  EXPECT_GT(highest, 0.8f);
  EXPECT_EQ(fade->FadeAlpha(), 0);
  EXPECT_FALSE(fade->IsFading());
}

TEST_F(FadeTest, CallbackVariantsCallBackAfterTheFade) {
  int calls = 0;
  miro::RoutineHandle h = owner->StartRoutine(fade->FadeIn(0.1f, [&] {
    // The fade has already been marked as over when the callback runs, so the callback sees
    // IsFading as false.
    EXPECT_FALSE(fade->IsFading());
    ++calls;
  }));
  RunUntilEnd(h, 1.0 / 60);
  EXPECT_EQ(calls, 1);
  fade->Reset();
  EXPECT_EQ(fade->FadeAlpha(), 0);
}

// No frame is run here: the alpha is at its end value as soon as StartRoutine returns, with no
// division by the interval showing in the result.
TEST_F(FadeTest, ANonPositiveIntervalJumpsToTheEnd) {
  owner->StartRoutine(fade->FadeIn(0));
  EXPECT_FLOAT_EQ(fade->FadeAlpha(), 1);
  owner->StartRoutine(fade->FadeOut(-1));
  EXPECT_FLOAT_EQ(fade->FadeAlpha(), 0);
  EXPECT_FALSE(fade->IsFading());
}

}  // namespace
