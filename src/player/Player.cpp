/*
 * Carries out on the character's body what the controller decides: changing form, jumping, being
 * pushed and dying. A form change replaces the collider, gimmick trigger and particle marker
 * first, then hands the view data to the animator. Physics contacts arrive on this object and go
 * straight out through the callbacks the controller sets. A hit and leaving the view share the
 * dead flag, so only the first of them runs its ending; after it, jumps, form changes and
 * animation requests are ignored.
 */
#include "player/Player.h"

#include "frame/GameEvents.h"
#include "ingame/KaloInGameManager.h"
#include "ingame/KaloParticleManager.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "player/Gimmick.h"
#include "player/PlayerFeedback.h"
#include "stage/StageManager.h"
#include "system/SoundManager.h"

using miro::Object;
using miro::Runtime;

void Player::Describe(miro::FieldReader& f) {
  f.Field("rigidBody", rigidBody);
  f.Field("playerAnimator", playerAnimator);
}

void Player::Initialize(const CharacterViewData* viewData, miro::AnimationDrawManager* drawManager,
                        float gravityScale) {
  Runtime& rt = *Runtime::Current();
  if (auto layer = rt.Settings().LayerIndex("Player")) GetObject().SetLayer(*layer);
  if (miro::RigidBody* body = rigidBody.Get()) body->gravityScale = gravityScale;
  CreateViewDataCollider(viewData);
  if (PlayerAnimator* animator = playerAnimator.Get()) animator->Initialize(drawManager, viewData);
}

// Each of the three handles is cleared before its new child is made, so null view data or an unset
// prefab leaves it empty instead of pointing at the last form's object.
void Player::CreateViewDataCollider(const CharacterViewData* viewData) {
  Runtime& rt = *Runtime::Current();
  if (miro::BoxCollider* old = mainCollider2d.Get()) rt.Destroy(old->GetObject());
  mainCollider2d.Reset();
  if (viewData && viewData->mainColliderPrefab) {
    Object* made = rt.Instantiate(*viewData->mainColliderPrefab.Get(), &GetObject());
    mainCollider2d = miro::Handle<miro::BoxCollider>(
        made ? made->GetComponentInChildren<miro::BoxCollider>() : nullptr);
  }
  if (Object* old = gimmickTrigger.Get()) rt.Destroy(*old);
  gimmickTrigger.Reset();
  if (viewData && viewData->triggerColliderPrefab) {
    if (Object* made = rt.Instantiate(*viewData->triggerColliderPrefab.Get(), &GetObject())) {
      gimmickTrigger = made->GetHandle();
      // Until it has been given the character, the trigger ignores every contact.
      if (auto* trigger = made->GetComponentInChildren<GimmickTrigger>()) trigger->Initialize(this);
    }
  }
  if (Object* old = jumpParticleRoot.Get()) rt.Destroy(*old);
  jumpParticleRoot.Reset();
  if (viewData && viewData->jumpParticleRootPrefab) {
    if (Object* made = rt.Instantiate(*viewData->jumpParticleRootPrefab.Get(), &GetObject())) {
      jumpParticleRoot = made->GetHandle();
    }
  }
}

void Player::ChangeView(const CharacterViewData* viewData) {
  if (dead || !viewData) return;
  CreateViewDataCollider(viewData);
  PlayerAnimator* animator = playerAnimator.Get();
  if (!animator) return;
  // A repeating animation (the run) restarts in the new form; a one-shot finishes first and its
  // follow-up comes from the new form.
  const auto* playing = animator->CurrentAnimationData();
  // None makes UpdateView start nothing. The old one-shot row then stays current until it ends,
  // and its follow-up kind is looked up in the new view data.
  const auto next = playing && playing->nextAnimation == CharacterViewData::AnimationType::None
                        ? playing->type
                        : CharacterViewData::AnimationType::None;
  animator->UpdateView(viewData, next);
  GameEvents::EmitForm(CharacterTypeName(viewData->type));
}

void Player::Jump(float power, bool isParticle) {
  if (dead) return;
  miro::RigidBody* body = rigidBody.Get();
  if (!body) return;
  // Clearing the vertical speed first gives the same jump from any state: whether falling at -8 or
  // climbing at 3, the force acts on a speed of 0.
  body->SetVelocity({body->Velocity().x, 0});
  body->AddForce({0, power});
  if (Object* marker = jumpParticleRoot.Get(); isParticle && marker) {
    if (KaloParticleManager* particles = KaloParticleManager::GetInstance()) {
      particles->IgnitionParticle(ParticleType::Jump_00, marker->Position().xy());
    }
  }
}

void Player::MoveRight(float speed) {
  if (miro::RigidBody* body = rigidBody.Get()) body->AddForce({speed, 0});
}

void Player::ResetMoveHorizontalVelocity() {
  if (miro::RigidBody* body = rigidBody.Get()) body->SetVelocity({0, body->Velocity().y});
}

void Player::Damage(std::string_view by) {
  // A second hit while the death plays changes nothing.
  if (dead) return;
  if (SoundManager* sound = SoundManager::GetInstance()) sound->PlayOneShot(AudioKey::SE_Damage);
  if (KaloInGameManager* run = KaloInGameManager::GetInstance()) {
    if (StageManager* stage = run->Stage()) stage->Stop();
  }
  GameEvents::EmitDamage(by);
  if (PlayerHurtFeedback* feedback = GetObject().GetComponent<PlayerHurtFeedback>())
    feedback->Play();
  // Set before the routine starts, since its first step runs at once. The death animation still
  // plays because the routine asks the animator directly; PlayAnimation here refuses once this is
  // set.
  dead = true;
  deadAnimRoutine = StartRoutine(PlayerDeadAnimation());
}

miro::Routine Player::PlayerDeadAnimation() {
  if (PlayerAnimator* animator = playerAnimator.Get()) co_await animator->PlayDeadAnimation();
  // Half a second, the last of it the view fading to the result.
  PlayerDeathBeat* beat = GetObject().GetComponent<PlayerDeathBeat>();
  const float fade = beat ? beat->FadeTime() : 0;
  // With a fade time of 0.2 this waits 0.3; without a beat component it waits the full 0.5. A pack
  // without a death animation gets here at once, so the run still ends.
  co_await miro::Wait(0.5 - fade);
  if (beat) co_await beat->FadeOut();
  GameEvents::EmitDeath(DeathCauseName(DeathCause::Damage));
  if (KaloInGameManager* run = KaloInGameManager::GetInstance()) run->GameOver();
}

void Player::LeaveView(DeathCause cause) {
  if (dead) return;
  dead = true;
  if (PlayerDeathBeat* beat = GetObject().GetComponent<PlayerDeathBeat>()) {
    // This branch returns before the death event and GameOver below, so ending the run is up to
    // the beat.
    deadAnimRoutine = beat->StartRoutine(beat->EdgeBeat(cause));
    return;
  }
  GameEvents::EmitDeath(DeathCauseName(cause));
  if (KaloInGameManager* run = KaloInGameManager::GetInstance()) run->GameOver();
}

void Player::PlayAnimation(CharacterViewData::AnimationType type) {
  if (dead) return;
  if (PlayerAnimator* animator = playerAnimator.Get()) animator->PlayAnimation(type);
}

// With no collider the box shrinks to a point at the object's position, so a cast sized from it
// has a radius of 0.
miro::Bounds Player::PlayerBounds() const {
  if (const miro::BoxCollider* c = mainCollider2d.Get()) return c->GetBounds();
  const miro::Vec2 p = GetObject().Position().xy();
  return {p, p};
}

miro::Vec2 Player::Velocity() const {
  const miro::RigidBody* body = rigidBody.Get();
  return body ? body->Velocity() : miro::Vec2{};
}

GameDefine::CharacterType Player::CurrentViewType() const {
  const PlayerAnimator* animator = playerAnimator.Get();
  const CharacterViewData* data = animator ? animator->CurrentViewData() : nullptr;
  return data ? data->type : GameDefine::CharacterType::MiroRun;
}

// The form's colliders are children of this object, which holds the rigid body, so their
// contact events all come here.
void Player::OnCollisionEnter(const miro::Collision& c) {
  if (OnCollisionEnterCallback) OnCollisionEnterCallback(c);
}
void Player::OnCollisionExit(const miro::Collision& c) {
  if (OnCollisionExitCallback) OnCollisionExitCallback(c);
}
// Unlike the collision callbacks, this one hands on the collider itself, so a contact without one
// is dropped.
void Player::OnTriggerEnter(const miro::Collision& c) {
  if (OnTriggerEnterCallback && c.collider) OnTriggerEnterCallback(*c.collider);
}
