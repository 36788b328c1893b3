/*
 * Holds the input state of the current frame and copies it to and from an InputFrame. BeginFrame
 * has to come before the frame's events are reported, since it wipes what was gathered for the
 * last one.
 */
#include "platform/core/Input.h"

namespace miro {

void Input::BeginFrame() {
  // Only what happened within one frame is dropped. The held button, the focus and the pointer
  // position last until an event changes them.
  pointerDown = false;
  pointerUp = false;
  rightDown = false;
  focusLost = false;
  keysDown.clear();
  text.clear();
}

InputFrame Input::Capture() const {
  InputFrame f;
  f.pointerDown = pointerDown;
  f.pointerUp = pointerUp;
  f.pointerHeld = pointerHeld;
  f.rightDown = rightDown;
  f.focusLost = focusLost;
  f.focused = focused;
  f.pointer = pointer;
  f.downAt = downAt;
  f.keys.assign(keysDown.begin(), keysDown.end());
  f.text = text;
  return f;
}

void Input::Restore(const InputFrame& f) {
  pointerDown = f.pointerDown;
  pointerUp = f.pointerUp;
  pointerHeld = f.pointerHeld;
  rightDown = f.rightDown;
  focusLost = f.focusLost;
  focused = f.focused;
  pointer = f.pointer;
  downAt = f.downAt;
  keysDown.clear();
  keysDown.insert(f.keys.begin(), f.keys.end());
  text = f.text;
}

void Input::PressPointer(Vec2 at) {
  pointer = at;
  downAt = at;
  pointerDown = true;
  pointerHeld = true;
}

void Input::ReleasePointer(Vec2 at) {
  // downAt is left alone, so a press and release within one frame keep both places.
  pointer = at;
  pointerUp = true;
  pointerHeld = false;
}

}  // namespace miro
