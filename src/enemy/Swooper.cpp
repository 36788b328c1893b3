#include "enemy/Swooper.h"

#include <cmath>

#include "ingame/KaloInGameManager.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "player/Player.h"
#include "player/PlayerController.h"

void Swooper::Describe(miro::FieldReader& f) {
  AreaMover::Describe(f);
  f.Field("triggerDistance", triggerDistance, 0, 100);
  f.Means("cells ahead of the runner at which it swoops");
  f.Field("swoopDepth", swoopDepth, 0, 20);
  f.Means("cells a swoop dips");
  f.Field("swoopTime", swoopTime, 0.1, 20);
  f.Means("seconds a swoop takes, down and back up");
  f.Field("swoopDistance", swoopDistance, -50, 50);
  f.Means("cells a swoop flies towards the runner (negative: away)");
  f.Field("bobHeight", bobHeight, 0, 5);
  f.Means("cells it bobs up and down while it waits");
  f.Field("bobTime", bobTime, 0.1, 20);
  f.Means("seconds a bob takes");
  f.Field("root", root);
}

std::optional<float> Swooper::CharacterDistance() const {
  const KaloInGameManager* run = KaloInGameManager::GetInstance();
  const PlayerController* controller = run ? run->Controller() : nullptr;
  const Player* player = controller ? controller->GetPlayer() : nullptr;
  if (!player) return std::nullopt;
  return GetObject().Position().x - player->PlayerBounds().Center().x;
}

void Swooper::Think() {
  if (swoopStart) return;
  if (const auto distance = CharacterDistance(); distance && *distance <= triggerDistance)
    swoopStart = Clock();
}

miro::Vec2 Swooper::OffsetAt(double time, std::optional<double> start) const {
  // Up and down about where it was placed.
  const float bob = bobHeight * (2 * ToAndFro(time / bobTime + 0.25) - 1);
  if (!start || time <= *start) return {0, bob};
  const float s = std::min(1.0f, static_cast<float>((time - *start) / swoopTime));
  // A dip that is deepest half way, and the way on towards the character.
  const float dip = swoopDepth * 4 * s * (1 - s);
  return {-swoopDistance * s, bob - dip};
}

miro::Vec2 Swooper::OffsetAhead(float ahead, float groundSpeed) const {
  const double at = Clock() + static_cast<double>(ahead);
  std::optional<double> start = swoopStart;
  if (!start && ahead > 0 && groundSpeed > 0) {
    // It swoops once the ground has brought it near enough.
    if (const auto distance = CharacterDistance()) {
      // Its clock is that of the last physics step, and the step that finds it near enough
      // starts the swoop from its clock before it moves on: half a step sooner, on the whole.
      const double wait = std::max(0.0f, (*distance - triggerDistance) / groundSpeed);
      start = Clock() + std::max(0.0, wait - 0.5 * miro::Runtime::kFixedDeltaTime);
    }
  }
  return OffsetAt(at, start);
}

void Swooper::OnUpdate() {
  miro::AnimationRoot* r = root.Get();
  if (!r) return;
  const double t = Clock();
  const bool diving =
      swoopStart && t >= *swoopStart && t < *swoopStart + static_cast<double>(swoopTime);
  const int now = diving ? 1 : 0;
  if (now == shown) return;
  shown = now;
  r->Play(r->IndexOf(diving ? "Dive" : "Fly"));
}
