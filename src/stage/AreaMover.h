#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Math.h"
#include "platform/physics/Physics.h"

/// How far along a to-and-fro a mover is at `turns` rounds of it: 0 at the start, 1 half way
/// round, back to 0 at each whole round, slowing at both ends (a smoothstep each way). Written
/// with arithmetic only, so that every build moves it the same.
float ToAndFro(double turns);

/// Base of what moves on its own inside its area: platforms and saws on a path, hopping,
/// swooping and walking enemies. Its motion is an offset from where it was placed, worked out
/// from its own clock (game time since it came into play, counted in physics steps); at every
/// step its kinematic body is taken there (RigidBody::MovePosition), so the area carries it
/// along and what stands on it is carried too. What it will do is open to anyone who looks:
/// the demo's autopilot asks it.
class AreaMover : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;

  /// Its offset from where it was placed, `ahead` seconds of game time from now, while the
  /// ground comes towards the character at `groundSpeed` units a second (a bird waits for the
  /// character to come near, so when it swoops depends on it).
  virtual miro::Vec2 OffsetAhead(float ahead, float groundSpeed) const = 0;
  /// Its offset from where it was placed now.
  miro::Vec2 Offset() const { return offset; }
  /// Where it was placed, in its parent (its area).
  miro::Vec2 Placed() const { return placed; }
  /// Game time since it came into play.
  double Clock() const { return clock; }

 protected:
  AreaMover() = default;
  AreaMover(const AreaMover& other);

  void OnFixedUpdate() override;
  /// Once a step, before it moves: a mover that reacts to what is around it (turns, starts a
  /// swoop) changes its state here.
  virtual void Think() {}

 private:
  miro::Handle<miro::RigidBody> rigidBody;
  miro::Vec2 placed;
  miro::Vec2 offset;
  double clock = 0;
  bool inPlay = false;
};

/// Goes to and fro along a straight path: (`travelX`, `travelY`) from where it was placed to
/// the far end, there and back in `period` seconds, slowing at the ends; `phase` (0 to 1) is
/// how far round it starts. Moving platforms and saws.
class PathMover final : public AreaMover {
 public:
  float travelX = 0;
  float travelY = 2;
  float period = 4;
  float phase = 0;

  void Describe(miro::FieldReader& f) override;
  miro::Vec2 OffsetAhead(float ahead, float groundSpeed) const override;
  /// The offset at a time of its clock.
  miro::Vec2 OffsetAt(double time) const;
};
