#include "ingame/DemoLookAhead.h"

#include <algorithm>
#include <cmath>

#include "enemy/Killer.h"
#include "enemy/TramplingObject.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "player/Gimmick.h"
#include "player/Player.h"
#include "player/PlayerController.h"
#include "player/Spring.h"
#include "stage/AreaMover.h"

namespace demo {

namespace {

constexpr float kTapGap = 0.1f;  // six frames between taps
constexpr float kHardLanding = -17.6f;

using Kind = Scene::Kind;

/// How far a box has moved at the end of step i (-1: now): with the ground, and on its own.
miro::Vec2 Moved(const Scene& scene, const Scene::Box& box, int i) {
  if (i < 0) return {};
  const float t = static_cast<float>(i + 1) * kStep;
  miro::Vec2 d{box.vx * t + (t > scene.formLeft ? scene.slowDown * (t - scene.formLeft) : 0.0f), 0};
  if (box.track >= 0) d = d + scene.tracks[static_cast<size_t>(box.track)][static_cast<size_t>(i)];
  return d;
}

bool Ground(Kind k) {
  return k == Kind::Floor || k == Kind::Fragile || k == Kind::Solid || k == Kind::Spring;
}

}  // namespace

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
  for (int i = 0; i < kSteps; ++i) {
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
      if (standing >= 0 && scene.boxes[static_cast<size_t>(standing)].kind == Kind::Fragile)
        gone[static_cast<size_t>(standing)] = true;
      standing = -1;
    }
    const float prevY = y;
    if (standing < 0) {
      vy -= scene.gravity * kStep;
      y += vy * kStep;
    }
    const float te = t + kStep;
    // Still carried by what it stood on (up or down with it, if it moves)?
    if (standing >= 0) {
      const Scene::Box& s = scene.boxes[static_cast<size_t>(standing)];
      const miro::Vec2 d = Moved(scene, s, i);
      if (gone[static_cast<size_t>(standing)] || s.bounds.max.x + d.x < x0 ||
          s.bounds.min.x + d.x > x1) {
        if (s.kind == Kind::Fragile) gone[static_cast<size_t>(standing)] = true;
        standing = -1;
        takeoff = y;
        // It may step straight onto the next box at the same height.
        for (size_t k = 0; k < scene.boxes.size(); ++k) {
          const Scene::Box& b = scene.boxes[k];
          if (gone[k] || !Ground(b.kind)) continue;
          const miro::Vec2 bd = Moved(scene, b, i);
          if (b.bounds.max.x + bd.x > x0 && b.bounds.min.x + bd.x < x1 &&
              std::abs(b.bounds.max.y + bd.y - y) < 0.05f)
            standing = static_cast<int>(k);
        }
      } else {
        y = s.bounds.max.y + d.y;
      }
    }
    for (size_t k = 0; k < scene.boxes.size(); ++k) {
      if (gone[k] || static_cast<int>(k) == standing) continue;
      const Scene::Box& b = scene.boxes[k];
      const miro::Vec2 d = Moved(scene, b, i);
      const bool danger = b.kind == Kind::Hazard || b.kind == Kind::Stompable;
      if (danger && harmless) continue;
      const float grow = danger ? margin : 0.0f;
      const float left = b.bounds.min.x + d.x - grow, right = b.bounds.max.x + d.x + grow;
      if (right <= x0 || left >= x1) continue;
      const float boxTop = b.bounds.max.y + d.y;
      const float top = boxTop + grow, bottom = b.bounds.min.y + d.y - grow;
      if (y >= top || y + height <= bottom) continue;
      // Touching it. Its top a step ago: what was under the character then is come down on.
      const float topBefore = b.bounds.max.y + Moved(scene, b, i - 1).y;
      const bool fromAbove = prevY >= topBefore - 0.02f;
      if (b.kind == Kind::Stompable && fromAbove) {
        // An enemy under the character is trampled, whichever way either goes.
        const bool under = b.bounds.max.x + d.x > x0 && b.bounds.min.x + d.x < x1;
        if (!under && y < boxTop - 0.05f) return out;  // it comes in from the side
        if (!under || y > boxTop) continue;
        vy = scene.bounceSpeed;
        jumps = 1;
        y = boxTop;
        gone[k] = true;
        continue;
      }
      if (danger) return out;
      if (vy <= 0 && prevY >= topBefore - 0.12f) {
        if (b.kind == Kind::Fragile && vy <= kHardLanding) {
          gone[k] = true;
          continue;
        }
        y = boxTop;
        if (b.kind == Kind::Spring) {
          // Thrown up at once (the game does it a step later: near enough).
          vy = b.springSpeed;
          jumps = b.springJumps;
          takeoff = y;
          continue;
        }
        vy = 0;
        standing = static_cast<int>(k);
        if (b.kind != Kind::Solid) jumps = jumpNum;
        continue;
      }
      if (vy > 0 && prevY + height <= b.bounds.min.y + Moved(scene, b, i - 1).y + 0.12f) {
        y = b.bounds.min.y + d.y - height;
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
    // Only what can meet the character within the plan: boxes come from the right (what moves
    // on its own, as far left as it goes).
    const AreaMover* mover = o.GetComponent<AreaMover>();
    float ownWay = 0;
    std::vector<miro::Vec2> track;
    if (mover) {
      const miro::Vec2 now = mover->Offset();
      track.reserve(kSteps);
      for (int i = 0; i < kSteps; ++i) {
        const miro::Vec2 at = mover->OffsetAhead(static_cast<float>(i + 1) * kStep, speed) - now;
        track.push_back(at);
        ownWay = std::min(ownWay, at.x);
      }
    }
    if (box.bounds.max.x < reachLeft ||
        box.bounds.min.x + box.vx * (kHorizon + kSettle) + ownWay > reachRight)
      continue;
    if (mover) {
      box.track = static_cast<int>(scene.tracks.size());
      scene.tracks.push_back(std::move(track));
    }
    if (layer == damage) {
      box.kind = o.GetComponent<TramplingObject>() ? Kind::Stompable : Kind::Hazard;
    } else if (o.GetComponent<FallDownBlock>()) {
      box.kind = Kind::Fragile;
    } else if (const Spring* spring = o.GetComponent<Spring>()) {
      box.kind = Kind::Spring;
      box.springSpeed = spring->pushPower * miro::Runtime::kFixedDeltaTime;
      box.springJumps = spring->jumpsAfter;
    } else {
      box.kind = o.CompareTag("Floor") ? Kind::Floor : Kind::Solid;
    }
    scene.boxes.push_back(box);
  }
  return scene;
}

}  // namespace demo
