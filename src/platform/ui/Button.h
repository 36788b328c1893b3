#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace miro {

/// Handlers of a click, called in the order they were added.
class ClickEvent final {
 public:
  using Handler = std::function<void()>;
  /// Returns an id for RemoveListener.
  int AddListener(Handler handler);
  void RemoveListener(int id);
  void RemoveAllListeners();
  /// Calls every handler. A handler may add or remove handlers; those take effect next time.
  void Invoke();
  size_t Count() const { return handlers.size(); }

 private:
  std::vector<std::pair<int, Handler>> handlers;
  int nextId = 1;
};

/// A push button: a press and a release on the same button (touch or mouse) click it. It is hit
/// through the graphics of its object and its children (the UI event system's ray cast), so its
/// object needs an Image (or another ray cast target) with a RectTransform.
///
/// While pressed it is tinted `pressedColor`; while not interactable, `disabledColor` (with the
/// pressed or disabled picture instead of its image's own, when given). A button whose component
/// is disabled cannot be clicked and keeps its normal look. `shortcuts` name keys (as Input names
/// them) or "MouseRight" that click it too, at the point of the frame where taps click, while it
/// can be clicked and its object runs (not while the game is paused, unless it keeps running).
///
///   {"type": "Button", "pressedColor": [0.8, 0.8, 0.8, 1], "disabledSprite": "ui/craft_off.svg",
///    "shortcuts": ["MouseRight", "LeftShift"]}
class Button final : public Component {
 public:
  bool interactable = true;
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.6f, 0.6f, 0.6f, 0.6f};
  std::string pressedSprite;
  std::string disabledSprite;
  std::vector<std::string> shortcuts;
  ClickEvent onClick;

  void Describe(FieldReader& f) override;

  /// Can be clicked now: enabled, interactable and shown.
  bool IsInteractable() const;
  /// Held down by the pointer right now.
  bool IsPressed() const;
  /// Raises the click from code, exactly as a tap does (the handlers run and it is logged).
  void Click();
  /// The tint and picture its own image is drawn with now ("" for the image's own picture).
  Color StateColor() const;
  const std::string& StateSprite(const std::string& own) const;
};

}  // namespace miro
