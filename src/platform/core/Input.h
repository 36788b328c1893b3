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
  /// False while the game is not in front: another window has the focus, or the app is in the
  /// background. It stays as last set from frame to frame.
  bool Focused() const { return focused; }

  // For input sources.
  void BeginFrame();
  void PressPointer(Vec2 at);
  void ReleasePointer(Vec2 at);
  void MovePointer(Vec2 at) { pointer = at; }
  void PressRight() { rightDown = true; }
  void PressKey(std::string key) { keysDown.insert(std::move(key)); }
  void SetFocused(bool value) { focused = value; }

 private:
  bool pointerDown = false;
  bool pointerUp = false;
  bool pointerHeld = false;
  bool rightDown = false;
  bool focused = true;
  Vec2 pointer;
  std::set<std::string, std::less<>> keysDown;
};

/// Fills the input before each frame: the window's events, or a script in headless mode.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void Poll(Input& input, uint64_t frame) = 0;
};

}  // namespace miro
