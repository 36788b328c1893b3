#include "platform/core/Input.h"

namespace miro {

void Input::BeginFrame() {
  pointerDown = false;
  pointerUp = false;
  rightDown = false;
  focusLost = false;
  keysDown.clear();
}

void Input::PressPointer(Vec2 at) {
  pointer = at;
  downAt = at;
  pointerDown = true;
  pointerHeld = true;
}

void Input::ReleasePointer(Vec2 at) {
  pointer = at;
  pointerUp = true;
  pointerHeld = false;
}

}  // namespace miro
