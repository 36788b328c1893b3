#pragma once

#include <functional>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/physics/Physics.h"
#include "player/CharacterViewData.h"
#include "player/PlayerAnimator.h"
#include "player/PlayerDeathBeat.h"

/// The character's body: its rigid body, the current form's colliders and jump-particle marker,
/// and its animator. It has no rules of its own; the controller decides and calls in.
class Player final : public miro::Component {
 public:
  std::function<void(const miro::Collision&)> OnCollisionEnterCallback;
  std::function<void(const miro::Collision&)> OnCollisionExitCallback;
  std::function<void(miro::Collider&)> OnTriggerEnterCallback;

  void Describe(miro::FieldReader& f) override;

  void Initialize(const CharacterViewData* viewData, miro::AnimationDrawManager* drawManager,
                  float gravityScale);
  void ChangeView(const CharacterViewData* viewData);
  void Jump(float power, bool isParticle);
  void MoveRight(float speed);
  void ResetMoveHorizontalVelocity();
  /// The character is hit by the object named `by` (for the event log): its death plays.
  void Damage(std::string_view by = {});
  /// The character left the view: it fell below it or was pushed off its left edge. Its death
  /// beat plays (PlayerDeathBeat) and ends the run; without one the run ends at once. Nothing
  /// happens while a hit's death plays: that ends the run.
  void LeaveView(DeathCause cause);
  void PlayAnimation(CharacterViewData::AnimationType type);

  bool IsDead() const { return dead; }
  miro::Bounds PlayerBounds() const;
  miro::Vec2 Velocity() const;
  GameDefine::CharacterType CurrentViewType() const;
  miro::BoxCollider* MainCollider() const { return mainCollider2d.Get(); }
  miro::Object* JumpParticleRoot() const { return jumpParticleRoot.Get(); }
  PlayerAnimator* Animator() const { return playerAnimator.Get(); }
  miro::RigidBody* Body() const { return rigidBody.Get(); }

 protected:
  void OnCollisionEnter(const miro::Collision& c) override;
  void OnCollisionExit(const miro::Collision& c) override;
  void OnTriggerEnter(const miro::Collision& c) override;

 private:
  void CreateViewDataCollider(const CharacterViewData* viewData);
  miro::Routine PlayerDeadAnimation();

  miro::Handle<miro::RigidBody> rigidBody;
  miro::Handle<PlayerAnimator> playerAnimator;
  miro::Handle<miro::BoxCollider> mainCollider2d;
  miro::Handle<miro::Object> gimmickTrigger;
  miro::Handle<miro::Object> jumpParticleRoot;
  miro::RoutineHandle deadAnimRoutine;
  bool dead = false;
};
