#pragma once

#include <optional>

#include "platform/render/Animation.h"
#include "stage/AreaMover.h"

/// A bird that flies where it was placed, bobbing `bobHeight` up and down every `bobTime`
/// seconds, until the character is within `triggerDistance` ahead of it. Then it swoops: in
/// `swoopTime` seconds it dips `swoopDepth` and climbs back, flying `swoopDistance` further
/// towards the character, and flies on at that height. It plays "Fly", and "Dive" in a swoop.
class Swooper final : public AreaMover {
 public:
  float triggerDistance = 7;
  float swoopDepth = 2.5f;
  float swoopTime = 1.2f;
  float swoopDistance = 3;
  float bobHeight = 0.15f;
  float bobTime = 1;

  void Describe(miro::FieldReader& f) override;
  miro::Vec2 OffsetAhead(float ahead, float groundSpeed) const override;
  /// Whether its swoop has begun.
  bool Swooping() const { return swoopStart.has_value(); }

 protected:
  void Think() override;
  void OnUpdate() override;

 private:
  /// The offset at a time of its clock, for a swoop that begins at `start` of its clock.
  miro::Vec2 OffsetAt(double time, std::optional<double> start) const;
  /// How far the character is to its left now; nothing when there is no character.
  std::optional<float> CharacterDistance() const;

  miro::Handle<miro::AnimationRoot> root;
  std::optional<double> swoopStart;  // its clock when the swoop began
  int shown = -1;                    // 0 flying, 1 diving: the animation playing
};
