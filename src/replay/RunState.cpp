/*
 * Reads the current run through its managers and condenses it for recording and checking replays.
 * The hash appends values to one byte string, takes its SHA-256 and keeps four bytes of that; the
 * runner's place is rounded to whole steps. Without a run, the queries fall back to false, an
 * empty result or a default place.
 */
#include "replay/RunState.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ingame/KaloInGameManager.h"
#include "ingame/ScoreManager.h"
#include "item/ItemManager.h"
#include "platform/core/BitCast.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/Crypto.h"
#include "player/Player.h"
#include "player/PlayerController.h"
#include "stage/AreaManager.h"
#include "stage/StageManager.h"

namespace {

/// The bytes a hash is made of.
class State {
 public:
  // Appends the low bytes first whatever the machine's byte order: 0x01020304 in 4 bytes goes in
  // as 04 03 02 01.
  void Add(uint64_t v, int bytes = 8) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  }
  // The exact bit pattern goes in, so a difference in the last bit changes the hash, and so does
  // 0.0 against -0.0.
  void Add(float v) { Add(miro::BitCast<uint32_t>(v), 4); }
  void Add(double v) { Add(miro::BitCast<uint64_t>(v)); }
  void Add(miro::Vec2 v) { Add(v.x), Add(v.y); }
  void Add(miro::Vec3 v) { Add(v.x), Add(v.y), Add(v.z); }
  void Add(int v) { Add(static_cast<uint64_t>(static_cast<uint32_t>(v)), 4); }
  void Add(bool v) { Add(uint64_t{v}, 1); }
  std::string out;
};

Player* ThePlayer(const KaloInGameManager& run) {
  const PlayerController* controller = run.Controller();
  return controller ? controller->GetPlayer() : nullptr;
}

}  // namespace

namespace RunState {

bool InRun() {
  return KaloInGameManager::GetInstance() != nullptr;
}

bool IsOver() {
  const KaloInGameManager* run = KaloInGameManager::GetInstance();
  return run && run->IsGameOver();
}

ResultToTakeOverData Result() {
  const KaloInGameManager* run = KaloInGameManager::GetInstance();
  return run ? run->GetResultData() : ResultToTakeOverData{};
}

// Needs a current runtime, which is used unchecked. The order of the Add calls is part of the
// value: adding, dropping or moving one changes the hashes, and those in replays recorded earlier
// no longer match.
uint32_t Hash(double runStart) {
  miro::Runtime& rt = *miro::Runtime::Current();
  // Kept from hash to hash (a runtime runs on one thread; so does its run).
  static State s;
  static std::vector<miro::RigidBody*> bodies;
  static std::vector<miro::BoxCollider*> colliders;
  // Without this the hash would also cover the bytes of earlier calls.
  s.out.clear();
  // Time counts from the run's start, so a replay begun at another game time can still hash alike.
  s.Add(rt.GameTime() - runStart);
  s.Add(rt.TimeScale());
  s.Add(rt.Paused());
  s.Add(rt.GetRandom().Seed());
  // Seed and count together fix where the generator stands, so one extra draw shows here even
  // before it moves anything.
  s.Add(rt.GetRandom().Draws());
  // The physics world: every body and collider where it is, bodies with their speed.
  rt.FindComponents(bodies);
  for (const miro::RigidBody* b : bodies) {
    s.Add(b->GetObject().Position());
    s.Add(b->Velocity());
  }
  rt.FindComponents(colliders);
  for (const miro::BoxCollider* c : colliders) {
    s.Add(c->GetObject().Position());
    s.Add(c->Enabled());
    s.Add(c->isTrigger);
  }
  if (const KaloInGameManager* run = KaloInGameManager::GetInstance()) {
    s.Add(run->IsGameOver());
    if (const Player* p = ThePlayer(*run)) {
      s.Add(p->IsDead());
      s.Add(static_cast<int>(p->CurrentViewType()));
    }
    if (const PlayerController* c = run->Controller()) {
      s.Add(c->RemainedJumpCount());
      s.Add(c->NormalJumpNum());
      s.Add(c->IsEnemyKill);
    }
    if (const ScoreManager* score = run->Score()) {
      s.Add(score->ScoreBonusMagnification());
      s.Add(score->ToyBlockBonusMagnification());
      s.Add(score->EnemyKillBonusMagnification());
    }
    if (const StageManager* stage = run->Stage()) {
      s.Add(stage->GetNoArea());
      if (const AreaManager* areas = stage->Areas()) s.Add(areas->SpeedAreaMove);
    }
    for (int32_t v : ResultValues(run->GetResultData())) s.Add(v);
  }
  if (const ItemManager* items = ItemManager::GetInstance()) {
    for (const auto& [color, count] : items->Craft().ToyBlockDictionary()) {
      s.Add(static_cast<int>(color));
      s.Add(count);
    }
    s.Add(items->HasRecipe());
  }
  const miro::Bytes digest = miro::Sha256(s.out);
  // Puts the first digest byte lowest: 12 34 56 78 in hex gives 0x78563412.
  return static_cast<uint32_t>(digest[0]) | static_cast<uint32_t>(digest[1]) << 8 |
         static_cast<uint32_t>(digest[2]) << 16 | static_cast<uint32_t>(digest[3]) << 24;
}

Replay::Place RunnerPlace() {
  Replay::Place place;
  const KaloInGameManager* run = KaloInGameManager::GetInstance();
  const Player* p = run ? ThePlayer(*run) : nullptr;
  if (!p) return place;
  const miro::Vec3 at = p->GetObject().Position();
  // The clamp keeps the step count within int32_t and turns infinities into plus or minus 1e9. NaN
  // passes through it and becomes 0. Halves round away from zero: 2.5 steps give 3, -2.5 give -3.
  auto step = [](float v) {
    const float steps = std::clamp(v / Replay::kTrackUnit, -1e9f, 1e9f);
    return static_cast<int32_t>(std::lround(std::isfinite(steps) ? steps : 0.0f));
  };
  place.x = step(at.x);
  place.y = step(at.y);
  place.form = p->CurrentViewType();
  return place;
}

}  // namespace RunState
