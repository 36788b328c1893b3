#pragma once

#include "platform/render/Animation.h"
#include "stage/AreaMover.h"

/// A slime that hops: it rests `restTime` seconds, then hops `hopHeight` high in `hopTime`
/// seconds and `hopDistance` sideways (to the right when positive), turning back at every hop,
/// so that it hops to and fro over the same ground. `phase` (0 to 1) is how far into its first
/// hop's round it starts. It plays "Idle" at rest and "Hop" in the air.
class Hopper final : public AreaMover {
 public:
  float hopHeight = 1.6f;
  float hopTime = 0.6f;
  float restTime = 0.6f;
  float hopDistance = 0;
  float phase = 0;

  void Describe(miro::FieldReader& f) override;
  miro::Vec2 OffsetAhead(float ahead, float groundSpeed) const override;
  /// The offset at a time of its clock, and whether it is in the air then.
  miro::Vec2 OffsetAt(double time, bool* airborne = nullptr) const;

 protected:
  void OnUpdate() override;

 private:
  miro::Handle<miro::AnimationRoot> root;
  int shown = -1;  // 0 resting, 1 in the air: the animation playing
};
