/*
 * Checks the easing curves as plain functions of time, then the tweens that apply them frame by
 * frame. The fixture holds a float that a tween reads through one lambda and writes through
 * another. A typical test starts a tween, advances the runtime's clock in small equal frames, and
 * compares the float, the completion calls and the handle's state with the curve's value at that
 * time. The later tests cover time scaling, pausing, killing, a destroyed target and a UI element
 * moved through its rectangle.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/Tween.h"
#include "support/TestRuntime.h"

using miro::Ease;
using miro::Evaluate;
using miro::LoopType;
using miro::Tweens;
using testing_support::TempAssets;
using testing_support::TestRuntime;

namespace {

struct Known {
  Ease ease;
  float t;
  float value;
};

// Values worked out by hand from the curves' formulas.
TEST(EaseTest, CurvesGiveTheirKnownValues) {
  // The in-out curves are sampled off centre because they all give 0.5 in the middle: InOutQuad at
  // 0.25 is 2 * 0.25^2 = 0.125. OutBounce is sampled in two of its arcs: 7.5625 * 0.2^2 = 0.3025
  // lies in the first, 0.5 in the second. The Back and Elastic values fall outside 0..1, so a
  // clamp on the result would fail here.
  const Known cases[] = {
      {Ease::Linear, 0.3f, 0.3f},           {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},         {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},     {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},       {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InQuart, 0.5f, 0.0625f},       {Ease::OutQuart, 0.5f, 0.9375f},
      {Ease::InQuint, 0.5f, 0.03125f},      {Ease::OutQuint, 0.5f, 0.96875f},
      {Ease::InSine, 0.5f, 0.2928932f},     {Ease::OutSine, 0.5f, 0.7071068f},
      {Ease::InOutSine, 0.25f, 0.1464466f}, {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::OutExpo, 0.5f, 0.96875f},      {Ease::InCirc, 0.5f, 0.1339746f},
      {Ease::OutCirc, 0.5f, 0.8660254f},    {Ease::InBack, 0.5f, -0.0876975f},
      {Ease::OutBack, 0.5f, 1.0876975f},    {Ease::InOutBack, 0.25f, -0.0996818f},
      {Ease::InElastic, 0.5f, -0.015625f},  {Ease::OutElastic, 0.5f, 1.015625f},
      {Ease::OutBounce, 0.5f, 0.765625f},   {Ease::InBounce, 0.5f, 0.234375f},
      {Ease::OutBounce, 0.2f, 0.3025f},
  };
  for (const Known& k : cases) {
    EXPECT_NEAR(Evaluate(k.ease, k.t), k.value, 1e-5f) << miro::EnumName(k.ease) << " at " << k.t;
  }
}

TEST(EaseTest, EveryCurveStartsAtZeroEndsAtOneAndInOutCurvesPassTheMiddle) {
  // Walks the enum's name table, so a curve added there is checked too; the InOut prefix of its
  // name decides whether the middle is tested.
  for (const auto& [name, ease] : miro::EnumNames<Ease>::values) {
    EXPECT_NEAR(Evaluate(ease, 0), 0, 1e-6f) << name;
    EXPECT_NEAR(Evaluate(ease, 1), 1, 1e-6f) << name;
    EXPECT_NEAR(Evaluate(ease, -1), 0, 1e-6f) << name << " clamps below";
    EXPECT_NEAR(Evaluate(ease, 2), 1, 1e-6f) << name << " clamps above";
    if (name.starts_with("InOut")) {
      EXPECT_NEAR(Evaluate(ease, 0.5f), 0.5f, 1e-5f) << name;
    }
  }
  EXPECT_EQ(miro::kDefaultEase, Ease::OutQuad);
}

class TweenTest : public ::testing::Test {
 protected:
  // Runs frames of exactly 1/64 s, so that times add up without rounding.
  void Seconds(double s) { rt.Frames(static_cast<int>(std::lround(s * 64)), 1.0 / 64); }
  // Counts writes as well as storing the value, so a test can tell that a tween has stopped even
  // where the value would not change. The lambdas hold the fixture itself.
  miro::TweenHandle FloatTween(float to, float duration) {
    return Tweens::To<float>(
        target, [this] { return value; },
        [this](float v) {
          value = v;
          ++sets;
        },
        to, duration);
  }

  // The order of these members matters: the runtime is built from the asset root and the target
  // from the runtime, and they are torn down in reverse.
  TempAssets assets;
  TestRuntime rt{assets.Root()};
  miro::Object& target = rt->CreateObject("target");
  float value = 0;
  int sets = 0;
};

TEST_F(TweenTest, AValueFollowsItsCurveAndCompletesOnceAtTheEnd) {
  int done = 0;
  FloatTween(10, 1).SetEase(Ease::Linear).OnComplete([&] { ++done; });
  Seconds(0.25);
  EXPECT_NEAR(value, 2.5f, 1e-4f);
  Seconds(0.25);
  EXPECT_NEAR(value, 5, 1e-4f);
  EXPECT_EQ(done, 0);
  Seconds(0.5);
  // Compared exactly: the last step has to write the end value itself, not a rounded result of the
  // curve.
  EXPECT_EQ(value, 10);
  EXPECT_EQ(done, 1);
  Seconds(0.5);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(rt->Tweens().Count(), 0u);
}

TEST_F(TweenTest, TheDefaultCurveIsOutQuad) {
  FloatTween(8, 1);
  Seconds(0.5);
  EXPECT_NEAR(value, 6, 1e-4f);  // 8 * 0.75
}

TEST_F(TweenTest, EndlessYoyoGoesBackAndForthAndNeverCompletes) {
  bool done = false;
  auto h = FloatTween(1, 0.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).OnComplete([&] {
    done = true;
  });
  // Steps add up: the times are 0.25, 0.5, 0.75, 1 and 1.125 s. With legs of 0.5 s the last one is
  // a quarter into the third leg, going up again, hence 0.25.
  const std::pair<double, float> expected[] = {
      {0.25, 0.5f}, {0.25, 1}, {0.25, 0.5f}, {0.25, 0}, {0.125, 0.25f}};
  for (const auto& [step, v] : expected) {
    Seconds(step);
    EXPECT_NEAR(value, v, 1e-4f);
  }
  Seconds(30);
  EXPECT_TRUE(h.IsPlaying());
  EXPECT_FALSE(done);
}

TEST_F(TweenTest, FiniteLoopsRestartOrComeBack) {
  FloatTween(1, 0.5f).SetEase(Ease::Linear).SetLoops(2, LoopType::Restart);
  Seconds(0.75);
  EXPECT_NEAR(value, 0.5f, 1e-4f);  // second run, half way
  Seconds(0.5);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(rt->Tweens().Count(), 0u);

  float back = 0;
  // The lambdas refer to a local, so no frame may run with this tween alive once the local is
  // gone.
  Tweens::To<float>(
      target, [&] { return back; }, [&](float v) { back = v; }, 1, 0.5f)
      .SetLoops(2, LoopType::Yoyo);
  Seconds(1.5);
  EXPECT_EQ(back, 0) << "an even number of yo-yo runs ends where it started";
}

TEST_F(TweenTest, ScaledTimeFollowsTheTimeScaleUnscaledDoesNot) {
  float real = 0;
  FloatTween(1, 1).SetEase(Ease::Linear);
  Tweens::To<float>(
      target, [&] { return real; }, [&](float v) { real = v; }, 1, 1)
      .SetEase(Ease::Linear)
      .SetUnscaledTime(true);
  // Frames still last 1/64 s, so 0.25 s counts as 0.5 s for the scaled tween and as 0.25 s for the
  // other.
  rt->SetTimeScale(2);
  Seconds(0.25);
  EXPECT_NEAR(value, 0.5f, 1e-4f);
  EXPECT_NEAR(real, 0.25f, 1e-4f);
}

TEST_F(TweenTest, EndsQuietlyWithItsTargetAndCanBeStopped) {
  int done = 0;
  auto h = FloatTween(1, 1).OnComplete([&] { ++done; });
  Seconds(0.25);
  rt->Destroy(target);
  rt.Frames(1);
  // Counted after the frame that follows the destruction, so a write during that frame would not
  // fail the test. The 2 s after it outlast the tween's 1 s.
  const int setsThen = sets;
  Seconds(2);
  EXPECT_EQ(sets, setsThen);
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(h.IsPlaying());
}

TEST_F(TweenTest, KillStopsWhereItStandsOrJumpsToTheEnd) {
  int done = 0;
  auto a = FloatTween(1, 1).SetEase(Ease::Linear).OnComplete([&] { ++done; });
  Seconds(0.5);
  a.Kill();
  Seconds(1);
  EXPECT_NEAR(value, 0.5f, 1e-4f);
  EXPECT_EQ(done, 0);

  // Starts from the 0.5 the first tween left. No frame runs before the kill, so the end value and
  // the completion call must both come from within Kill(true).
  auto b = FloatTween(4, 1).OnComplete([&] { ++done; });
  b.Kill(true);
  EXPECT_EQ(value, 4);
  EXPECT_EQ(done, 1);
  b.Kill(true);
  EXPECT_EQ(done, 1) << "a second kill does nothing";
}

TEST_F(TweenTest, AZeroOrBrokenDurationEndsAtTheFirstStep) {
  int done = 0;
  FloatTween(3, 0).OnComplete([&] { ++done; });
  // NaN compares false with any number, so a bare test of elapsed time against the duration would
  // not end this tween.
  FloatTween(3, std::nanf("")).OnComplete([&] { ++done; });
  rt.Frames(1);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(done, 2);
}

TEST_F(TweenTest, ScaledTweensHoldWhileThePauseLasts) {
  float real = 0;
  FloatTween(1, 1).SetEase(Ease::Linear);
  Tweens::To<float>(
      target, [&] { return real; }, [&](float v) { real = v; }, 1, 1)
      .SetEase(Ease::Linear)
      .SetUnscaledTime(true);
  Seconds(0.25);
  rt->SetPaused(true);
  rt.Frames(1, 1.0 / 64);  // the frame that starts the pause
  const float held = value;
  Seconds(0.25);
  EXPECT_EQ(value, held);
  // The unscaled tween ran through all three stretches: 0.25 + 1/64 + 0.25 s.
  EXPECT_NEAR(real, 0.5f + 1.0f / 64, 1e-4f);
  rt->SetPaused(false);
  Seconds(0.25);
  EXPECT_GT(value, held);
}

TEST_F(TweenTest, MovingAUiElementMovesItsPivotOnTheCanvas) {
  miro::Object& canvasObject = rt->CreateObject("canvas");
  canvasObject.AddComponent<miro::Canvas>();
  miro::Object& element = rt->CreateObject("element", &canvasObject);
  auto& rect = element.AddComponent<miro::RectTransform>();
  rect.anchorMin = rect.anchorMax = {0, 0};
  rect.sizeDelta = {100, 50};
  rect.anchoredPosition = {100, 100};
  Tweens::Move(element, {300, 500, 0}, 0.5f).SetEase(Ease::Linear);
  Seconds(0.25);
  // Half way in x is 100 + (300 - 100) / 2 = 200, and in y 100 + (500 - 100) / 2 = 300. With the
  // anchors at (0, 0), the position and the anchored position are expected to share the same
  // numbers.
  EXPECT_NEAR(rect.Position().x, 200, 1e-3f);
  EXPECT_NEAR(rect.Position().y, 300, 1e-3f);
  Seconds(0.25);
  EXPECT_NEAR(rect.anchoredPosition.x, 300, 1e-3f);
  EXPECT_NEAR(rect.anchoredPosition.y, 500, 1e-3f);
}

}  // namespace
