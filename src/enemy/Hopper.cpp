/*
 * Works out a hopper's offset from its clock alone, so the place now and the place some seconds
 * ahead come from one function. OffsetAt cuts the clock into rounds of rest and then hop.
 * OffsetAhead asks it for a later time, while OnUpdate asks it only whether the hopper is in the
 * air, to choose the animation.
 */
#include "enemy/Hopper.h"

#include <cmath>

void Hopper::Describe(miro::FieldReader& f) {
  AreaMover::Describe(f);
  f.Field("hopHeight", hopHeight, 0, 20);
  f.Means("cells a hop rises");
  // The minimum is above zero because hopTime is a divisor in OffsetAt and OnUpdate.
  f.Field("hopTime", hopTime, 0.05, 20);
  f.Means("seconds a hop is in the air");
  f.Field("restTime", restTime, 0, 60);
  f.Means("seconds it rests between hops");
  f.Field("hopDistance", hopDistance, -20, 20);
  f.Means("cells a hop goes sideways, right when positive; it turns back at every hop");
  f.Field("phase", phase, 0, 1);
  f.Means("how far into its first round of rest and hop it starts");
  f.Field("root", root);
}

miro::Vec2 Hopper::OffsetAt(double time, bool* airborne) const {
  const double round = static_cast<double>(restTime) + static_cast<double>(hopTime);
  const double t = time + static_cast<double>(phase) * round;
  // With 0.6 s of rest, 0.6 s of hop and no phase, time 1.5 is 0.3 s into round 1: at rest,
  // hopDistance from the start.
  const double hops = std::floor(t / round);
  const auto into = static_cast<float>(t - hops * round);
  // Every second hop goes back: after an even number of hops it is where it started.
  const bool back = std::fmod(hops, 2.0) != 0;
  const float from = back ? hopDistance : 0;
  const float way = back ? -hopDistance : hopDistance;
  const bool up = into >= restTime;
  if (airborne) *airborne = up;
  if (!up) return {from, 0};
  const float s = (into - restTime) / hopTime;
  // A parabola: s of 0.5 gives the full hopHeight, 0.25 three quarters of it, and both ends give
  // 0.
  return {from + way * s, 4 * hopHeight * s * (1 - s)};
}

miro::Vec2 Hopper::OffsetAhead(float ahead, float) const {
  return OffsetAt(Clock() + static_cast<double>(ahead));
}

void Hopper::OnUpdate() {
  miro::AnimationRoot* r = root.Get();
  if (!r) return;
  bool airborne = false;
  OffsetAt(Clock(), &airborne);
  const int now = airborne ? 1 : 0;
  // Play is called only on a change; shown starts at -1, so the first update with a root picks an
  // animation.
  if (now == shown) return;
  shown = now;
  const int index = r->IndexOf(airborne ? "Hop" : "Idle");
  if (!airborne || index < 0 || !r->pack) {
    r->Play(index);
    return;
  }
  // The hop's animation is drawn to last as long as the hop.
  const miro::AnimationPack::Clip& clip = r->pack->animations[static_cast<size_t>(index)];
  const float length = static_cast<float>(clip.frames) / clip.fps;
  r->Play(index, 1, 0, length / hopTime);
}
