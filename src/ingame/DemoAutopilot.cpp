#include "ingame/DemoAutopilot.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "enemy/Killer.h"
#include "enemy/TramplingObject.h"
#include "ingame/KaloInGameManager.h"
#include "item/CraftButton.h"
#include "item/ItemManager.h"
#include "platform/core/Fields.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "player/Gimmick.h"
#include "player/Player.h"
#include "player/PlayerAnimator.h"
#include "player/PlayerController.h"
#include "player/PlayerParts.h"
#include "player/RayLauncher.h"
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

/// What the autopilot sees ahead, as boxes that move left with the ground (or, a killer on
/// its way, at its own speed), and the character's jump in its current form.
struct Scene {
  enum class Kind { Floor, Solid, Fragile, Hazard, Stompable };
  struct Box {
    miro::Bounds bounds;
    float vx = 0;  // units per scaled second
    Kind kind = Kind::Solid;
  };
  std::vector<Box> boxes;
  miro::Bounds player;
  float vy = 0;
  int jumps = 0;
  int jumpNum = 2;
  float jumpSpeed = 18;
  float bounceSpeed = 13.5f;
  float gravity = 29.43f;
  bool harmless = false;  // an enemy-kill form breaks what it touches
  // A crafted form ends after `formLeft` scaled seconds: then the ground slows (or speeds) by
  // `slowDown`, and the runner's jumps come back.
  float formLeft = 1e9f;
  float slowDown = 0;
  float baseJumpSpeed = 14.2f;
  int baseJumpNum = 2;
};

/// How a plan of taps turns out: whether the character lives through it and ends where it can
/// go on (standing, or coming down on something), and how long it lived.
struct Outcome {
  bool safe = false;
  float lived = 0;
};

constexpr float kStep = 0.02f;    // the physics step, scaled seconds
constexpr float kHorizon = 1.5f;  // how far ahead a plan is followed
constexpr float kSettle = 1.2f;   // and then how long, without taps, to come down
constexpr float kTapGap = 0.1f;   // six frames between taps
constexpr float kHardLanding = -17.6f;

/// How far a box has moved after t scaled seconds.
float Moved(const Scene& scene, const Scene::Box& box, float t) {
  return box.vx * t + (t > scene.formLeft ? scene.slowDown * (t - scene.formLeft) : 0.0f);
}

/// Follows the character through the scene with taps at the given scaled times (ascending),
/// the dangerous boxes grown by `margin`.
Outcome Simulate(const Scene& scene, std::span<const float> taps, float margin) {
  const float x0 = scene.player.min.x + 0.04f, x1 = scene.player.max.x - 0.04f;
  const float height = scene.player.Size().y;
  float y = scene.player.min.y, vy = scene.vy;
  int jumps = scene.jumps;
  int standing = -1;  // the box stood on
  std::vector<bool> gone(scene.boxes.size(), false);
  size_t nextTap = 0;
  float lastTap = -1, takeoff = y;
  Outcome out;
  const int steps = static_cast<int>((kHorizon + kSettle) / kStep);
  for (int i = 0; i < steps; ++i) {
    const float t = static_cast<float>(i) * kStep;
    const bool settling = t >= kHorizon;
    const bool crafted = t < scene.formLeft;
    const float jumpSpeed = crafted ? scene.jumpSpeed : scene.baseJumpSpeed;
    const int jumpNum = crafted ? scene.jumpNum : scene.baseJumpNum;
    const bool harmless = crafted && scene.harmless;
    if (settling && standing >= 0) break;  // came to rest: the plan goes on from here
    bool tapped = false;
    while (nextTap < taps.size() && taps[nextTap] <= t + kStep * 0.5f) {
      ++nextTap;
      if (jumps > 0) tapped = true, --jumps;
    }
    // Past a plan's own taps, the rest of its jumps go as a player keeps hopping: each once
    // the fall comes back down to where the last jump left the ground.
    if (!tapped && !settling && !taps.empty() && nextTap == taps.size() && standing < 0 &&
        jumps > 0 && vy < 0 && t - lastTap >= kTapGap && y <= takeoff) {
      tapped = true;
      --jumps;
    }
    if (tapped) {
      // Whether a tap right at the form's end pushes as the form or as the runner is not
      // known to a frame or two: no plan taps then.
      if (std::abs(t - scene.formLeft) < 0.06f) return out;
      lastTap = t;
      if (standing >= 0) takeoff = y;
      vy = jumpSpeed;
      if (standing >= 0 && scene.boxes[static_cast<size_t>(standing)].kind == Scene::Kind::Fragile)
        gone[static_cast<size_t>(standing)] = true;
      standing = -1;
    }
    const float prevY = y;
    if (standing < 0) {
      vy -= scene.gravity * kStep;
      y += vy * kStep;
    }
    const float te = t + kStep;
    // Still carried by what it stood on?
    if (standing >= 0) {
      const Scene::Box& s = scene.boxes[static_cast<size_t>(standing)];
      const float dx = Moved(scene, s, te);
      if (gone[static_cast<size_t>(standing)] || s.bounds.max.x + dx < x0 ||
          s.bounds.min.x + dx > x1) {
        if (s.kind == Scene::Kind::Fragile) gone[static_cast<size_t>(standing)] = true;
        standing = -1;
        takeoff = y;
        // It may step straight onto the next box at the same height.
        for (size_t k = 0; k < scene.boxes.size(); ++k) {
          const Scene::Box& b = scene.boxes[k];
          if (gone[k] || (b.kind != Scene::Kind::Floor && b.kind != Scene::Kind::Fragile &&
                          b.kind != Scene::Kind::Solid))
            continue;
          const float bx = Moved(scene, b, te);
          if (b.bounds.max.x + bx > x0 && b.bounds.min.x + bx < x1 &&
              std::abs(b.bounds.max.y - y) < 0.05f)
            standing = static_cast<int>(k);
        }
      }
    }
    for (size_t k = 0; k < scene.boxes.size(); ++k) {
      if (gone[k] || static_cast<int>(k) == standing) continue;
      const Scene::Box& b = scene.boxes[k];
      const float dx = Moved(scene, b, te);
      const bool danger = b.kind == Scene::Kind::Hazard || b.kind == Scene::Kind::Stompable;
      if (danger && harmless) continue;
      const float grow = danger ? margin : 0.0f;
      const float left = b.bounds.min.x + dx - grow, right = b.bounds.max.x + dx + grow;
      if (right <= x0 || left >= x1) continue;
      const float top = b.bounds.max.y + grow, bottom = b.bounds.min.y - grow;
      if (y >= top || y + height <= bottom) continue;
      // Touching it.
      // Come down on from above (it was above its top a step ago), an enemy is trampled.
      if (b.kind == Scene::Kind::Stompable && vy < 0 && prevY >= b.bounds.max.y - 0.02f) {
        const bool under = b.bounds.max.x + dx > x0 && b.bounds.min.x + dx < x1;
        if (!under && y < b.bounds.max.y - 0.05f) return out;  // it comes in from the side
        if (!under || y > b.bounds.max.y) continue;
        vy = scene.bounceSpeed;
        jumps = 1;
        y = b.bounds.max.y;
        gone[k] = true;
        continue;
      }
      if (danger) return out;
      if (vy <= 0 && prevY >= b.bounds.max.y - 0.12f) {
        if (b.kind == Scene::Kind::Fragile && vy <= kHardLanding) {
          gone[k] = true;
          continue;
        }
        y = b.bounds.max.y;
        vy = 0;
        standing = static_cast<int>(k);
        if (b.kind != Scene::Kind::Solid) jumps = jumpNum;
        continue;
      }
      if (vy > 0 && prevY + height <= b.bounds.min.y + 0.12f) {
        y = b.bounds.min.y - height;
        vy = 0;
        continue;
      }
      return out;  // into its side: held back against it
    }
    if (y < -6.5f) return out;
    out.lived = te;
  }
  out.safe = standing >= 0;
  return out;
}

Scene Look(const Player& p, const PlayerController& controller, float speed) {
  Scene scene;
  scene.player = p.PlayerBounds();
  scene.vy = p.Velocity().y;
  scene.jumps = static_cast<int>(controller.RemainedJumpCount());
  scene.jumpNum = controller.NormalJumpNum();
  scene.jumpSpeed = controller.JumpPower() * miro::Runtime::kFixedDeltaTime;
  scene.bounceSpeed = controller.BouncePower() * miro::Runtime::kFixedDeltaTime;
  scene.gravity = -miro::PhysicsWorld::kGravity * controller.GravityScale();
  scene.harmless = controller.IsEnemyKill;
  const miro::ProjectSettings& settings = miro::Runtime::Current()->Settings();
  const auto damage = settings.LayerIndex("PlayerDamage");
  const auto item = settings.LayerIndex("Item");
  const auto trigger = settings.LayerIndex("Trigger");
  const auto playerLayer = settings.LayerIndex("Player");
  const float reachLeft = scene.player.min.x - 1;
  const float reachRight = scene.player.max.x + 1;
  for (miro::BoxCollider* c : miro::Runtime::Current()->FindComponents<miro::BoxCollider>()) {
    const miro::Object& o = c->GetObject();
    if (!c->Enabled()) continue;
    const int layer = o.Layer();
    if (layer == item || layer == trigger || layer == playerLayer) continue;
    if (c->isTrigger && layer != damage) continue;
    Scene::Box box;
    box.bounds = c->GetBounds();
    box.vx = -speed;
    if (const Killer* k = o.GetComponent<Killer>(); k && k->Started()) {
      // A killer on its way comes at the ground's speed and its own push.
      const miro::RigidBody* body = c->AttachedRigidBody();
      box.vx = -speed + (body ? body->Velocity().x : 0.0f);
    }
    // Only what can meet the character within the plan: boxes come from the right.
    if (box.bounds.max.x < reachLeft ||
        box.bounds.min.x + box.vx * (kHorizon + kSettle) > reachRight)
      continue;
    if (layer == damage) {
      box.kind = o.GetComponent<TramplingObject>() ? Scene::Kind::Stompable : Scene::Kind::Hazard;
    } else if (o.GetComponent<FallDownBlock>()) {
      box.kind = Scene::Kind::Fragile;
    } else {
      box.kind = o.CompareTag("Floor") ? Scene::Kind::Floor : Scene::Kind::Solid;
    }
    scene.boxes.push_back(box);
  }
  return scene;
}

}  // namespace

bool DemoAutopilot::shouldJump() const {
  const Player* p = ThePlayer();
  const PlayerController* controller = TheController();
  if (!p || p->IsDead() || !controller) return false;
  const KaloInGameManager* run = KaloInGameManager::GetInstance();
  const StageManager* stage = run ? run->Stage() : nullptr;
  const float speed = stage && stage->Areas() ? stage->Areas()->SpeedAreaMove : 10;
  Scene scene = Look(*p, *controller, speed);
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
      Outcome o = Simulate(scene, plan1, margin);
      if (margin == 0 && o.lived > bestLived) bestLived = o.lived, bestTaps = first == 0;
      if (o.safe) return true;
      for (float second : seconds) {
        const float plan2[] = {first, first + second};
        o = Simulate(scene, plan2, margin);
        if (margin == 0 && o.lived > bestLived) bestLived = o.lived, bestTaps = first == 0;
        if (o.safe) return true;
      }
      return false;
    };
    if (Simulate(scene, {}, margin).safe) return false;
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
  if (now != form) {
    form = now;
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
