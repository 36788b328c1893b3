/*
 * Holds the rules of the character: taps become jumps, contacts become landings, tramples, damage,
 * items or gimmick calls, and a craft becomes a timed change of form. Initialize connects the
 * player's callbacks, and InitMoveStart then grants the first jumps. In a physics step
 * OnFixedUpdate clears the trample flag, contacts are judged as they come in, and checkSideHits
 * afterwards settles what hurts. Taps, landings, tramples and launches all work on one count of
 * remaining jumps.
 */
#include "player/PlayerController.h"

#include <utility>

#include "enemy/DefeatEffect.h"
#include "enemy/DestroyScoreObject.h"
#include "enemy/TramplingObject.h"
#include "frame/GameEvents.h"
#include "ingame/GameOverCollider.h"
#include "ingame/KaloInGameManager.h"
#include "ingame/KaloParticleManager.h"
#include "ingame/ScoreManager.h"
#include "ingame/ScorePop.h"
#include "item/ItemManager.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "player/Player.h"
#include "player/PlayerFeedback.h"
#include "system/SoundManager.h"

using miro::Object;
using miro::Runtime;

void PlayerController::Describe(miro::FieldReader& f) {
  f.Field("defaultViewData", defaultViewData);
  f.Field("jumpPower", jumpPower, 0, miro::bounds::kSpeed);
  f.Field("bouncePower", bouncePower, 0, miro::bounds::kSpeed);
  f.Field("gravityScale", gravityScale, 0, miro::bounds::kFactor);
  f.Field("viewDataContainer", viewDataContainer);
  f.Field("craftBonusScore", craftBonusScore, 0, miro::bounds::kScore);
  f.Field("landSoundSpeed", landSoundSpeed, 0, miro::bounds::kSpeed);
  f.Field("craftEndingCue", craftEndingCue, 0, miro::bounds::kSeconds);
}

Player* PlayerController::GetPlayer() const {
  return player.Get();
}

void PlayerController::Initialize(Player* p) {
  player = miro::Handle<Player>(p);
  if (!p) return;
  UpdateParam(defaultViewData ? defaultViewData->paramData.Get() : nullptr);
  gimmickExecutor.emplace(p);
  // The home position: ReturnToInitPosLittleByLittle drives the character back here when it has
  // ended up further left.
  playerInitXPos = p->GetObject().LocalPosition().x;
  SpriteAnimationManager* animations = SpriteAnimationManager::GetInstance();
  p->Initialize(defaultViewData.Get(), animations ? animations->View() : nullptr, gravityScale);
  p->OnCollisionEnterCallback = [this](const miro::Collision& c) {
    PlayerOnCollisionEnterCallback(c);
  };
  // One watch is enough even if Initialize runs again, since checkSideHits works on the
  // controller's own list and finds the current player through its handle.
  if (!watchingSteps) {
    watchingSteps = true;
    Runtime::Current()->AddFixedStepWatch([self = miro::Handle<PlayerController>(this)] {
      PlayerController* controller = self.Get();
      if (controller) controller->checkSideHits();
      return controller != nullptr;
    });
  }
  p->OnTriggerEnterCallback = [this](miro::Collider& c) { PlayerOnTriggerEnterCallback(c); };
  p->OnCollisionExitCallback = [this](const miro::Collision& c) {
    PlayerOnCollisionExitCallback(c);
  };
  remainedJumpCount = 0;
}

void PlayerController::InitMoveStart() {
  moveStart = true;
  remainedJumpCount = static_cast<float>(normalJumpNum);
  GameEvents::EmitSimple(GameEvents::RunStart);
}

// Null keeps the parameters in force. The jumps left are not refilled: going from a 2-jump to a
// 5-jump form in mid-air with 1 left still leaves 1 until the next landing.
void PlayerController::UpdateParam(const CraftParamData* paramData) {
  if (!paramData) return;
  normalJumpNum = paramData->jumpNum;
  jumpPowerMagnification = paramData->jumpPowerMagnification;
  KaloInGameManager* run = KaloInGameManager::GetInstance();
  if (ScoreManager* score = run ? run->Score() : nullptr) {
    score->SetScoreBonusMagnification(paramData->scoreBonusMagnification);
    score->SetToyBlockBonusMagnification(paramData->getToyBlockBonusMagnification);
    score->SetEnemyKillBonusMagnification(paramData->enemyKillBonusMagnification);
  }
  if (run) {
    run->SetStageSpeed(paramData->stageSpeed, paramData->backStageSpeed);
    run->PlayerEnemyKillMode(paramData->enemyKill);
  }
  // In an enemy-kill form obstacles are triggers the character passes through and destroys.
  ObstacleController::Instance().SetTrigger(paramData->enemyKill);
}

void PlayerController::OnUpdate() {
  // The tap rule. On desktop Space and the Up arrow count as the primary press too.
  const miro::Input& input = Runtime::Current()->GetInput();
  const bool pressed = input.PointerDown() || input.KeyDown("Space") || input.KeyDown("Up");
  if (!pressed || remainedJumpCount <= 0) return;
  if (input.PointerDown() && rayLauncher.IsUiTouch()) return;
  Player* p = player.Get();
  if (!p) return;
  // With 2 jumps, the first tap finds 2 < 2 false and is a JumpStart, leaving 1; the second finds
  // 1 < 2 and is a DoubleJumpStart, leaving 0; a third is refused above.
  const AnimationType animation = remainedJumpCount < static_cast<float>(normalJumpNum)
                                      ? AnimationType::DoubleJumpStart
                                      : AnimationType::JumpStart;
  p->PlayAnimation(animation);
  p->Jump(JumpPower(), true);
  if (SoundManager* sound = SoundManager::GetInstance()) {
    sound->PlayOneShot(animation == AnimationType::JumpStart ? AudioKey::SE_Jump
                                                             : AudioKey::SE_Double_Jump);
  }
  remainedJumpCount -= 1;
  ++jumpsMade;
  if (animation == AnimationType::DoubleJumpStart) ++airJumpsMade;
  GameEvents::EmitJump(static_cast<int>(remainedJumpCount), AnimationTypeName(animation));
}

void PlayerController::OnFixedUpdate() {
  // ReturnToInitPosLittleByLittle uses the player without a check of its own and relies on this
  // one.
  if (!player) return;
  ReturnToInitPosLittleByLittle();
  // Contacts of this step come after; a trample in it makes the rest of them count for nothing.
  oneFrameActionFlag = false;
}

// Each step starts from zero horizontal speed, so pushes don't build up, and the push comes only
// while the way ahead is free.
void PlayerController::ReturnToInitPosLittleByLittle() {
  Player* p = player.Get();
  p->ResetMoveHorizontalVelocity();
  if (p->GetObject().LocalPosition().x >= playerInitXPos) return;
  const miro::Bounds b = p->PlayerBounds();
  const miro::Vec2 extents = b.Size() * 0.5f;
  // For a box 1 wide with its right edge at 0.5, the centre is 0.5 + 0.5 + 0.11 = 1.11 and the
  // radius 0.5, so the circle begins at 0.61. This cast doesn't mask out the Player layer, so the
  // 0.11 gap keeps it off the character's own box.
  const miro::Vec2 start{b.max.x + extents.x + 0.11f, b.Center().y};
  if (!rayLauncher.CircleCast(start, extents.x, {1, 0}, b.Size().x,
                              RayLauncher::MaskWithout({"Trigger"}))) {
    p->MoveRight(100);
  }
}

void PlayerController::ResetJumpCount(bool isAnimation, std::string_view on) {
  if (!moveStart) return;
  // A full count means no jump was used, as when running from one floor to the next, so the
  // current animation is left alone.
  if (isAnimation && remainedJumpCount < static_cast<float>(normalJumpNum)) {
    if (Player* p = player.Get()) p->PlayAnimation(AnimationType::JumpEnd);
  }
  remainedJumpCount = static_cast<float>(normalJumpNum);
  GameEvents::EmitLand(on);
}

// The power is used as given, without the form's factor, and jumpsLeft replaces the count instead
// of adding to it.
bool PlayerController::LaunchUp(float power, int jumpsLeft) {
  Player* p = player.Get();
  if (!p || p->IsDead()) return false;
  p->PlayAnimation(AnimationType::JumpStart);
  p->Jump(power, false);
  remainedJumpCount = static_cast<float>(jumpsLeft);
  return true;
}

void PlayerController::PlayAnimation(AnimationType type) {
  if (Player* p = player.Get()) p->PlayAnimation(type);
}

// Returns null without a recipe, but also when no view data was found for the crafted form; in
// that case the score and the craft event still go through.
const CharacterViewData* PlayerController::Craft() {
  ItemManager* items = ItemManager::GetInstance();
  const auto recipe = items ? items->UseCraftResource() : std::nullopt;
  if (!recipe) {
    miro::Log::Error("何らかのデータ不整合でクラフトできませんでした。想定していない挙動です。");
    return nullptr;
  }
  if (SoundManager* sound = SoundManager::GetInstance())
    sound->PlayOneShot(AudioKey::SE_Craft_Start);
  const PlayerViewDataContainer* container = viewDataContainer.Get();
  const CharacterViewData* viewData =
      container ? container->GetViewData(recipe->changeType) : nullptr;
  // Its first step runs now: the new form and its parameters hold before the steps below. A
  // craft made in the very frame the last one's time runs out wins: the old routine, which
  // would resume later in this frame and go back to the runner, is stopped, and its cue.
  StopRoutine(craftRoutine);
  StopRoutine(craftEndingCueRoutine);
  craftRoutine = StartRoutine(CraftRoutine(viewData));
  const float time = viewData && viewData->paramData ? viewData->paramData->time : 0;
  // With a form time of 10 and a cue of 3 the sound comes after 7. A form that lasts no longer
  // than the cue gets none.
  if (time > craftEndingCue && craftEndingCue > 0)
    craftEndingCueRoutine = StartRoutine(CraftEndingCue(time - craftEndingCue));
  if (Player* p = player.Get()) {
    const miro::Vec3 at = p->GetObject().Position();
    if (KaloParticleManager* particles = KaloParticleManager::GetInstance()) {
      particles->IgnitionParticle(ParticleType::Craft_01,
                                  {at.x + p->PlayerBounds().Size().x * 0.5f, at.y});
    }
  }
  craftNum += 1;
  if (KaloInGameManager* run = KaloInGameManager::GetInstance(); run && run->Score()) {
    // The pop shows what the total gained, which need not equal craftBonusScore.
    const int before = run->Score()->Score();
    run->Score()->AddScoreScoreItem(craftBonusScore);
    if (Player* p = player.Get())
      ScorePop::Show(run->Score()->Score() - before, p->GetObject().Position().xy());
  }
  GameEvents::EmitCraft(CharacterTypeName(recipe->changeType),
                        viewData && viewData->paramData ? viewData->paramData->time : 0);
  return viewData;
}

// What precedes the wait runs inside Craft's StartRoutine call. What follows it is the way back to
// the default form; a new craft stops the routine and so goes straight from one form to the next.
miro::Routine PlayerController::CraftRoutine(const CharacterViewData* viewData) {
  if (Player* p = player.Get()) p->ChangeView(viewData);
  UpdateParam(viewData ? viewData->paramData.Get() : nullptr);
  const float seconds = viewData && viewData->paramData ? viewData->paramData->time : 0;
  co_await miro::Wait(seconds);
  if (SoundManager* sound = SoundManager::GetInstance()) sound->PlayOneShot(AudioKey::SE_Craft_End);
  if (Player* p = player.Get()) p->ChangeView(defaultViewData.Get());
  UpdateParam(defaultViewData ? defaultViewData->paramData.Get() : nullptr);
}

miro::Routine PlayerController::CraftEndingCue(float after) {
  co_await miro::Wait(after);
  // Looked up after the wait, as the character may have died or gone in the meantime.
  const Player* p = player.Get();
  if (p && !p->IsDead()) {
    if (SoundManager* sound = SoundManager::GetInstance())
      sound->PlayOneShot(AudioKey::SE_Craft_Ending);
  }
}

// ---- what the character touches ----

void PlayerController::PlayerOnCollisionEnterCallback(const miro::Collision& collision) {
  // Set by a trample earlier in this step; OnFixedUpdate clears it before the next one.
  if (oneFrameActionFlag) return;
  oneFrameActionFlag = OnCollisionEnterUnderObject(collision);
  // A trample voids every other contact that begins in its step, also those Box2D reported
  // before it: what hurts is checked once all of the step's contacts are in.
  if (!oneFrameActionFlag && collision.object) sideHits.push_back(collision.object->GetHandle());
}

void PlayerController::checkSideHits() {
  if (sideHits.empty()) return;
  // The list is emptied before the flag is tested, so a trample discards these hits instead of
  // leaving them for the next step.
  const std::vector<miro::Handle<Object>> hits = std::exchange(sideHits, {});
  if (oneFrameActionFlag) return;
  for (const auto& h : hits) {
    if (Object* o = h.Get(); o && !o->IsDestroying()) OnCollisionEnterDamageCheck(*o);
  }
}

// True only for a trample. A landing returns false like a side contact, so its object also goes on
// to the damage check, where the layer decides.
bool PlayerController::OnCollisionEnterUnderObject(const miro::Collision& collision) {
  Player* p = player.Get();
  if (!p || !collision.object) return false;
  const miro::Bounds b = p->PlayerBounds();
  // For a box 1 wide the radius is 0.6 and the centre lies 0.6 below the feet: the circle's top
  // touches the feet, it reaches 0.1 past each side, and it sweeps 0.5 down.
  const float radius = b.Size().x * 1.2f * 0.5f;
  const miro::Vec2 start{b.Center().x, b.min.y - radius};
  const RayLauncher::Hits hits = rayLauncher.CircleCastAll(
      start, radius, {0, -1}, 0.5f, RayLauncher::MaskWithout({"Player", "Trigger"}));
  if (hits.empty()) return false;
  bool under = false;
  for (miro::Collider* c : hits) under = under || &c->GetObject() == collision.object;
  if (!under) return false;  // from the side or from above
  // Gets all the hits, not just the touched object, so enemies side by side are trampled together.
  // It comes before the floor test, so an enemy and a floor underfoot count as a trample.
  if (TryTrampling(hits)) return true;
  if (collision.object->CompareTag("Floor")) {
    // Come down from a jump or a drop, not run on from one stretch of ground to the next.
    if (collision.velocity.y <= -landSoundSpeed) {
      if (SoundManager* sound = SoundManager::GetInstance()) sound->PlayOneShot(AudioKey::SE_Land);
    }
    ResetJumpCount(true, collision.object->Name());
  }
  return false;
}

bool PlayerController::TryTrampling(const RayLauncher::Hits& colliders) {
  // An object with two colliders underfoot is listed twice; the IsDestroying check below lets it
  // be killed only once.
  std::vector<miro::Handle<Object>> trampled;
  for (miro::Collider* c : colliders) {
    if (c->GetObject().GetComponent<TramplingObject>())
      trampled.push_back(c->GetObject().GetHandle());
  }
  if (trampled.empty()) return false;
  if (Player* p = player.Get()) p->Jump(bouncePower, false);
  // Set, not added: a trample leaves exactly one jump, whatever the form or the count before.
  remainedJumpCount = 1;
  ++tramplesMade;
  GameEvents::EmitTrample(static_cast<int>(trampled.size()));
  for (const auto& h : trampled) {
    if (Object* o = h.Get(); o && !o->IsDestroying()) KillEnemy(*o);
  }
  return true;
}

void PlayerController::KillEnemy(Object& enemy) {
  if (SoundManager* sound = SoundManager::GetInstance())
    sound->PlayOneShot(AudioKey::SE_Defeat_Enemy);
  if (const DestroyScoreObject* points = enemy.GetComponent<DestroyScoreObject>()) {
    KaloInGameManager* run = KaloInGameManager::GetInstance();
    if (ScoreManager* score = run ? run->Score() : nullptr) {
      const int before = score->Score();
      score->AddScoreEnemy(points->BaseScore(), !points->IsIgnore());
      ScorePop::Show(score->Score() - before, enemy.Position().xy());
    }
    GameEvents::EmitKill(!points->IsIgnore(), enemy.Name());
  }
  if (const DefeatEffect* effect = enemy.GetComponent<DefeatEffect>()) effect->Play();
  // Last, because the points, position, name and effect above are all read from the enemy.
  Runtime::Current()->Destroy(enemy);
}

void PlayerController::OnCollisionEnterDamageCheck(Object& other) {
  const auto damage = Runtime::Current()->Settings().LayerIndex("PlayerDamage");
  // Floors and other harmless contacts get this far too; only objects on the PlayerDamage layer go
  // further, and none do if that layer isn't defined.
  if (!damage || other.Layer() != *damage) return;
  if (IsEnemyKill) {
    KillEnemy(other);
    return;
  }
  if (KaloParticleManager* particles = KaloParticleManager::GetInstance()) {
    particles->IgnitionParticle(ParticleType::Damage_00, other.Position().xy());
  }
  if (Player* p = player.Get()) p->Damage(other.Name());
  Runtime::Current()->Destroy(other);
}

void PlayerController::PlayerOnTriggerEnterCallback(miro::Collider& collider) {
  const auto item = Runtime::Current()->Settings().LayerIndex("Item");
  if (item && collider.GetObject().Layer() == *item) OnCollisionEnterItem(collider);
}

void PlayerController::OnCollisionEnterItem(miro::Collider& collider) {
  Object& object = collider.GetObject();
  if (object.IsDestroying()) return;  // already taken in this step
  ItemObject* item = object.GetComponent<ItemObject>();
  if (!item) {
    miro::Log::Error(object.Name() + "にアイテムがついていないよ");
    return;
  }
  item->ShotParticle();
  KaloInGameManager* run = KaloInGameManager::GetInstance();
  ScoreManager* score = run ? run->Score() : nullptr;
  // Read before GetItem, so that the pop shows what this item added.
  const int before = score ? score->Score() : 0;
  if (ItemManager* items = ItemManager::GetInstance()) items->GetItem(*item);
  if (score) ScorePop::Show(score->Score() - before, object.Position().xy());
  Runtime::Current()->Destroy(object);
}

// The executor ignores objects without a gimmick. No velocity is passed, so the handler gets the
// character's present one.
void PlayerController::PlayerOnCollisionExitCallback(const miro::Collision& collision) {
  if (gimmickExecutor)
    gimmickExecutor->TryExecuteGimmick(GameDefine::GimmickExecuteType::PlayerOnExit, collision);
}
