#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/Math.h"

namespace miro {

/// What the player did this frame: one pointer (mouse or the first touch), the right mouse
/// button and keys by name ("LeftShift", "Space", "Up", "Escape", "F11", ...). Pointer positions
/// are screen pixels with the origin at the top left. Input sources fill it before each frame.
class Input final {
 public:
  bool PointerDown() const { return pointerDown; }  // primary button pressed this frame
  bool PointerUp() const { return pointerUp; }      // released this frame
  bool PointerHeld() const { return pointerHeld; }
  bool RightDown() const { return rightDown; }
  bool KeyDown(std::string_view key) const { return keysDown.contains(key); }
  Vec2 PointerPosition() const { return pointer; }
  /// Where the primary button went down this frame (a tap inside one frame moves on to where
  /// it came up).
  Vec2 PointerDownPosition() const { return downAt; }
  /// The window lost the focus or the app went to the background this frame.
  bool FocusLost() const { return focusLost; }

  // For input sources.
  void BeginFrame();
  void PressPointer(Vec2 at);
  void ReleasePointer(Vec2 at);
  void MovePointer(Vec2 at) { pointer = at; }
  void PressRight() { rightDown = true; }
  void PressKey(std::string key) { keysDown.insert(std::move(key)); }
  void LoseFocus() { focusLost = true; }

 private:
  bool pointerDown = false;
  bool pointerUp = false;
  bool pointerHeld = false;
  bool rightDown = false;
  bool focusLost = false;
  Vec2 pointer;
  Vec2 downAt;
  std::set<std::string, std::less<>> keysDown;
};

/// Fills the input before each frame: the window's events, or a script in headless mode.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void Poll(Input& input, uint64_t frame) = 0;
};

}  // namespace miro
