#pragma once

#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/ui/Canvas.h"

namespace miro {

/// A horizontal slider for a value from 0 to 1: press anywhere on its rectangle (or its
/// children) and drag; the value follows the pointer across the rectangle until the release.
/// Its `fill` stretches from the left edge to the value, its `handle` stands at the value.
///
///   {"type": "Slider", "value": 1, "fill": "Fill#RectTransform", "handle": "Handle#RectTransform"}
///
/// The object needs a RectTransform and a ray cast target (an Image) to be pressed.
class Slider final : public Component {
 public:
  void Describe(FieldReader& f) override;

  float Value() const { return value; }
  /// Sets the value (brought into 0..1) and moves the fill and the handle; tells no one.
  void SetValue(float v);
  bool Dragging() const { return dragging; }

  /// Called with every new value while the player drags.
  std::function<void(float)> onValueChanged;
  /// Called once with the last value when the player lets go.
  std::function<void(float)> onRelease;

 protected:
  void OnCreate() override { SetValue(value); }
  void OnUpdate() override;

 private:
  float valueAt(Vec2 pixel) const;

  float value = 1;
  Handle<RectTransform> fill;
  Handle<RectTransform> handle;
  bool dragging = false;
};

}  // namespace miro
