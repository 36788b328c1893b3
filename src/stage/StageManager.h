#pragma once

#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "stage/AreaManager.h"
#include "stage/StageData.h"
#include "stage/StageDefine.h"

class StageScrollBehaviour;

/// The one way the game drives the stage: builds the area streamer and the background scroller,
/// draws each stage's five area templates, moves both every frame, and reports stage changes
/// past the last authored stage.
class StageManager final : public miro::Component {
 public:
  /// Selection state of one table row while one batch is drawn.
  class AreaSelect {
   public:
    explicit AreaSelect(const StageData::AreaSelectData& data);
    int RateSelect = 0;
    int CountSelect = 0;
    const std::vector<miro::TemplateRef>& Prefabs() const { return prefabs; }
    /// Replaces Prefabs by a shuffled copy (forward Fisher–Yates).
    void RandomSortPrefab();

   private:
    std::vector<miro::TemplateRef> prefabs;
  };

  /// Raised when the stage number changes past the last authored stage.
  std::vector<std::function<void()>> timeSacleAddCallback;

  void Describe(miro::FieldReader& f) override;

  /// A first run starts on the stage settings' first-run areas, in their order.
  void Initalize(bool firstRun = false);
  void SetSpeed(float speedArea, float speedBackGround);
  void Stop();
  void StopSlowly(float second);
  void Move();
  void MoveSlowly(float second);
  int GetNoStage() const;
  int GetNoArea() const;
  const GameStageSettingData* GetGameStageSettingData() const { return gameStageSettingData.Get(); }
  void SetGameStageSettingData(miro::DataRef<GameStageSettingData> data) {
    gameStageSettingData = std::move(data);
  }
  AreaManager::PrefabBatch GetPrefabAreas(int countStageCreate);
  static bool IsStageDataSafety(const GameStageSettingData& data);

  AreaManager* Areas() const { return areaManager.Get(); }
  StageScrollBehaviour* Background() const;

 protected:
  void OnUpdate() override;

 private:
  void setMoveType(StageDefine::StageMoveType type, std::optional<float> second);
  void checkStageNoUpdate();

  miro::TemplateRef prefabAreaManager;
  miro::TemplateRef prefabStageScroll;
  miro::DataRef<GameStageSettingData> gameStageSettingData;
  miro::Handle<AreaManager> areaManager;
  miro::Handle<StageScrollBehaviour> stageScrollBehaviour;
  int noStageTemp = 0;
};
