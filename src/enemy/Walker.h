#pragma once

#include <optional>

#include "platform/render/Animation.h"
#include "stage/AreaMover.h"

/// A beetle that walks to and fro on the ground it stands on at `speed`, turning round where
/// the ground ends or a wall rises. It looks at its ground when it comes into play, a cell each
/// way every physics step, `range` cells at most each way, and stands until it has seen both
/// ends; it sets off towards the character unless `startRight`. It plays "Walk", turned the way
/// it goes.
class Walker final : public AreaMover {
 public:
  float speed = 1.2f;
  int range = 12;
  bool startRight = false;

  void Describe(miro::FieldReader& f) override;
  miro::Vec2 OffsetAhead(float ahead, float groundSpeed) const override;
  /// The stretch it walks, as offsets of its middle from where it was placed; none until it
  /// has seen both ends.
  std::optional<std::pair<float, float>> Span() const;
  /// Whether it goes right now.
  bool GoingRight() const;

 protected:
  void Think() override;
  void OnUpdate() override;

 private:
  /// Where it is along its span (from the left end) and whether it goes right then.
  std::pair<float, bool> Along(double time) const;
  /// What is in the cell `cells` cells from where it was placed: ground to walk on or not.
  bool GroundAt(int cells) const;

  miro::Handle<miro::AnimationRoot> root;
  int seenLeft = 0;  // cells seen to be ground each way
  int seenRight = 0;
  bool endLeft = false;  // an end found each way
  bool endRight = false;
  double setOff = 0;  // its clock when it set off
};
