#include "app/SdlInput.h"

#include <SDL.h>

#include <string>

#include "app/Page.h"

namespace {

std::string KeyName(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_LSHIFT:
      return "LeftShift";
    case SDL_SCANCODE_RSHIFT:
      return "RightShift";
    case SDL_SCANCODE_SPACE:
      return "Space";
    case SDL_SCANCODE_UP:
      return "Up";
    case SDL_SCANCODE_DOWN:
      return "Down";
    case SDL_SCANCODE_LEFT:
      return "Left";
    case SDL_SCANCODE_RIGHT:
      return "Right";
    case SDL_SCANCODE_ESCAPE:
      return "Escape";
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return "Return";
    case SDL_SCANCODE_BACKSPACE:
      return "Backspace";
    case SDL_SCANCODE_F11:
      return "F11";
    default:
      return SDL_GetScancodeName(code);
  }
}

}  // namespace

SdlInput::SdlInput(miro::Display& d) : display(d) {
  SDL_StopTextInput();
}

void SdlInput::Poll(miro::Input& input, uint64_t) {
  const miro::Vec2 size = display.Size();
  int windowW = 1;
  int windowH = 1;
  SDL_GetWindowSize(display.Window(), &windowW, &windowH);
  // Mouse positions come in window points; the renderer may have more pixels (high DPI).
  const float sx = size.x / static_cast<float>(windowW);
  const float sy = size.y / static_cast<float>(windowH);
  // Text input follows what the game wants: on while a text field has focus (a phone shows its
  // keyboard, an input method opens), off otherwise. SDL starts with it on for desktops.
  if (input.TextInputWanted() != textInputOn) {
    textInputOn = input.TextInputWanted();
    if (textInputOn) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
      input.SetComposition("");
    }
    PageWantText(textInputOn);
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        break;
      // Another window in front, or the app sent to the background: the game goes quiet
      // until it is back in front.
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
            e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
          input.LoseFocus();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                   e.window.event == SDL_WINDOWEVENT_RESTORED) {
          input.GainFocus();
        }
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        input.LoseFocus();
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        input.GainFocus();
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;  // touches come as finger events
        if (e.button.button == SDL_BUTTON_LEFT)
          input.PressPointer({e.button.x * sx, e.button.y * sy});
        if (e.button.button == SDL_BUTTON_RIGHT) input.PressRight();
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        if (e.button.button == SDL_BUTTON_LEFT)
          input.ReleasePointer({e.button.x * sx, e.button.y * sy});
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          input.MovePointer({e.motion.x * sx, e.motion.y * sy});
        break;
      case SDL_FINGERDOWN:
        input.PressPointer({e.tfinger.x * size.x, e.tfinger.y * size.y});
        break;
      case SDL_FINGERUP:
        input.ReleasePointer({e.tfinger.x * size.x, e.tfinger.y * size.y});
        break;
      case SDL_FINGERMOTION:
        input.MovePointer({e.tfinger.x * size.x, e.tfinger.y * size.y});
        break;
      case SDL_TEXTINPUT:
        if (textInputOn) input.AddText(e.text.text);
        input.SetComposition("");
        break;
      case SDL_TEXTEDITING:
        if (textInputOn) input.SetComposition(e.edit.text);
        break;
      case SDL_KEYDOWN:
        // Backspace repeats while held, as it does in every text field.
        if (e.key.repeat && !(textInputOn && e.key.keysym.scancode == SDL_SCANCODE_BACKSPACE))
          break;
        if (e.key.keysym.scancode == SDL_SCANCODE_F11) display.ToggleFullscreen();
        input.PressKey(KeyName(e.key.keysym.scancode));
        break;
      default:
        break;
    }
  }
  // A hidden page runs no frames: the first one back pauses the run, as a focus loss does, and
  // the page is in front again.
  if (PageWasHidden()) {
    input.LoseFocus();
    input.GainFocus();
  }
  // In a page a phone's keyboard types into the page's text field, not through SDL.
  if (textInputOn) {
    const std::string typed = PageTakeTyped();
    if (!typed.empty()) input.AddText(typed);
  }
}

miro::ScreenOrientation SdlInput::Orientation() const {
  const int index = display.Window() ? SDL_GetWindowDisplayIndex(display.Window()) : -1;
  if (index < 0) return miro::ScreenOrientation::Unknown;
  switch (SDL_GetDisplayOrientation(index)) {
    case SDL_ORIENTATION_LANDSCAPE:
      return miro::ScreenOrientation::LandscapeLeft;
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED:
      return miro::ScreenOrientation::LandscapeRight;
    case SDL_ORIENTATION_PORTRAIT:
      return miro::ScreenOrientation::Portrait;
    case SDL_ORIENTATION_PORTRAIT_FLIPPED:
      return miro::ScreenOrientation::PortraitUpsideDown;
    default:
      return miro::ScreenOrientation::Unknown;
  }
}
