/*
 * Launches flying hazards and warns of them. Initialize puts the trigger off the screen's right
 * edge; a killer that touches it gets its push, and the sound, the game event and the warning sign
 * follow in the same call. The started flag keeps a killer from being launched twice by the
 * trigger, and the sign removes itself after its wait.
 */
#include "enemy/Killer.h"

#include "enemy/TramplingObject.h"
#include "frame/GameEvents.h"
#include "ingame/KaloInGameManager.h"
#include "ingame/KaloParticleManager.h"
#include "platform/core/Object.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Screen.h"
#include "screens/ScreenUtility.h"
#include "system/SoundManager.h"

void Killer::Describe(miro::FieldReader& f) {
  f.Field("rigidBody", rigidBody);
  f.Field("movePower", movePower, 0, miro::bounds::kSpeed);
  f.Means("its push towards the runner every step");
  f.Field("root", root);
}

void Killer::OnCreate() {
  // The trigger tests for this same layer, so a killer on another layer would not be started by
  // it.
  if (auto layer = miro::Runtime::Current()->Settings().LayerIndex("PlayerDamage"))
    GetObject().SetLayer(*layer);
  // Added only when missing, so a template that already carries the marker does not end up with
  // two.
  if (!GetObject().GetComponent<TramplingObject>()) GetObject().AddComponent<TramplingObject>();
}

void Killer::MoveStart() {
  started = true;
  // The force is added in this one call, to the left when movePower is positive.
  if (miro::RigidBody* body = rigidBody.Get()) body->AddForce({-movePower, 0});
  if (miro::AnimationRoot* r = root.Get()) {
    if (SpriteAnimationManager* animations = SpriteAnimationManager::GetInstance())
      r->SetDrawManager(animations->View());
  }
}

void KillerTrigger::Describe(miro::FieldReader& f) {
  f.Field("warningObjectPrefab", warningObjectPrefab);
  f.Field("screenXDistance", screenXDistance, -miro::bounds::kCoordinate,
          miro::bounds::kCoordinate);
}

void KillerTrigger::Initialize() {
  if (auto layer = miro::Runtime::Current()->Settings().LayerIndex("Trigger"))
    GetObject().SetLayer(*layer);
  const miro::Camera* camera = miro::Camera::Main();
  // With no main camera, 9.6 stands in for the right edge: a screenXDistance of 2 then puts the
  // trigger at x 11.6. Height and depth are kept.
  const float right = camera ? ScreenUtility::GetScreenBottomRight(*camera).x : 9.6f;
  const miro::Vec3 p = GetObject().Position();
  GetObject().SetPosition({right + screenXDistance, p.y, p.z});
}

void KillerTrigger::OnTriggerEnter(const miro::Collision& c) {
  if (!c.object) return;
  const auto damage = miro::Runtime::Current()->Settings().LayerIndex("PlayerDamage");
  if (!damage || c.object->Layer() != *damage) return;
  // Other things on the damage layer have no Killer and are passed over, as is a killer that has
  // already started.
  if (Killer* killer = c.object->GetComponent<Killer>(); killer && !killer->Started())
    KillerMoveStart(*killer);
}

void KillerTrigger::KillerMoveStart(Killer& killer) {
  killer.MoveStart();
  if (SoundManager* sound = SoundManager::GetInstance())
    sound->PlayOneShot(AudioKey::SE_Killer_Warning);
  const float y = killer.GetObject().Position().y;
  GameEvents::EmitKiller(y);
  CreateWarningObject(y);
}

namespace {

/// The world x of the safe area's right edge: the screen's right edge less what a rounded
/// corner or a camera cut-out covers there.
float SafeRight(const miro::Camera& camera) {
  const miro::Vec2 screen = miro::Screen::Size();
  const miro::Rect safe = miro::Screen::SafeArea();
  // A screen or safe area without size gives no usable point to convert, so the plain screen edge
  // is used.
  if (screen.x <= 0 || safe.width <= 0) return ScreenUtility::GetScreenBottomRight(camera).x;
  // Only x is kept; half the screen's height just picks a point on the safe area's right edge.
  return camera.ScreenToWorld({safe.XMax(), screen.y * 0.5f}, screen).x;
}

}  // namespace

void KillerTrigger::CreateWarningObject(float posY) {
  if (!warningObjectPrefab) return;
  miro::Runtime& rt = *miro::Runtime::Current();
  KaloInGameManager* run = KaloInGameManager::GetInstance();
  miro::Object* sign =
      rt.Instantiate(*warningObjectPrefab.Get(), run ? run->InGameObjectRoot() : nullptr);
  const miro::Camera* camera = miro::Camera::Main();
  // At the edge of the part of the screen that shows: inside the safe area.
  const float right = camera ? SafeRight(*camera) : 9.6f;
  // The height is the killer's at its launch; the sign is not moved here again if the killer rises
  // or falls.
  if (sign) sign->SetPosition({right, posY, 0});
}

void KillerWarningObject::OnCreate() {
  StartRoutine(WaitKill(waitTime));
}

// The seconds come by value, so the routine keeps its own copy while it is suspended.
miro::Routine KillerWarningObject::WaitKill(float seconds) {
  co_await miro::Wait(seconds);
  miro::Runtime::Current()->Destroy(GetObject());
}
