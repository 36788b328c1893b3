#include "enemy/Walker.h"

#include <cmath>

#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "player/RayLauncher.h"

namespace {
// Half a cell is where the ground's next cell begins; a little less is where the beetle turns.
constexpr float kTurnInset = 0.05f;
// The ground is where its feet are, within this much; higher is a wall, lower a drop.
constexpr float kLevel = 0.15f;
}  // namespace

void Walker::Describe(miro::FieldReader& f) {
  AreaMover::Describe(f);
  f.Field("speed", speed, 0, 20);
  f.Means("cells a second it walks");
  f.Field("range", range, 0, 64);
  f.Means("cells it looks along its ground each way for the ends it turns at");
  f.Field("startRight", startRight);
  f.Means("sets off to the right, away from the runner");
  f.Field("root", root);
}

bool Walker::GroundAt(int cells) const {
  const miro::BoxCollider* body = GetObject().GetComponent<miro::BoxCollider>();
  if (!body) return false;
  const miro::Bounds b = body->GetBounds();
  const float feet = b.min.y;
  const float x = b.Center().x + static_cast<float>(cells);
  // Down through the cell from above the beetle's back: what it meets first is the ground
  // there, a wall, or nothing (a drop).
  const float from = feet + 0.9f;
  const auto hit = miro::PhysicsWorld::Current().Raycast(
      {x, from}, {0, -1}, 0.9f + 0.4f,
      RayLauncher::MaskWithout({"Player", "Trigger", "PlayerDamage", "Item", "GameOverCollider"}));
  return hit && std::abs(hit->point.y - feet) <= kLevel;
}

void Walker::Think() {
  if (endLeft && endRight) return;
  // One cell more each way, a step at a time.
  if (!endLeft) {
    if (seenLeft < range && GroundAt(-(seenLeft + 1))) {
      ++seenLeft;
    } else {
      endLeft = true;
    }
  }
  if (!endRight) {
    if (seenRight < range && GroundAt(seenRight + 1)) {
      ++seenRight;
    } else {
      endRight = true;
    }
  }
  if (endLeft && endRight) setOff = Clock();
}

std::optional<std::pair<float, float>> Walker::Span() const {
  if (!endLeft || !endRight) return std::nullopt;
  const miro::BoxCollider* body = GetObject().GetComponent<miro::BoxCollider>();
  const float half = body ? body->size.x * 0.5f : 0.5f;
  // Its middle goes as far as keeps its front over the last cell of ground.
  const float reach = 0.5f - half - kTurnInset;
  return std::pair{-static_cast<float>(seenLeft) - reach, static_cast<float>(seenRight) + reach};
}

std::pair<float, bool> Walker::Along(double time) const {
  const auto span = Span();
  if (!span) return {0, startRight};
  const float length = span->second - span->first;
  if (length <= 0 || speed <= 0) return {-span->first, startRight};
  // To and fro: a walk round the span's length twice, folded back at the ends.
  const double walked = static_cast<double>(speed) * std::max(0.0, time - setOff);
  const double start = static_cast<double>(-span->first);
  const double round = 2.0 * static_cast<double>(length);
  // Going left first is the same round, walked from the mirrored place.
  double at = startRight ? start + walked : (round - start) + walked;
  at = std::fmod(at, round);
  const bool right = at < static_cast<double>(length);
  const double along = right ? at : round - at;
  return {static_cast<float>(along), right};
}

bool Walker::GoingRight() const {
  return Along(Clock()).second;
}

miro::Vec2 Walker::OffsetAhead(float ahead, float) const {
  const auto span = Span();
  if (!span) return {0, 0};
  return {span->first + Along(Clock() + static_cast<double>(ahead)).first, 0};
}

void Walker::OnUpdate() {
  miro::AnimationRoot* r = root.Get();
  if (!r) return;
  // Its picture faces left: turned when it goes right.
  r->flipX = GoingRight();
  if (!r->IsPlaying()) r->Play(r->IndexOf("Walk"));
}
