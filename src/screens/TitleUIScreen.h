#pragma once

#include "frame/UIScreenBase.h"
#include "platform/core/Handle.h"
#include "screens/FirstRunHints.h"

namespace miro {
class Button;
class Object;
class Text;
}  // namespace miro

/// The first screen of the out-game scene: title music, the pulsing tap-to-start prompt, the
/// upright-phone warning, and buttons to start a run, start the daily run (with the player's
/// best run of the day as a ghost), show the credits and show the ranking board.
/// Once a run is started its other buttons take no more taps. Escape, with nothing open over
/// it, shows a notice; a second Escape while the notice shows quits the game.
class TitleUIScreen final : public UIScreenBase {
 public:
  void Describe(miro::FieldReader& f) override;

  miro::Routine OnBoot() override;
  void OnInitialize() override;
  miro::Routine OnExit() override;

  /// True when the screen is taller than it is wide.
  static bool IsPortrait();
  /// Seconds the quit notice shows, waiting for the second Escape.
  static constexpr float QuitNoticeSeconds = 2.0f;

 protected:
  void OnUpdate() override;
  void OnFixedUpdate() override;

 private:
  /// Starts a run (the day's course when `daily`).
  void transitionInGame(bool daily = false);
  miro::Routine startRun();

  miro::Handle<miro::Button> inGameTransitionButton;
  miro::Handle<miro::Text> tapToStartText;
  miro::Handle<miro::Object> portraitWarning;
  miro::Handle<miro::Button> creditTransitionButton;
  miro::Handle<miro::Button> rankingTransitionButton;
  miro::Handle<miro::Button> dailyTransitionButton;  // today's course, the same for everyone
  miro::Handle<miro::Button> soundSettingButton;
  miro::Handle<miro::Object> quitNotice;
  miro::DataRef<HintTable> hintTable;
  miro::Handle<miro::Button> hintsButton;  // "how to play": the hints again, in a first run
  int startListener = 0;
  bool starting = false;
  float quitNoticeLeft = 0;  // real seconds
};
