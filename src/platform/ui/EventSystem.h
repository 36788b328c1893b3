#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace miro {

class Button;
class Canvas;
class Graphic;
class Input;
class Object;

/// One UI element under a point.
struct RaycastResult {
  Object* object = nullptr;
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;
};

/// The UI's pointer handling. Its ray cast lists every UI element under a screen point; each
/// frame, right after input, it turns pointer presses and releases into button clicks: a
/// press goes to the button of the front-most element under the pointer (nothing, when that
/// element belongs to no button: a panel in front blocks what is behind it), and a release on
/// that same button clicks it. A button's shortcuts (keys, or "MouseRight") click it at the same
/// point of the frame. A press is cast once: what was under it is kept for the rest of the
/// frame (`UnderPress`, `LayersUnderPress`), so the game's own "is this a touch on the UI"
/// asks no second cast.
class EventSystem final {
 public:
  /// The current world's event system, or none.
  static EventSystem* Current();

  /// Every ray cast target under a screen pixel (origin top left) on an enabled canvas, front
  /// to back: canvases by sorting order (overlay in front of camera canvases), within a canvas
  /// the later-drawn first. Masks clip where their children can be hit. The list is the event
  /// system's own, reused by the next cast (a tap makes no allocations).
  const std::vector<RaycastResult>& RaycastAll(Vec2 pixel) const;
  /// The button that a hit on this element would press: the nearest up the tree, or nullptr.
  static Button* ButtonOf(Object& element);

  /// Runs once a frame after input (the runtime calls it).
  void Process(const Input& input);
  /// The button held down now, or nullptr.
  Button* Pressed() const;
  /// The front-most element under this frame's press, or nullptr (no press this frame, or
  /// nothing under it).
  Object* UnderPress() const;
  /// The layers (bit n for layer n) of every element under this frame's press; 0 without one.
  uint32_t LayersUnderPress() const { return layersUnderPress; }
  /// The buttons this frame's input clicked (taps and shortcuts), in the order clicked.
  const std::vector<Handle<Button>>& ClickedThisFrame() const { return clicked; }

  /// Told of every click (from the pointer or from code), for the event log.
  std::function<void(Button&)> onClick;

 private:
  void clickShortcuts(const Input& input);
  void click(Button& b);

  Handle<Button> pressed;
  Handle<Object> underPress;
  uint32_t layersUnderPress = 0;
  // Kept from cast to cast.
  std::vector<Button*> buttons;
  std::vector<Handle<Button>> clicked;
  mutable std::vector<Canvas*> canvases;
  mutable std::vector<RaycastResult> backToFront;
  mutable std::vector<RaycastResult> results;
};

/// An object's path from its top-level object: "screenRoot/InGameUIScreen/PauseButton".
std::string PathOf(const Object& object);

}  // namespace miro
