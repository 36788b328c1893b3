#include "ingame/DemoAutopilot.h"

#include <algorithm>
#include <cmath>

#include "ingame/KaloInGameManager.h"
#include "item/CraftButton.h"
#include "item/ItemManager.h"
#include "platform/core/Fields.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"
#include "player/Player.h"
#include "player/PlayerController.h"
#include "player/RayLauncher.h"
#include "stage/StageManager.h"
#include "ui/InGameUIScreen.h"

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

void DemoAutopilot::OnUpdate() {
  // A craft as soon as the craft button could be pressed: through the HUD's button, as a
  // player would, while it is shown and usable; without a HUD, once a craft is possible and the
  // last craft's time (the button's disabled gauge) has run out.
  craftButtonWait = std::max(0.0f, craftButtonWait - miro::Time::DeltaTime());
  ItemManager* items = ItemManager::GetInstance();
  KaloInGameManager* run = KaloInGameManager::GetInstance();
  if (!items || !run || !run->Controller() || !items->CanCraft()) return;
  InGameUIScreen* hud = items->TryGetUIScreen();
  CraftButton* button = hud ? hud->GetCraftButton() : nullptr;
  if (!button) {
    if (craftButtonWait > 0) return;
    const CharacterViewData* form = run->Controller()->Craft();
    if (form && form->paramData) craftButtonWait = form->paramData->time;
  } else if (button->Enable() && button->GetCraftButton() && button->GetCraftButton()->IsInteractable()) {
    button->GetCraftButton()->Click();
  }
}

bool DemoAutopilot::groundAhead(float dx) const {
  const Player* p = ThePlayer();
  const miro::Bounds b = p->PlayerBounds();
  const uint32_t solid = RayLauncher::MaskWithout({"Player", "Trigger", "Item", "PlayerDamage"});
  // Something to stand on ahead, not far below the feet.
  auto hit = miro::PhysicsWorld::Current().Raycast({b.max.x + dx, b.min.y + 0.3f}, {0, -1}, 4.0f, solid);
  return hit.has_value();
}

namespace {

constexpr float kJumpSpeed = 18;       // a tap's push of 900 for one step on mass 1
constexpr float kGravity = 9.81f * 3;  // the character's gravity scale

/// Whether a jump started now, with the stage running at `speed`, comes down on something to
/// stand on without running into anything solid on the way.
bool SafeJump(const miro::Bounds& b, float speed) {
  miro::PhysicsWorld& physics = miro::PhysicsWorld::Current();
  const uint32_t ground = RayLauncher::MaskWithout({"Player", "Trigger", "Item", "PlayerDamage"});
  for (float t = 0.05f; t < 2.0f; t += 0.05f) {
    const float x = b.Center().x + speed * t;  // the ground comes to the character
    const float feet = b.min.y + kJumpSpeed * t - 0.5f * kGravity * t * t;
    if (feet < -6) return false;
    if (kJumpSpeed - kGravity * t < 0) {
      auto under = physics.Raycast({x, feet + 0.15f}, {0, -1}, 0.3f, ground);
      if (under && !under->collider->isTrigger) return true;
    }
    auto front = physics.Raycast({x, feet + 0.2f}, {1, 0}, b.Size().x * 0.5f, ground);
    if (front && !front->collider->isTrigger) return false;
  }
  return false;
}

}  // namespace

bool DemoAutopilot::shouldJump() const {
  const Player* p = ThePlayer();
  if (!p || p->IsDead()) return false;
  const miro::Bounds b = p->PlayerBounds();
  miro::PhysicsWorld& physics = miro::PhysicsWorld::Current();
  const KaloInGameManager* run = KaloInGameManager::GetInstance();
  const StageManager* stage = run ? run->Stage() : nullptr;
  const float speed = stage && stage->Areas() ? stage->Areas()->SpeedAreaMove : 10;
  const bool onGround = std::abs(p->Velocity().y) < 0.05f;
  const float reach = speed * 0.25f;  // what the stage brings in a quarter second
  // A gap ahead: jump when the jump lands on ground, or at the edge as the last chance.
  if (onGround && (!groundAhead(reach * 0.5f) || !groundAhead(reach))) {
    if (SafeJump(b, speed) || !groundAhead(speed * 0.05f)) return true;
  }
  // A wall, a step, an enemy or an obstacle at body height ahead.
  const uint32_t blocking = RayLauncher::MaskWithout({"Player", "Trigger", "Item"});
  const float h = b.Size().y;
  for (float y : {b.min.y + 0.15f, b.min.y + h * 0.5f, b.max.y - 0.1f}) {
    auto hit = physics.Raycast({b.max.x + 0.05f, y}, {1, 0}, reach * 1.4f, blocking);
    if (hit && !hit->collider->isTrigger) return onGround || p->Velocity().y < 0;
  }
  // Falling where the fall finds nothing to land on: use the next jump.
  if (!onGround && p->Velocity().y < -1) {
    const uint32_t ground = RayLauncher::MaskWithout({"Player", "Trigger", "Item", "PlayerDamage"});
    const float vy = p->Velocity().y;
    bool landing = false;
    for (float t = 0.05f; t < 1.2f && !landing; t += 0.05f) {
      const float feet = b.min.y + vy * t - 0.5f * kGravity * t * t;
      if (feet < -5.5f) break;
      auto under = physics.Raycast({b.Center().x + speed * t, feet + 0.3f}, {0, -1}, 0.6f, ground);
      landing = under && !under->collider->isTrigger;
    }
    if (!landing) return true;
  }
  return false;
}

void DemoAutopilot::Poll(miro::Input& input, uint64_t frame) {
  if (previous) previous->Poll(input, frame);
  // The autopilot's hand rests while the run is paused, and its clock counts only frames of
  // play, so that a paused run goes on exactly as it would have.
  if (miro::Runtime::Current()->Paused()) return;
  ++playFrames;
  // A tap lasts one frame; taps at least six frames apart, as a quick finger does.
  if (playFrames < lastTap + 6) return;
  if (ThePlayer() && shouldJump()) {
    const miro::Vec2 centre = miro::Runtime::Current()->ScreenSize() * 0.5f;
    input.PressPointer(centre);
    lastTap = playFrames;
  }
}
