#pragma once

#include "frame/UIScreenBase.h"
#include "platform/core/Handle.h"

namespace miro {
class Button;
class Object;
class Text;
}  // namespace miro

/// The first screen of the out-game scene: title music, the pulsing tap-to-start prompt, the
/// upright-phone warning, and buttons to start a run, show the credits and show the ranking board.
class TitleUIScreen final : public UIScreenBase {
 public:
  void Describe(miro::FieldReader& f) override;

  miro::Routine OnBoot() override;
  void OnInitialize() override;
  miro::Routine OnExit() override;

  /// True when the screen is taller than it is wide.
  static bool IsPortrait();

 protected:
  void OnFixedUpdate() override;

 private:
  void transitionInGame();
  miro::Routine startRun();

  miro::Handle<miro::Button> inGameTransitionButton;
  miro::Handle<miro::Text> tapToStartText;
  miro::Handle<miro::Object> portraitWarning;
  miro::Handle<miro::Button> creditTransitionButton;
  miro::Handle<miro::Button> rankingTransitionButton;
  int startListener = 0;
};
