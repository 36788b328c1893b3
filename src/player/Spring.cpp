/*
 * Throws the runner up from a pad in two steps: a contact from above only raises a flag, and the
 * next fixed update spends it on the controller's launch. Sound, event and the pad's animation
 * follow only when the launch is accepted.
 */
#include "player/Spring.h"

#include "frame/GameEvents.h"
#include "ingame/KaloInGameManager.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "player/Player.h"
#include "player/PlayerController.h"
#include "system/SoundManager.h"

void Spring::Describe(miro::FieldReader& f) {
  f.Field("pushPower", pushPower, 0, 10000);
  f.Means("the throw's push, on the scale of the runner's own jump (PlayerController.jumpPower)");
  f.Field("jumpsAfter", jumpsAfter, 0, 10);
  f.Means("jumps the runner has in the air after the throw");
  f.Field("root", root);
}

void Spring::OnCollisionEnter(const miro::Collision& c) {
  // The character's body, on top: the contact's normal points from the pad up to it.
  const miro::RigidBody* body = c.collider ? c.collider->AttachedRigidBody() : nullptr;
  const Player* player = body ? body->GetObject().GetComponent<Player>() : nullptr;
  // At 0.5 the normal leans 60 degrees from straight up; anything flatter is a touch on the side
  // and throws nobody.
  if (!player || player->IsDead() || c.normal.y < 0.5f) return;
  pushNext = true;
}

void Spring::OnFixedUpdate() {
  if (!pushNext) return;
  // Cleared before the checks below, so a refused launch is dropped, not tried again at later
  // steps.
  pushNext = false;
  KaloInGameManager* run = KaloInGameManager::GetInstance();
  PlayerController* controller = run ? run->Controller() : nullptr;
  if (!controller || !controller->LaunchUp(pushPower, jumpsAfter)) return;
  if (SoundManager* sound = SoundManager::GetInstance()) sound->PlayOneShot(AudioKey::SE_Spring);
  GameEvents::EmitGimmick("launched", GetObject().Name());
  if (miro::AnimationRoot* r = root.Get()) r->Play(r->IndexOf("Boing"), 1);
}

void Spring::OnStart() {
  miro::AnimationRoot* r = root.Get();
  if (!r) return;
  r->onPlayEnd = [](miro::AnimationRoot& played, miro::Object&) {
    played.Play(played.IndexOf("Idle"));
    return true;
  };
  r->Play(r->IndexOf("Idle"));
}
