#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace miro {
class Button;
class Text;
}  // namespace miro

/// Pauses a run: the HUD's pause button, the Escape and P keys and a lost window focus (or the
/// app going to the background) stop the whole run and show a panel with Resume and Back to
/// title. Resume counts 3-2-1 before the run goes on, so that the player is not caught out;
/// Back to title ends the run without a result. With the sound panel open over it, Escape and P
/// close the sound panel first. A screen held upright pauses the run too, behind a notice to
/// turn it sideways; turned back, the count starts by itself (a pause the player made stays on
/// its panel). Its object needs UpdateWhenPaused, so that it keeps working while the run stands
/// still; it counts on real time.
class PauseMenu final : public miro::Component {
 public:
  enum class State { Running, Paused, Counting };

  void Describe(miro::FieldReader& f) override;
  State GetState() const { return state; }
  /// Pauses the run, or goes back to the panel from the count.
  void Pause();
  /// Starts the count; the run goes on when it ends. The pause button, Escape, P and a lost
  /// focus during the count show the panel again.
  void Resume();
  void BackToTitle();
  /// The run has been lost in this frame: a pause asked for in it ends, so that the log's pause
  /// has its end and nothing waits on a panel the scene change takes away.
  void RunEnded();

 protected:
  void OnCreate() override;
  void OnUpdate() override;

 private:
  void show(bool panelShown, int count);
  /// Shows the notice while the screen is held upright, pausing for it.
  void watchUpright();

  miro::Handle<miro::Button> pauseButton;
  miro::Handle<miro::Object> panel;
  miro::Handle<miro::Button> resumeButton;
  miro::Handle<miro::Button> titleButton;
  miro::Handle<miro::Text> countText;
  miro::Handle<miro::Object> portraitNotice;
  float countStepTime = 0.6f;  // seconds per number of the count
  State state = State::Running;
  float counted = 0;
  bool upright = false;
  bool pausedUpright = false;  // the pause is the upright screen's, not the player's
};
