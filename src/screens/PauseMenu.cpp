#include "screens/PauseMenu.h"

#include <cmath>
#include <string>

#include "frame/GameEvents.h"
#include "frame/KaloSceneManager.h"
#include "frame/SceneTakeOverData.h"
#include "ingame/KaloInGameManager.h"
#include "platform/core/Fields.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"
#include "screens/SoundSettingPanel.h"
#include "screens/TitleUIScreen.h"
#include "system/SoundManager.h"

namespace {
constexpr int kCount = 3;

/// Whether the run has started moving.
bool Moving() {
  const KaloInGameManager* run = KaloInGameManager::GetInstance();
  const PlayerController* controller = run ? run->Controller() : nullptr;
  return controller && controller->MoveStarted();
}
}  // namespace

void PauseMenu::Describe(miro::FieldReader& f) {
  f.Field("pauseButton", pauseButton);
  f.Field("panel", panel);
  f.Field("resumeButton", resumeButton);
  f.Field("titleButton", titleButton);
  f.Field("countText", countText);
  f.Field("portraitNotice", portraitNotice);
  f.Field("countStepTime", countStepTime, 0.01, miro::bounds::kSeconds);
}

void PauseMenu::OnCreate() {
  const miro::Handle<PauseMenu> self(this);
  auto call = [self](void (PauseMenu::*step)()) {
    return [self, step] {
      if (PauseMenu* m = self.Get()) (m->*step)();
    };
  };
  if (miro::Button* b = pauseButton.Get()) b->onClick.AddListener(call(&PauseMenu::Pause));
  if (miro::Button* b = resumeButton.Get()) b->onClick.AddListener(call(&PauseMenu::Resume));
  if (miro::Button* b = titleButton.Get()) b->onClick.AddListener(call(&PauseMenu::BackToTitle));
  show(false, 0);
}

void PauseMenu::show(bool panelShown, int count) {
  if (miro::Object* p = panel.Get()) p->SetActive(panelShown);
  if (miro::Text* t = countText.Get()) {
    t->GetObject().SetActive(count > 0);
    t->SetText(count > 0 ? std::to_string(count) : "");
  }
}

void PauseMenu::Pause() {
  if (state == State::Paused) return;
  if (state == State::Counting) {
    // The run has stood still all through the count: back to the panel, the pause goes on.
    state = State::Paused;
    if (SoundManager* sound = SoundManager::GetInstance())
      sound->PlayOneShot(AudioKey::SE_Transition);
    show(true, 0);
    return;
  }
  state = State::Paused;
  miro::Runtime::Current()->SetPaused(true);
  if (SoundManager* sound = SoundManager::GetInstance())
    sound->PlayOneShot(AudioKey::SE_Transition);
  GameEvents::EmitPause(true);
  show(true, 0);
}

void PauseMenu::Resume() {
  if (state != State::Paused || upright) return;
  state = State::Counting;
  counted = 0;
  SoundSettingPanel::CloseAll();
  if (SoundManager* sound = SoundManager::GetInstance())
    sound->PlayOneShot(AudioKey::SE_Transition);
  show(false, kCount);
}

void PauseMenu::BackToTitle() {
  if (state != State::Paused) return;
  state = State::Running;
  show(false, 0);
  SoundSettingPanel::CloseAll();
  // No result: the out-game scene shows the title (a record of an earlier run would otherwise
  // still be held and show its result). The scene load ends the pause.
  SceneTakeOverData::GetInstance().SetResultToTakeOverData(nullptr);
  miro::Time::SetTimeScale(1.0f);
  GameEvents::EmitPause(false);
  if (KaloSceneManager* scenes = KaloSceneManager::GetInstance()) scenes->TransitionOutGame();
}

void PauseMenu::RunEnded() {
  pausedUpright = false;
  if (state == State::Running) return;
  state = State::Running;
  show(false, 0);
  SoundSettingPanel::CloseAll();
  miro::Runtime::Current()->SetPaused(false);
  GameEvents::EmitPause(false);
}

void PauseMenu::watchUpright() {
  const bool now = TitleUIScreen::IsPortrait();
  if (now != upright) {
    upright = now;
    if (miro::Object* notice = portraitNotice.Get()) notice->SetActive(upright);
    if (!upright && pausedUpright) {
      pausedUpright = false;
      Resume();
    }
  }
  // The run's start (the cover's fade, the HUD's slide-in) plays behind the notice; the run
  // stops once it moves. A pause of the player's own stays theirs; a count under way goes back
  // to the pause, and on from there when the screen turns back.
  if (upright && state != State::Paused && Moving()) {
    pausedUpright = true;
    Pause();
  }
}

void PauseMenu::OnUpdate() {
  watchUpright();
  miro::Runtime& rt = *miro::Runtime::Current();
  const miro::Input& input = rt.GetInput();
  const bool key = input.KeyDown("Escape") || input.KeyDown("P");
  switch (state) {
    case State::Running:
      if (key || input.FocusLost()) Pause();
      break;
    case State::Paused:
      // The sound panel opened over the pause closes first.
      if (SoundSettingPanel* sound = key ? SoundSettingPanel::Find() : nullptr) {
        sound->PressClose();
      } else if (key) {
        Resume();
      }
      break;
    case State::Counting: {
      // Real time: the game's clock stands still until the count is over.
      counted += rt.UnscaledDeltaTime();
      const float step = std::isfinite(countStepTime) && countStepTime > 0 ? countStepTime : 0.6f;
      const int left = kCount - static_cast<int>(counted / step);
      if (key || input.FocusLost()) {
        Pause();  // back to the panel
      } else if (left <= 0) {
        state = State::Running;
        show(false, 0);
        rt.SetPaused(false);
        GameEvents::EmitPause(false);
      } else {
        show(false, left);
      }
      break;
    }
  }
}
