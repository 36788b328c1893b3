#include "stage/AreaManager.h"

#include "frame/GameEvents.h"
#include "ingame/KaloInGameManager.h"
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
  PrefabAreas = GetPrefabArea ? GetPrefabArea(countStageCreate) : PrefabBatch{};
  PrefabAreas[0] = std::move(prefabAreaStart);
  CreateArea({StageDefine::SizeAreaPivod - ViewHalfWidth(), 0, 0});
}

miro::Vec3 AreaManager::CalcCreatePos(const AreaBehaviour& area) const {
  return {area.GetObject().Position().x + area.SizeTilemap().x, 0, 0};
}

void AreaManager::CreateArea(miro::Vec3 createPos) {
  miro::Runtime& rt = *miro::Runtime::Current();
  const miro::TemplateRef& prefab = PrefabAreas[static_cast<size_t>(countAreaCreate)];
  miro::Object* made = prefab ? rt.Instantiate(*prefab.Get(), createPos, &GetObject()) : nullptr;
  AreaBehaviour* area = made ? made->GetComponent<AreaBehaviour>() : nullptr;
  if (!area) {
    miro::Log::Error("エリアのPrefabに AreaBehaviour がありません: " + prefab.Path());
    if (made) rt.Destroy(*made);
  } else {
    area->Initalize();
    GameEvents::EmitArea("created", made->Name(), createPos.x);
  }
  // Effects travel with the stage under the newest area once the particle manager lands.

  countAreaCreate += 1;
  if (countAreaCreate >= StageDefine::CountAreaCreateMax) {
    countStageCreate += 1;
    countAreaCreate = 0;
    PrefabAreas = GetPrefabArea ? GetPrefabArea(countStageCreate) : PrefabBatch{};
  }
  if (!area) return;
  for (auto& slot : areaBehaviours) {
    if (!slot) {
      slot = miro::Handle<AreaBehaviour>(area);
      return;
    }
  }
  // The authored areas are wide enough that five slots always do; an area past them would
  // never be moved, so it goes at once.
  miro::Log::Error("エリアが5つを超えました: " + made->Name());
  rt.Destroy(*made);
}

void AreaManager::UpdateAreas() {
  const float rate = StageDefine::CalcRateByType(rateSpeedAreaMove, TypeAreaMove, SecondChangeSpeed);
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
  for (auto& slot : areaBehaviours) {
    AreaBehaviour* area = slot.Get();
    if (!area || area->GetObject().IsDestroying()) continue;
    if (!area->IsAlreadyAreaAdd) {
      if (!area->IsAreaMoveHalf()) continue;
      area->IsAlreadyAreaAdd = true;
      CreateArea(CalcCreatePos(*area));
    }
    if (area->IsAreaMoveDelete()) {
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
}
