#pragma once

#include "platform/render/Graphics.h"
#include "platform/core/Input.h"

/// Input from the window: mouse and touch as the one pointer, the right button, keys by name.
/// Also watches for the window closing, Escape (quit) and F11 (fullscreen).
class SdlInput final : public miro::InputSource {
 public:
  explicit SdlInput(miro::Display& display) : display(display) {}
  void Poll(miro::Input& input, uint64_t frame) override;
  bool QuitRequested() const { return quit; }

 private:
  miro::Display& display;
  bool quit = false;
};
