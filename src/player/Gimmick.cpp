#include "player/Gimmick.h"

#include "frame/GameEvents.h"
#include "platform/core/Fields.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "player/Player.h"

using Type = GameDefine::GimmickExecuteType;

void GimmickObject::Describe(miro::FieldReader& f) {
  f.Field("collider", collider);
}

void GimmickObject::ExecuteGimmick(Type type, const TakeOverData& data) {
  const auto& handlers = gimmickDic();
  auto it = handlers.find(type);
  if (it != handlers.end() && it->second) it->second(*this, data);
}

void GimmickObject::Destroy() {
  if (GetObject().IsDestroying()) return;
  if (miro::BoxCollider* c = collider.Get()) c->SetEnabled(false);
  GameEvents::EmitGimmick("destroyed", GetObject().Name());
  miro::Runtime::Current()->Destroy(GetObject());
}

void FallDownBlock::PlayerHitAboveGimmick(GimmickObject& gimmick, const TakeOverData& data) {
  if (data.playerVelocityY <= defaultLandingVelocity) gimmick.Destroy();
}

void FallDownBlock::PlayerOnExitGimmick(GimmickObject& gimmick, const TakeOverData&) {
  gimmick.Destroy();
}

const std::map<Type, GimmickObject::Handler>& FallDownBlock::gimmickDic() const {
  static const std::map<Type, Handler> handlers = {{Type::PlayerHitAbove, &PlayerHitAboveGimmick},
                                                   {Type::PlayerOnExit, &PlayerOnExitGimmick}};
  return handlers;
}

GimmickExecutor::GimmickExecutor(Player* p) : player(p) {}

void GimmickExecutor::ExecuteGimmick(Type type, GimmickObject* gimmick,
                                     std::optional<float> velocityY) const {
  if (!gimmick) return;
  const Player* p = player.Get();
  gimmick->ExecuteGimmick(type, {velocityY ? *velocityY : (p ? p->Velocity().y : 0.0f)});
}

void GimmickExecutor::TryExecuteGimmick(Type type, miro::Collider& collider,
                                        std::optional<float> velocityY) const {
  ExecuteGimmick(type, collider.GetObject().GetComponent<GimmickObject>(), velocityY);
}

void GimmickExecutor::TryExecuteGimmick(Type type, const miro::Collision& collision) const {
  if (collision.object) ExecuteGimmick(type, collision.object->GetComponent<GimmickObject>());
}

void GimmickTrigger::Describe(miro::FieldReader& f) {
  f.Field("detectionCollider", detectionCollider);
}

void GimmickTrigger::Initialize(Player* p) {
  gimmickExecutor.emplace(p);
}

void GimmickTrigger::OnTriggerEnter(const miro::Collision& c) {
  const miro::BoxCollider* detection = detectionCollider.Get();
  if (!detection || !gimmickExecutor) return;
  const miro::Bounds b = detection->GetBounds();
  const RayLauncher::Hits hits = rayLauncher.CircleCastAll(
      b.Center(), b.Size().x * 0.5f, {0, -1}, 2, RayLauncher::MaskWithout({"Player", "Trigger"}));
  // The list is the trigger's own, kept from landing to landing (a landing inside a handler
  // gets a new one).
  std::vector<miro::Handle<miro::Component>> found = std::move(landedOn);
  found.clear();
  for (miro::Collider* c : hits) found.emplace_back(c);
  // The events arrive after the step: a landing has already stopped the character by now, so
  // the landing speed is the one the trigger's body had when the contact began.
  const float landingVelocity = c.velocity.y;
  // A handler may remove a gimmick; each collider is looked up again before its turn.
  for (const auto& h : found) {
    if (auto* hit = static_cast<miro::Collider*>(h.Get())) {
      gimmickExecutor->TryExecuteGimmick(Type::PlayerHitAbove, *hit, landingVelocity);
    }
  }
  landedOn = std::move(found);
}
