#include "ingame/GameOverCollider.h"

#include "enemy/Killer.h"
#include "frame/GameEvents.h"
#include "ingame/KaloInGameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Runtime.h"
#include "player/Player.h"
#include "player/PlayerController.h"
#include "stage/StageDefine.h"

void GameOverCollider::Describe(miro::FieldReader& f) {
  f.Field("zoneCollider", zoneCollider);
}

void GameOverCollider::OnCreate() {
  if (miro::BoxCollider* zone = zoneCollider.Get()) zone->isTrigger = true;
  if (auto layer = miro::Runtime::Current()->Settings().LayerIndex("GameOverCollider"))
    GetObject().SetLayer(*layer);
}

void GameOverCollider::OnTriggerEnter(const miro::Collision& c) {
  if (isDone || !c.collider) return;
  isDone = true;
  OnTriggerEnter2DCallback(*c.collider);
  GameEvents::EmitZone(TypeName());
  // The character (its colliders are on its object or under it) shows how it left the view
  // before the run ends; anything else ends it at once.
  miro::Object* at = c.object;
  while (at && !at->GetComponent<Player>()) at = at->Parent();
  if (at) {
    at->GetComponent<Player>()->LeaveView(Cause());
  } else if (KaloInGameManager* run = KaloInGameManager::GetInstance()) {
    run->GameOver();
  }
}

float CrushingGameOverCollider::LeftEdge() {
  const miro::Camera* camera = miro::Camera::Main();
  return camera ? camera->GetObject().Position().x - ViewHalfWidth() : -9.6f;
}

void CrushingGameOverCollider::Initialize() {
  placedFor = miro::Runtime::Current()->ScreenSize();
  placedEdge = LeftEdge();
  const miro::BoxCollider* zone = Zone();
  const float width = zone ? zone->size.x * GetObject().WorldScale().x : 0;
  const miro::Vec3 p = GetObject().Position();
  GetObject().SetPosition({placedEdge - width - 0.5f, p.y, p.z});
}

void CrushingGameOverCollider::OnFixedUpdate() {
  // A window made narrower or wider moves the edge: the zone keeps its place beyond it (and the
  // offsets the character's forms gave it).
  const miro::Vec2 screen = miro::Runtime::Current()->ScreenSize();
  if (screen.x == placedFor.x && screen.y == placedFor.y) return;
  placedFor = screen;
  const float edge = LeftEdge();
  const miro::Vec3 p = GetObject().Position();
  GetObject().SetPosition({p.x + edge - placedEdge, p.y, p.z});
  placedEdge = edge;
}

void CrushingGameOverCollider::OnTriggerEnter2DCallback(miro::Collider&) {
  miro::Log::Info("挟まって死んだよ");
}

ObstacleController& ObstacleController::Instance() {
  static ObstacleController instance;
  return instance;
}

void ObstacleController::AddObstacle(ObstacleObject& obj) {
  array[static_cast<size_t>(currentNum)] = miro::Handle<ObstacleObject>(&obj);
  currentNum = currentNum + 1 >= cacheNum ? 0 : currentNum + 1;
  obj.SetColliderTrigger(isTrigger);
}

void ObstacleController::SetTrigger(bool value) {
  isTrigger = value;
  for (auto& slot : array) {
    if (ObstacleObject* o = slot.Get()) o->SetColliderTrigger(value);
  }
}

void ObstacleObject::OnCreate() {
  if (auto layer = miro::Runtime::Current()->Settings().LayerIndex("PlayerDamage"))
    GetObject().SetLayer(*layer);
  miro::Collider* c = GetObject().GetComponent<miro::Collider>();
  collider = miro::Handle<miro::Collider>(c);
  isTrigger = c && c->isTrigger;
  ObstacleController::Instance().AddObstacle(*this);
}

void ObstacleObject::SetColliderTrigger(bool value) {
  isTrigger = value;
  if (miro::Collider* c = collider.Get()) c->isTrigger = value;  // remade at the next physics step
}

void ObstacleObject::OnTriggerEnter(const miro::Collision& c) {
  if (!isTrigger || !c.object || c.object->GetComponent<KillerTrigger>()) return;
  // Only the character passing through breaks it: its colliders sit on the character's object
  // or under it. A killer or anything else that flies through leaves it be.
  const miro::Object* at = c.object;
  while (at && !at->GetComponent<Player>()) at = at->Parent();
  if (!at) return;
  PlayerController::KillEnemy(GetObject());
}
