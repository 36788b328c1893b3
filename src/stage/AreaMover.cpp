/*
 * Moves an object by an offset from where it was placed, one physics step at a time. The base
 * keeps the place and the clock and asks OffsetAhead for the offset; PathMover answers from the
 * clock and its authored fields alone, so a later offset can be asked for without moving anything.
 */
#include "stage/AreaMover.h"

#include <cmath>

#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"

// Only the component base is copied, so a copy starts out of play and takes its own place at its
// first step.
AreaMover::AreaMover(const AreaMover& other) : miro::Component(other) {}

void AreaMover::Describe(miro::FieldReader& f) {
  f.Field("rigidBody", rigidBody);
}

void AreaMover::OnFixedUpdate() {
  miro::Object& o = GetObject();
  if (!inPlay) {
    // Where the area put it: its motion is measured from here, and starts where its clock
    // starts (a path may start part way round), put there before the first step.
    inPlay = true;
    placed = o.LocalPosition().xy();
    offset = OffsetAhead(0, 0);
    o.SetLocalPosition({placed.x + offset.x, placed.y + offset.y, o.LocalPosition().z});
  }
  Think();
  clock += miro::Runtime::kFixedDeltaTime;
  // Asked after the clock has advanced, so this is the offset for the end of the step.
  offset = OffsetAhead(0, 0);
  const miro::Vec2 local = placed + offset;
  miro::RigidBody* body = rigidBody.Get();
  if (!body) {
    o.SetLocalPosition({local.x, local.y, o.LocalPosition().z});
    return;
  }
  body->MovePosition(o.Parent() ? o.Parent()->TransformPoint(local) : local);
}

void PathMover::Describe(miro::FieldReader& f) {
  AreaMover::Describe(f);
  f.Field("travelX", travelX, -100, 100);
  f.Means("cells to the far end of its path, right when positive");
  f.Field("travelY", travelY, -100, 100);
  f.Means("cells to the far end of its path, up when positive");
  f.Field("period", period, 0.1, 600);
  f.Means("seconds there and back, slowing at both ends");
  f.Field("phase", phase, 0, 1);
  f.Means("how far round its path it starts (0.5: at the far end)");
}

float ToAndFro(double turns) {
  double u = 2 * (turns - std::floor(turns));
  // The second half of a round runs backwards: 0.75 turns gives 1.5, folded to 0.5, and a result
  // of 0.5.
  if (u > 1) u = 2 - u;
  return static_cast<float>(u * u * (3 - 2 * u));
}

miro::Vec2 PathMover::OffsetAt(double time) const {
  // With a period of 4 and no phase, time 1 is a quarter turn: half of the travel.
  const double turn = time / static_cast<double>(period) + static_cast<double>(phase);
  return miro::Vec2{travelX, travelY} * ToAndFro(turn);
}

miro::Vec2 PathMover::OffsetAhead(float ahead, float) const {
  return OffsetAt(Clock() + static_cast<double>(ahead));
}
