#pragma once

#include "platform/core/Input.h"
#include "platform/runtime/Graphics.h"
#include "platform/ui/Screen.h"

/// Input from the window: mouse and touch as the one pointer, the right button, keys by name.
/// Typed text while a text field asks for it. Also watches for the window closing, losing the
/// focus (the run pauses) and F11 (fullscreen).
class SdlInput final : public miro::InputSource {
 public:
  /// Turns SDL's text input off until a text field asks for it.
  explicit SdlInput(miro::Display& display);
  void Poll(miro::Input& input, uint64_t frame) override;
  bool QuitRequested() const { return quit; }
  /// The orientation the display reports (Unknown on most desktops).
  miro::ScreenOrientation Orientation() const;

 private:
  miro::Display& display;
  bool quit = false;
  bool textInputOn = false;
};
