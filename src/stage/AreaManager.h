#pragma once

#include <array>
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/runtime/Runtime.h"
#include "stage/AreaBehaviour.h"
#include "stage/StageDefine.h"

/// Streams the ground: keeps up to five live areas end to end, creates the next when the newest
/// has moved far enough, removes areas that have left the view on the left, fetches a batch of
/// five templates every five areas, and counts areas and stages.
class AreaManager final : public miro::Component {
 public:
  using PrefabBatch = std::array<miro::TemplateRef, StageDefine::CountAreaCreateMax>;
  using callbackGetPrefabAreas = std::function<PrefabBatch(int)>;

  float SpeedAreaMove = 0;
  StageDefine::StageMoveType TypeAreaMove = StageDefine::StageMoveType::Stop;
  float SecondChangeSpeed = 1;
  PrefabBatch PrefabAreas;

  void Initalize(callbackGetPrefabAreas callback, miro::TemplateRef prefabAreaStart);
  void UpdateAreas();
  /// For designers (--area, --watch), right after Initalize: the next area to come is `area`,
  /// and the start area moves left so that `area`'s left edge stands at world x `left`: it is in
  /// view at once, after a short run-up on the start area's ground.
  void PlayNext(miro::TemplateRef area, float left);

  int NoStage() const { return noStage; }
  int NoArea() const { return noArea; }
  /// The live areas, for tests and tools.
  const std::array<miro::Handle<AreaBehaviour>, StageDefine::CountAreaCreateMax>& Areas() const {
    return areaBehaviours;
  }

 private:
  miro::Vec3 CalcCreatePos(const AreaBehaviour& area) const;
  /// False when the area could not be made now (every slot is taken): the caller tries again.
  bool CreateArea(miro::Vec3 createPos);
  AreaBehaviour* instantiate(const miro::TemplateRef& prefab, miro::Vec3 createPos);
  /// Builds the next area's objects ahead, switched off, in a frame that makes no area.
  void prepareNext();

  std::array<miro::Handle<AreaBehaviour>, StageDefine::CountAreaCreateMax> areaBehaviours;
  callbackGetPrefabAreas GetPrefabArea;
  miro::TemplateRef prefabStart;  // stands in for a template that makes no area
  bool waitingForSlot = false;    // the refusal is told once per wait
  // The next area, built in an earlier frame and switched on when it is due (making an area in
  // one frame cost four ordinary frames).
  miro::Runtime::Prepared next;
  int countStageCreate = 0;
  int countAreaCreate = 0;
  int noStage = 1;
  int noArea = 0;
  float rateSpeedAreaMove = 0;
};
