#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace miro {

/// One frame's input as a replay keeps it: everything of it that the game reads. Left out: an
/// input method's composing text (only shown) and the text input wish (the game's own).
struct InputFrame {
  bool pointerDown = false;
  bool pointerUp = false;
  bool pointerHeld = false;
  bool rightDown = false;
  bool focusLost = false;
  bool focused = true;
  Vec2 pointer;
  Vec2 downAt;
  std::vector<std::string> keys;  // in name order
  std::string text;
  friend bool operator==(const InputFrame&, const InputFrame&) = default;
};

/// What the player did this frame: one pointer (mouse or the first touch), the right mouse
/// button, keys by name ("LeftShift", "Space", "Up", "Escape", "F11", "Backspace", "Return",
/// ...) and typed text. Pointer positions are screen pixels with the origin at the top left.
/// Input sources fill it before each frame.
class Input final {
 public:
  bool PointerDown() const { return pointerDown; }  // primary button pressed this frame
  bool PointerUp() const { return pointerUp; }      // released this frame
  bool PointerHeld() const { return pointerHeld; }
  bool RightDown() const { return rightDown; }
  bool KeyDown(std::string_view key) const { return keysDown.contains(key); }
  bool AnyKeyDown() const { return !keysDown.empty(); }
  Vec2 PointerPosition() const { return pointer; }
  /// Text typed this frame, UTF-8: from a keyboard, a phone's on-screen keyboard or an input
  /// method (a Japanese one sends whole words when they are chosen). Empty unless text input is on.
  const std::string& Text() const { return text; }
  /// What an input method is composing and has not yet sent (shown where the text goes).
  const std::string& Composition() const { return composition; }

  /// Whether a text field wants typing now; the window then turns text input on (a phone
  /// shows its keyboard) and off again when nothing wants it.
  bool TextInputWanted() const { return textInputWanted; }
  void SetTextInputWanted(bool wanted) { textInputWanted = wanted; }
  /// Where the primary button went down this frame (a tap inside one frame moves on to where
  /// it came up).
  Vec2 PointerDownPosition() const { return downAt; }
  /// The window lost the focus or the app went to the background this frame.
  bool FocusLost() const { return focusLost; }
  /// False from a focus loss until the focus comes back: the game is not in front.
  bool Focused() const { return focused; }

  /// This frame's input, for a replay to keep.
  InputFrame Capture() const;
  /// Puts a kept frame's input in place of what the sources gave (a replay playing).
  void Restore(const InputFrame& frame);

  // For input sources.
  void BeginFrame();
  void PressPointer(Vec2 at);
  void ReleasePointer(Vec2 at);
  void MovePointer(Vec2 at) { pointer = at; }
  void PressRight() { rightDown = true; }
  void PressKey(std::string key) { keysDown.insert(std::move(key)); }
  void AddText(std::string_view typed) { text += typed; }
  void SetComposition(std::string value) { composition = std::move(value); }
  void LoseFocus() {
    focusLost = true;
    focused = false;
  }
  void GainFocus() { focused = true; }

 private:
  bool pointerDown = false;
  bool pointerUp = false;
  bool pointerHeld = false;
  bool rightDown = false;
  bool focusLost = false;
  bool focused = true;
  Vec2 pointer;
  Vec2 downAt;
  std::set<std::string, std::less<>> keysDown;
  std::string text;
  std::string composition;
  bool textInputWanted = false;
};

/// Fills the input before each frame: the window's events, or a script in headless mode.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void Poll(Input& input, uint64_t frame) = 0;
};

}  // namespace miro
