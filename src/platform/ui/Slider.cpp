/*
 * Lets the pointer drag a value across the object's rectangle. OnUpdate starts a drag from the
 * event system's record of this frame's press, so that must be filled in earlier in the frame; it
 * then feeds the pointer's place through valueAt into SetValue and tells the callbacks.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Input.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/ui/EventSystem.h"

namespace miro {

void Slider::Describe(FieldReader& f) {
  f.Field("value", value, 0, 1);
  f.Field("fill", fill);
  f.Field("handle", handle);
}

void Slider::SetValue(float v) {
  // NaN and infinities become 0, since std::clamp would let NaN through.
  value = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  if (RectTransform* r = fill.Get()) {
    r->anchorMin = {0, 0};
    r->anchorMax = {value, 1};
    r->sizeDelta = {0, 0};
    r->anchoredPosition = {0, 0};
  }
  // The handle keeps its own size; only its anchor point moves.
  if (RectTransform* r = handle.Get()) {
    r->anchorMin = {value, 0.5f};
    r->anchorMax = {value, 0.5f};
    r->anchoredPosition = {0, 0};
  }
}

// May lie outside 0..1, which SetValue corrects. At x = 150 on a rectangle from 100 and 200 wide
// it is 0.25; without a usable width the value stays.
float Slider::valueAt(Vec2 pixel) const {
  const RectTransform* rect = GetObject().GetComponent<RectTransform>();
  if (!rect) return value;
  const Rect r = rect->ScreenRect();
  if (r.width <= 0) return value;
  return (pixel.x - r.x) / r.width;
}

void Slider::OnUpdate() {
  World& world = GetObject().GetWorld();
  const Input& input = world.GetInput();
  if (input.PointerDown() && !dragging) {
    // Pressed when the front-most thing under the press (as the UI's press cast found it) is
    // the slider or a part of it.
    for (const Object* o = world.Find<EventSystem>()->UnderPress(); o; o = o->Parent()) {
      if (o == &GetObject()) {
        dragging = true;
        break;
      }
    }
  }
  if (!dragging) return;
  const float before = value;
  SetValue(valueAt(input.PointerPosition()));
  if (value != before && onValueChanged) onValueChanged(value);
  if (input.PointerUp() || !input.PointerHeld()) {
    // Cleared before the callback, which therefore sees Dragging() as false.
    dragging = false;
    if (onRelease) onRelease(value);
  }
}

}  // namespace miro
