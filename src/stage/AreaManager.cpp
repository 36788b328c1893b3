#include "stage/AreaManager.h"

#include <algorithm>

#include "frame/GameEvents.h"
#include "ingame/KaloInGameManager.h"
#include "ingame/KaloParticleManager.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "platform/runtime/Runtime.h"

void AreaManager::Initalize(callbackGetPrefabAreas callback, miro::TemplateRef prefabAreaStart) {
  GetPrefabArea = std::move(callback);
  countStageCreate = 1;
  countAreaCreate = 0;
  noStage = 1;
  noArea = 0;
  SpeedAreaMove = 0;
  rateSpeedAreaMove = 0;
  TypeAreaMove = StageDefine::StageMoveType::Stop;
  SecondChangeSpeed = 1;
  prefabStart = prefabAreaStart;
  PrefabAreas = GetPrefabArea ? GetPrefabArea(countStageCreate) : PrefabBatch{};
  PrefabAreas[0] = std::move(prefabAreaStart);
  CreateArea({StageDefine::SizeAreaPivod - ViewHalfWidth(), 0, 0});
}

void AreaManager::PlayNext(miro::TemplateRef area, float left) {
  AreaBehaviour* start = areaBehaviours[0].Get();
  if (!start || start->IsAlreadyAreaAdd || !area) return;
  PrefabAreas[static_cast<size_t>(countAreaCreate)] = std::move(area);
  // The next area is made where this one ends, and an area's grid starts SizeAreaPivod left of
  // its origin; the start area is then past its half and makes it in the next update.
  miro::Object& o = start->GetObject();
  const miro::Vec3 p = o.Position();
  o.SetPosition({left + StageDefine::SizeAreaPivod - start->SizeTilemap().x, p.y, p.z});
}

miro::Vec3 AreaManager::CalcCreatePos(const AreaBehaviour& area) const {
  return {area.GetObject().Position().x + area.SizeTilemap().x, 0, 0};
}

AreaBehaviour* AreaManager::instantiate(const miro::TemplateRef& prefab, miro::Vec3 createPos) {
  miro::Runtime& rt = *miro::Runtime::Current();
  miro::Object* made = nullptr;
  if (prefab && next.root && next.from == prefab.Get()) {
    made = rt.Activate(next, createPos);
  } else if (miro::Object* unused = next.root.Get()) {
    rt.Destroy(*unused);
    next = {};
  }
  if (!made && prefab) made = rt.Instantiate(*prefab.Get(), createPos, &GetObject());
  AreaBehaviour* area = made ? made->GetComponent<AreaBehaviour>() : nullptr;
  if (!area && made) rt.Destroy(*made);
  return area;
}

void AreaManager::prepareNext() {
  if (next.root) return;
  const miro::TemplateRef& prefab = PrefabAreas[static_cast<size_t>(countAreaCreate)];
  if (prefab) next = miro::Runtime::Current()->Prepare(*prefab.Get(), &GetObject());
}

bool AreaManager::CreateArea(miro::Vec3 createPos) {
  auto freeSlot =
      std::find_if(areaBehaviours.begin(), areaBehaviours.end(), [](const auto& h) { return !h; });
  const miro::TemplateRef& prefab = PrefabAreas[static_cast<size_t>(countAreaCreate)];
  if (freeSlot == areaBehaviours.end()) {
    // Every slot is taken (a very wide view): the area waits until one leaves on the left.
    if (!waitingForSlot) miro::Log::Error("エリアが5つを超えました: " + prefab.Path());
    waitingForSlot = true;
    return false;
  }
  waitingForSlot = false;
  AreaBehaviour* area = instantiate(prefab, createPos);
  if (!area) {
    // A template that makes no area: the start area stands in, so the ground goes on.
    miro::Log::Error("エリアのPrefabに AreaBehaviour がありません: " + prefab.Path());
    area = instantiate(prefabStart, createPos);
  }
  if (area) {
    area->Initalize();
    GameEvents::EmitArea("created", area->GetObject().Name(), createPos.x);
    // Effects travel with the stage: the particle root goes under the newest area.
    if (KaloParticleManager* particles = KaloParticleManager::GetInstance()) {
      if (miro::Object* root = particles->ParticleRoot()) root->SetParent(&area->GetObject());
    }
    *freeSlot = miro::Handle<AreaBehaviour>(area);
  }

  countAreaCreate += 1;
  if (countAreaCreate >= StageDefine::CountAreaCreateMax) {
    countStageCreate += 1;
    countAreaCreate = 0;
    PrefabAreas = GetPrefabArea ? GetPrefabArea(countStageCreate) : PrefabBatch{};
  }
  return area != nullptr;
}

void AreaManager::UpdateAreas() {
  const float rate =
      StageDefine::CalcRateByType(rateSpeedAreaMove, TypeAreaMove, SecondChangeSpeed);
  rateSpeedAreaMove = rate;
  bool moved = false;
  for (auto& slot : areaBehaviours) {
    if (AreaBehaviour* area = slot.Get()) {
      area->UpdatePosition(rate * SpeedAreaMove);
      moved = true;
    }
  }
  // The physics world scrolls along, so that the ground's colliders stay put in it.
  if (moved && rate * SpeedAreaMove != 0) {
    miro::PhysicsWorld::Current().MoveOrigin({-miro::Time::DeltaTime() * rate * SpeedAreaMove, 0});
  }
  bool made = false;
  for (auto& slot : areaBehaviours) {
    AreaBehaviour* area = slot.Get();
    if (!area || area->GetObject().IsDestroying()) continue;
    if (!area->IsAlreadyAreaAdd) {
      if (!area->IsAreaMoveHalf()) continue;
      // Marked only once its successor exists; until then it stays, and so does the ground.
      if (!CreateArea(CalcCreatePos(*area))) continue;
      area->IsAlreadyAreaAdd = true;
      made = true;
    }
    if (area->IsAreaMoveDelete()) {
      // The particle root never goes with an area (it moves on to each newer one).
      if (KaloParticleManager* particles = KaloParticleManager::GetInstance()) {
        miro::Object* root = particles->ParticleRoot();
        if (root && root->Parent() == &area->GetObject()) root->SetParent(nullptr);
      }
      GameEvents::EmitArea("destroyed", area->GetObject().Name(), area->GetObject().Position().x);
      miro::Runtime::Current()->Destroy(area->GetObject());
      slot.Reset();
      noArea += 1;
      if (noArea > StageDefine::CountAreaOneStage) {
        noStage += 1;
        GameEvents::EmitStage(noStage);
        if (KaloInGameManager* run = KaloInGameManager::GetInstance()) run->UpdateStageNum(noStage);
        noArea = 1;
      }
    }
  }
  if (!made) prepareNext();
}
