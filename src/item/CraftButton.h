#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Tween.h"

namespace miro {
class Button;
class Mask;
class RectTransform;
}  // namespace miro
class PlayerController;

/// The button that crafts. Shown only while a craft is possible (the craft-ready sound plays
/// when it appears); a tap, the right mouse button or the left Shift key crafts (the button's
/// authored shortcuts, which click it where taps do); then a gauge drains over the new form's
/// time, while the button cannot be used.
class CraftButton final : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;

  bool Enable() const { return enable; }
  /// Shows or hides the button; during the gauge only remembered, and applied when it ends.
  void SetEnable(bool value);
  /// Hides the button (the HUD starts with it hidden); `Enable` does not change.
  void SetDisable();
  /// Binds the click to the player controller's craft.
  void Setup(PlayerController* controller);
  /// Starts the time gauge: it drains from the button's height to nothing over `time` seconds.
  void StartMaskAnimation(float time);
  void OnCompleteMaskAnimation();

  miro::Button* GetCraftButton() const;
  bool GaugeRunning() const { return maskAnimation.IsPlaying(); }
  float MaskHeight() const { return maskHeight; }

 private:
  miro::RectTransform* maskRect() const;

  miro::Handle<miro::RectTransform> thisRectTransform;
  miro::Handle<miro::Mask> mask;
  float maskHeight = 202;
  miro::Handle<miro::Button> craftButton;
  miro::Handle<miro::Button> disableButton;
  miro::TweenHandle maskAnimation;
  bool enable = false;
};
