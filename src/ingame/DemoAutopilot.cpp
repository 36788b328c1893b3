#include "ingame/DemoAutopilot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ingame/DemoLookAhead.h"
#include "ingame/KaloInGameManager.h"
#include "item/CraftButton.h"
#include "item/ItemManager.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "player/Player.h"
#include "player/PlayerAnimator.h"
#include "player/PlayerController.h"
#include "player/PlayerParts.h"
#include "screens/InGameUIScreen.h"
#include "stage/StageManager.h"

namespace {
Player* ThePlayer() {
  KaloInGameManager* run = KaloInGameManager::GetInstance();
  PlayerController* controller = run ? run->Controller() : nullptr;
  return controller ? controller->GetPlayer() : nullptr;
}
}  // namespace

void DemoAutopilot::OnCreate() {
  // The taps go in where a player's would: the runtime's input, before every frame.
  miro::Runtime& rt = *miro::Runtime::Current();
  previous = rt.GetInputSource();
  rt.SetInputSource(this);
}

void DemoAutopilot::OnDestroy() {
  miro::Runtime& rt = *miro::Runtime::Current();
  if (rt.GetInputSource() == this) rt.SetInputSource(previous);
}

miro::Button* DemoAutopilot::craftButtonToTap() const {
  // As a player would: the HUD's craft button, while it is shown and can be pressed, and
  // nothing in front of it where the finger goes.
  ItemManager* items = ItemManager::GetInstance();
  if (!items || !items->CanCraft()) return nullptr;
  InGameUIScreen* hud = items->TryGetUIScreen();
  CraftButton* craft = hud ? hud->GetCraftButton() : nullptr;
  miro::Button* button = craft && craft->Enable() ? craft->GetCraftButton() : nullptr;
  if (!button || !button->IsInteractable()) return nullptr;
  const auto& hits = miro::Runtime::Current()->Ui().RaycastAll(craftTapAt(*button));
  if (hits.empty() || miro::EventSystem::ButtonOf(*hits.front().object) != button) return nullptr;
  return button;
}

miro::Vec2 DemoAutopilot::craftTapAt(const miro::Button& button) {
  const miro::RectTransform* rect = button.GetObject().GetComponent<miro::RectTransform>();
  if (!rect) return {};
  const miro::Rect r = rect->ScreenRect();
  return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

namespace {

PlayerController* TheController() {
  KaloInGameManager* run = KaloInGameManager::GetInstance();
  return run ? run->Controller() : nullptr;
}

}  // namespace

bool DemoAutopilot::shouldJump() const {
  const Player* p = ThePlayer();
  const PlayerController* controller = TheController();
  if (!p || p->IsDead() || !controller) return false;
  const KaloInGameManager* run = KaloInGameManager::GetInstance();
  const StageManager* stage = run ? run->Stage() : nullptr;
  const float speed = stage && stage->Areas() ? stage->Areas()->SpeedAreaMove : 10;
  demo::Scene scene = demo::Look(*p, *controller, speed);
  if (formTime > 0) {
    scene.formLeft = std::max(0.0f, formTime - static_cast<float>(miro::Time::Now() - formSince));
    scene.slowDown = speed - baseSpeed;
  }
  scene.baseJumpSpeed = baseJumpSpeed;
  scene.baseJumpNum = baseJumpNum;
  // A frame of play in scaled seconds, and the taps a plan may make: the first now or after
  // some frames, a second at least six frames after it.
  const float frame = miro::Time::TimeScale() / 60.0f;
  std::vector<float> firsts;
  for (int k = 2; k <= 48; k += 2) firsts.push_back(static_cast<float>(k) * frame);
  std::vector<float> seconds;
  for (int k = 6; k <= 66; k += 3) seconds.push_back(static_cast<float>(k) * frame);
  // The best plan at the largest margin wins; at one margin, waiting goes before tapping now.
  float bestLived = -1;
  bool bestTaps = false;
  for (float margin : {0.3f, 0.15f, 0.0f}) {
    auto tryFrom = [&](float first) {
      const float plan1[] = {first};
      demo::Outcome o = demo::Simulate(scene, plan1, margin);
      if (margin == 0 && o.lived > bestLived) bestLived = o.lived, bestTaps = first == 0;
      if (o.safe) return true;
      for (float second : seconds) {
        const float plan2[] = {first, first + second};
        o = demo::Simulate(scene, plan2, margin);
        if (margin == 0 && o.lived > bestLived) bestLived = o.lived, bestTaps = first == 0;
        if (o.safe) return true;
      }
      return false;
    };
    if (demo::Simulate(scene, {}, margin).safe) return false;
    for (float first : firsts) {
      if (tryFrom(first)) return false;
    }
    if (tryFrom(0)) return true;
  }
  // Nothing is safe: what lives longest.
  return bestTaps;
}

void DemoAutopilot::watchForm() {
  // The form and since when: a crafted form's time is on the craft button's gauge, and what
  // the runner is like comes back when it ends.
  const Player* p = ThePlayer();
  const PlayerController* controller = TheController();
  const PlayerAnimator* animator = p ? p->Animator() : nullptr;
  const CharacterViewData* now = animator ? animator->CurrentViewData() : nullptr;
  if (!now || !controller) return;
  // A new craft starts the form's time again, also a craft of the form it is in.
  if (now != form || controller->CraftNum() != craftsSeen) {
    form = now;
    craftsSeen = controller->CraftNum();
    formSince = miro::Time::Now();
    formTime = now->paramData ? now->paramData->time : 0;
  }
  if (formTime <= 0) {
    const KaloInGameManager* run = KaloInGameManager::GetInstance();
    const StageManager* stage = run ? run->Stage() : nullptr;
    if (stage && stage->Areas() && stage->Areas()->SpeedAreaMove > 0)
      baseSpeed = stage->Areas()->SpeedAreaMove;
    baseJumpSpeed = controller->JumpPower() * miro::Runtime::kFixedDeltaTime;
    baseJumpNum = controller->NormalJumpNum();
  }
}

void DemoAutopilot::Poll(miro::Input& input, uint64_t frame) {
  if (previous) previous->Poll(input, frame);
  // The autopilot's hand rests while the run is paused, and its clock counts only frames of
  // play, so that a paused run goes on exactly as it would have.
  if (miro::Runtime::Current()->Paused()) return;
  ++playFrames;
  // Its taps are a finger's: down in one frame, up in the next.
  if (lifting) {
    input.ReleasePointer(input.PointerPosition());
    lifting = false;
  }
  // Taps at least six frames apart, as a quick finger does.
  if (playFrames >= lastTap + 6) {
    watchForm();
    if (ThePlayer() && shouldJump()) {
      const miro::Vec2 centre = miro::Runtime::Current()->ScreenSize() * 0.5f;
      input.PressPointer(centre);
      lifting = true;
      lastTap = playFrames;
      return;
    }
  }
  // A craft as soon as the craft button could be pressed: a quick tap on it, down and up in
  // this frame, so that it crafts where a player's tap on it would.
  if (const miro::Button* button = craftButtonToTap()) {
    const miro::Vec2 at = craftTapAt(*button);
    input.PressPointer(at);
    input.ReleasePointer(at);
  }
}
