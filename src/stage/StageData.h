#pragma once

#include <vector>

#include "platform/core/Fields.h"

/// A list of area templates. Shared by rows and stages; never written at run time.
struct AreaPrefabData {
  std::vector<miro::TemplateRef> ListAreaPrefabs;
  void Describe(miro::FieldReader& f) { f.Field("ListAreaPrefabs", ListAreaPrefabs); }
};

/// The area table of one stage.
struct StageData {
  /// One row: a list of area templates and its selection weight (0 is never drawn).
  struct AreaSelectData {
    static constexpr int kMaxRateSelect = 1000000;

    int RateSelect = 0;
    miro::DataRef<::AreaPrefabData> AreaPrefabData;
    void Describe(miro::FieldReader& f) {
      f.Field("RateSelect", RateSelect, 0, kMaxRateSelect);
      f.Field("AreaPrefabData", AreaPrefabData);
    }
  };
  std::vector<AreaSelectData> AreaSelectDatas;
  void Describe(miro::FieldReader& f) { f.Field("AreaSelectDatas", AreaSelectDatas); }
};

/// The stage settings of a run: the start area and one table per stage; stages past the last
/// entry reuse it. A first run starts on its own gentle areas instead, in their order, before
/// the first stage's table goes on. From `SpeedUpFromStage` on, each new stage speeds the game up
/// a step; 0 (the default) is the stage after the last table, so that only the repeated table
/// speeds up. A stage before the last table lets harder tables come in after the speed has
/// stopped rising.
struct GameStageSettingData {
  miro::TemplateRef AreaPrefabDataStart;
  std::vector<miro::DataRef<StageData>> StageDatas;
  std::vector<miro::TemplateRef> AreaPrefabDatasFirstRun;
  int SpeedUpFromStage = 0;
  void Describe(miro::FieldReader& f) {
    f.Field("AreaPrefabDataStart", AreaPrefabDataStart);
    f.Field("StageDatas", StageDatas);
    f.Field("AreaPrefabDatasFirstRun", AreaPrefabDatasFirstRun);
    f.Field("SpeedUpFromStage", SpeedUpFromStage, 0, 100000);
  }
  /// The first stage whose arrival speeds the game up.
  int FirstFasterStage() const {
    return SpeedUpFromStage > 0 ? SpeedUpFromStage : static_cast<int>(StageDatas.size()) + 1;
  }
};
