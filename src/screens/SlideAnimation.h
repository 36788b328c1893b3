#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Routine.h"
#include "platform/ui/Ease.h"

/// Moves a UI element along an authored path: from a start point through stops to an end point,
/// one tween per leg, pausing after each stop. Points are the positions of other objects (for UI
/// objects, their pivots on the canvas), read when each leg starts.
class SlideAnimation final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;
  /// Puts the target at the start point (also done when the component is made).
  void SetInitPos();
  /// Plays the whole path; run it as a routine and wait for its end.
  miro::Routine StartAnimation();

  float MoveTime() const { return moveTime; }
  float WaitTime() const { return waitTime; }

 protected:
  void OnCreate() override { SetInitPos(); }

 private:
  miro::Routine moveTo(miro::Handle<miro::Object> point, miro::Ease ease);

  miro::Handle<miro::Object> target;
  miro::Handle<miro::Object> startPos;
  std::vector<miro::Handle<miro::Object>> pos;
  std::vector<miro::Ease> ease;
  miro::Handle<miro::Object> endPos;
  miro::Ease endEase = miro::Ease::Linear;
  float moveTime = 0.5f;
  float waitTime = 0.2f;
};
