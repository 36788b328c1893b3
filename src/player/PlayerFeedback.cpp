#include "player/PlayerFeedback.h"

#include <algorithm>
#include <cmath>

#include "ingame/KaloParticleManager.h"
#include "platform/core/Object.h"
#include "platform/render/Camera.h"
#include "platform/render/ScreenDrawer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/runtime/Runtime.h"
#include "player/Player.h"

void PlayerTopMarker::Describe(miro::FieldReader& f) {
  f.Field("marker", marker);
  f.Field("inset", inset, -miro::bounds::kCoordinate, miro::bounds::kCoordinate);
}

void PlayerTopMarker::OnStart() {
  if (miro::Object* m = marker.Get()) m->SetActive(false);
}

void PlayerTopMarker::OnUpdate() {
  miro::Object* m = marker.Get();
  const Player* player = GetObject().GetComponent<Player>();
  const miro::Camera* camera = miro::Camera::Main();
  if (!m || !player || !camera) return;
  const float top = camera->GetObject().Position().y + camera->orthographicSize;
  const miro::Bounds b = player->PlayerBounds();
  // Shown once half the character is out of view; until it is all out, it hangs under the feet.
  const bool above = b.Center().y > top && !player->IsDead();
  if (above != shown) {
    shown = above;
    m->SetActive(above);
  }
  if (!above) return;
  // The further up, the smaller: the marker says how far as well as where.
  const float far = std::clamp((b.min.y - top) / 6.0f, 0.0f, 1.0f);
  const float scale = 1.0f - 0.35f * far;
  m->SetLocalScale({scale, scale});
  m->SetPosition({b.Center().x, std::min(top - inset, b.min.y - 0.42f), 0});
}

void PlayerHurtFeedback::Describe(miro::FieldReader& f) {
  f.Field("flashColor", flashColor);
  f.Field("flashTime", flashTime, 0, miro::bounds::kSeconds);
  f.Field("shakeTime", shakeTime, 0, miro::bounds::kSeconds);
  f.Field("shakeSize", shakeSize, 0, miro::bounds::kCoordinate);
}

void PlayerHurtFeedback::Play() {
  age = 0;
}

void PlayerHurtFeedback::OnUpdate() {
  miro::Camera* camera = miro::Camera::Main();
  if (!camera) return;
  miro::Object& eye = camera->GetObject();
  // Last frame's shake comes off before this frame's goes on.
  const miro::Vec3 p = eye.Position();
  miro::Vec3 rest{p.x - shakeOffset.x, p.y - shakeOffset.y, p.z};
  shakeOffset = {};
  if (age >= 0) {
    age += miro::Time::DeltaTime();
    if (age < shakeTime && shakeTime > 0) {
      const float fade = 1.0f - age / shakeTime;
      const float size = shakeSize * fade * fade;
      // Two quick, unrelated wobbles: the same shake every time, not a random one.
      shakeOffset = {size * std::sin(age * 97.0f), size * 0.7f * std::sin(age * 71.0f + 1.3f)};
    }
    if (age >= std::max(shakeTime, flashTime)) age = -1;
  }
  eye.SetPosition({rest.x + shakeOffset.x, rest.y + shakeOffset.y, rest.z});
}

void PlayerHurtFeedback::OnDrawScreen(miro::ScreenDrawer& drawer) {
  if (age < 0 || age >= flashTime || flashTime <= 0) return;
  miro::Color c = flashColor;
  c.a *= 1.0f - age / flashTime;
  const miro::Vec2 size = drawer.ScreenSize();
  drawer.FillRect(0, 0, size.x, size.y, c);
}

void SquashAway::Describe(miro::FieldReader& f) {
  f.Field("squash", squash, -miro::bounds::kFactor, miro::bounds::kFactor);
  f.Field("time", time, 0, miro::bounds::kSeconds);
}

void SquashAway::OnUpdate() {
  age += miro::Time::DeltaTime();
  const float t = time > 0 ? std::min(age / time, 1.0f) : 1.0f;
  // Quick to flatten, then it stays flat while it fades.
  const float squashed = 1.0f - (1.0f - t) * (1.0f - t);
  GetObject().SetLocalScale({1 + (squash.x - 1) * squashed, 1 + (squash.y - 1) * squashed});
  if (miro::SpriteRenderer* sprite = GetObject().GetComponent<miro::SpriteRenderer>()) {
    sprite->color.a = std::clamp(1.0f - std::max(0.0f, t - 0.4f) / 0.6f, 0.0f, 1.0f);
  }
  if (t >= 1) miro::Runtime::Current()->Destroy(GetObject());
}
