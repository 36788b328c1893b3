/*
 * Turns a tween's share of time into its eased share, without keeping any state. Evaluate clamps
 * the time, then picks a formula. Most families are written once as an "in" curve; the out form
 * flips it and the in-out form joins two halves of it. Bounce starts from its out form instead,
 * and the in-out back curve has a formula of its own.
 */
#include "platform/ui/Ease.h"

#include <cmath>
#include <numbers>

namespace miro {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;  // the usual overshoot: about 10 % past the end

// Four parabolas that meet at 1. As n is d squared, the first reaches 1 at t = 1/d; the later ones
// dip to 0.75, 0.9375 and 0.984375. At t = 2/d the second gives 0.25 + 0.75 and the third 0.0625 +
// 0.9375, so there is no jump.
float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// In-out from an in curve: the first half speeds up, the second half mirrors it.
template <class F>
float InOut(F in, float t) {
  // For the square curve, 0.25 gives 0.25 / 2 = 0.125 and 0.75 gives 1 - 0.125 = 0.875.
  return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

float Power(float t, int n) {
  float v = 1;
  for (int i = 0; i < n; ++i) v *= t;
  return v;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  // Keeps the curves in their domain: beyond 1, inCirc would take the root of a negative number.
  t = Clamp01(t);
  auto in = [](int n) { return [n](float x) { return Power(x, n); }; };
  auto out = [](auto f, float x) { return 1 - f(1 - x); };
  auto inSine = [](float x) { return 1 - std::cos(x * kPi / 2); };
  // The power alone would start at 2^-10, about 0.001, instead of 0.
  auto inExpo = [](float x) { return x <= 0 ? 0.0f : std::pow(2.0f, 10 * x - 10); };
  auto inCirc = [](float x) { return 1 - std::sqrt(1 - x * x); };
  auto inBack = [](float x) { return (kBack + 1) * x * x * x - kBack * x * x; };
  auto inElastic = [](float x) {
    if (x <= 0 || x >= 1) return x;
    // The phase at x = 1 is -0.75 * 2 pi / 3, a sine of -1, so the curve arrives at exactly the 1
    // returned above.
    return -std::pow(2.0f, 10 * x - 10) * std::sin((x * 10 - 10.75f) * (2 * kPi / 3));
  };
  auto inBounce = [](float x) { return 1 - OutBounce(1 - x); };
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return inSine(t);
    case Ease::OutSine:
      return out(inSine, t);
    case Ease::InOutSine:
      return InOut(inSine, t);
    case Ease::InQuad:
      return in(2)(t);
    case Ease::OutQuad:
      return out(in(2), t);
    case Ease::InOutQuad:
      return InOut(in(2), t);
    case Ease::InCubic:
      return in(3)(t);
    case Ease::OutCubic:
      return out(in(3), t);
    case Ease::InOutCubic:
      return InOut(in(3), t);
    case Ease::InQuart:
      return in(4)(t);
    case Ease::OutQuart:
      return out(in(4), t);
    case Ease::InOutQuart:
      return InOut(in(4), t);
    case Ease::InQuint:
      return in(5)(t);
    case Ease::OutQuint:
      return out(in(5), t);
    case Ease::InOutQuint:
      return InOut(in(5), t);
    case Ease::InExpo:
      return inExpo(t);
    case Ease::OutExpo:
      return t >= 1 ? 1.0f : out(inExpo, t);
    case Ease::InOutExpo:
      return t <= 0 || t >= 1 ? t : InOut(inExpo, t);
    case Ease::InCirc:
      return inCirc(t);
    case Ease::OutCirc:
      return out(inCirc, t);
    case Ease::InOutCirc:
      return InOut(inCirc, t);
    case Ease::InBack:
      return inBack(t);
    case Ease::OutBack:
      return out(inBack, t);
    case Ease::InOutBack: {
      // The in-out back curve overshoots by the usual in-out amount, not twice the in one.
      constexpr float c = kBack * 1.525f;
      // Both halves meet at 0.5: there the second gives (1 * (-(c + 1) + c) + 2) / 2.
      return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c + 1) * 2 * t - c)) / 2
                      : (std::pow(2 * t - 2, 2.0f) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
    }
    case Ease::InElastic:
      return inElastic(t);
    case Ease::OutElastic:
      return out(inElastic, t);
    case Ease::InOutElastic:
      return InOut(inElastic, t);
    case Ease::InBounce:
      return inBounce(t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return InOut(inBounce, t);
  }
  // Reached only by a value outside the enum's list, which then runs linearly.
  return t;
}

}  // namespace miro
