/*
 * Ends a run with a short scene played by one coroutine. EdgeBeat stops the stage, takes the
 * character out of physics, works out three positions from the view's edges, and has glide move
 * the object through them: hidden, out, gone. The fade follows, then the death event, and the game
 * over comes last. FadeOut can also be awaited by itself.
 */
#include "player/PlayerDeathBeat.h"

#include <algorithm>
#include <cmath>

#include "frame/GameEvents.h"
#include "frame/SimpleFadeManager.h"
#include "ingame/KaloInGameManager.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Ease.h"
#include "player/Player.h"
#include "player/PlayerFeedback.h"
#include "stage/StageManager.h"
#include "system/SoundManager.h"

std::string_view DeathCauseName(DeathCause cause) {
  switch (cause) {
    case DeathCause::Damage:
      return "damage";
    case DeathCause::Fall:
      return "fall";
    case DeathCause::Crush:
      return "crush";
  }
  // Reached only by a value outside the enumerators, which is reported as damage.
  return "damage";
}

void PlayerDeathBeat::Describe(miro::FieldReader& f) {
  f.Field("puff", puff);
  f.Field("fallPopHeight", fallPopHeight, 0, 10);
  f.Field("crushPopWidth", crushPopWidth, 0, 10);
  f.Field("popTime", popTime, 0, 5);
  f.Field("holdTime", holdTime, 0, 5);
  f.Field("dropTime", dropTime, 0, 5);
  f.Field("fadeTime", fadeTime, 0, 0.5);  // inside the half second a hit's death waits
}

namespace {

// Goes down through the children too, since a collider on a child object would still touch things.
void DisableColliders(miro::Object& o) {
  for (miro::Collider* c : o.GetComponents<miro::Collider>()) c->SetEnabled(false);
  for (miro::Object* child : o.Children()) DisableColliders(*child);
}

}  // namespace

// Eases x and y while z stays at the start's. Halfway through the time, the ease-in has covered a
// quarter of the way and the ease-out three quarters. With zero seconds the loop is skipped, so
// nothing is divided by zero and the object goes straight to the end.
miro::Routine PlayerDeathBeat::glide(miro::Vec3 from, miro::Vec3 to, float seconds, bool easeIn) {
  miro::Object& o = GetObject();
  for (float t = 0; t < seconds; t += miro::Time::DeltaTime()) {
    const float k = miro::Evaluate(easeIn ? miro::Ease::InQuad : miro::Ease::OutQuad, t / seconds);
    o.SetPosition({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k, from.z});
    co_await miro::NextFrame();
  }
  // The last step of the loop stops short of the full time, so the exact end is set here.
  o.SetPosition(to);
}

// Without a fade manager, or with a fade time of zero, this finishes at once and the caller
// carries on.
miro::Routine PlayerDeathBeat::FadeOut() {
  if (SimpleFadeManager* fade = SimpleFadeManager::GetInstance(); fade && fadeTime > 0)
    co_await fade->FadeIn(fadeTime);
}

miro::Routine PlayerDeathBeat::EdgeBeat(DeathCause cause) {
  miro::Runtime& rt = *miro::Runtime::Current();
  Player* player = GetObject().GetComponent<Player>();
  KaloInGameManager* run = KaloInGameManager::GetInstance();
  const miro::Camera* camera = miro::Camera::Main();
  // The positions need both the character's bounds and a view; lacking either, the run still has
  // to end, so it goes straight to the game over.
  if (!player || !camera) {
    if (run) run->GameOver();
    co_return;
  }
  // The scenery stops where the character left it, and the character is only a picture now:
  // moved by this routine, touching nothing.
  if (StageManager* stage = run ? run->Stage() : nullptr) stage->Stop();
  const miro::Bounds bounds = player->PlayerBounds();
  // Kinematic and without velocity, so that neither gravity nor leftover speed competes with the
  // positions glide sets.
  if (miro::RigidBody* body = player->Body()) {
    body->bodyType = miro::BodyType::Kinematic;
    body->SetVelocity({0, 0});
  }
  DisableColliders(GetObject());

  const miro::Vec2 screen = rt.ScreenSize();
  // The edges are read once, before the hurt feedback can shake the camera, so the path stays
  // steady.
  const miro::Vec2 centre = camera->GetObject().Position().xy();
  const miro::Vec2 half = camera->HalfExtents(screen);
  const float left = centre.x - half.x, right = centre.x + half.x;
  const float bottom = centre.y - half.y, top = centre.y + half.y;
  const miro::Vec2 size = bounds.Size();
  // From the bounds' lower left corner to the object's position.
  const miro::Vec3 at = GetObject().Position();
  const miro::Vec2 toObject{at.x - bounds.min.x, at.y - bounds.min.y};
  auto place = [&](float minX, float minY) {
    return miro::Vec3{minX + toObject.x, minY + toObject.y, at.z};
  };
  // Hidden just past the edge it left, then out past it.
  miro::Vec3 hidden, out;
  miro::Vec2 puffAt;
  if (cause == DeathCause::Crush) {
    // The inner max keeps the upper limit from dropping below the lower one, which std::clamp does
    // not allow. With a view from -5 to 5 and a height of 1, y stays within -4.7 and 3.7.
    const float y =
        std::clamp(bounds.min.y, bottom + 0.3f, std::max(bottom + 0.3f, top - size.y - 0.3f));
    hidden = place(left - size.x - 0.05f, y);
    // Puts the right side crushPopWidth inside the edge: left -9, width 1 and 1.5 give a lower
    // left x of -8.5, so the right side is at -7.5.
    out = place(left - size.x + crushPopWidth, y);
    puffAt = {left + 0.2f, y + size.y * 0.5f};
  } else {
    const float x =
        std::clamp(bounds.min.x, left + 0.3f, std::max(left + 0.3f, right - size.x - 0.3f));
    hidden = place(x, bottom - size.y - 0.05f);
    out = place(x, bottom - size.y + fallPopHeight);
    puffAt = {x + size.x * 0.5f, bottom + 0.2f};
  }
  // Then down, out of the view.
  const miro::Vec3 gone{out.x, bottom - size.y - 0.55f + toObject.y, out.z};

  if (SoundManager* sound = SoundManager::GetInstance())
    sound->PlayOneShot(cause == DeathCause::Fall ? AudioKey::SE_Fall : AudioKey::SE_Damage);
  if (cause == DeathCause::Crush) {
    if (PlayerHurtFeedback* feedback = GetObject().GetComponent<PlayerHurtFeedback>())
      feedback->Play();
  }
  // Started alongside and not awaited, so the pose plays while the character moves.
  if (PlayerAnimator* animator = player->Animator()) StartRoutine(animator->PlayDeadAnimation());
  if (puff) {
    rt.Instantiate(*puff.Get(), {puffAt.x, puffAt.y, 0}, run ? run->InGameObjectRoot() : nullptr);
  }

  co_await glide(hidden, out, popTime, false);
  co_await miro::Wait(holdTime);
  // Free fall: the time grows with the root of the distance (a crush falls from higher up).
  const float fallDrop = fallPopHeight + 0.55f;
  // A fall covers exactly fallDrop, so it takes dropTime. Four times that distance takes twice as
  // long, and the floor of 0.25 keeps a short drop from going below half of dropTime.
  const float drop = dropTime * std::sqrt(std::max(0.25f, (out.y - gone.y) / fallDrop));
  co_await glide(out, gone, drop, true);
  co_await FadeOut();
  GameEvents::EmitDeath(DeathCauseName(cause));
  // Looked up again, because many frames have passed since `run` was read.
  if (KaloInGameManager* still = KaloInGameManager::GetInstance()) still->GameOver();
}
