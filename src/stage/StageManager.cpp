/*
 * Builds the area streamer and the background scroller from their templates, then drives both.
 * Initalize must come first: it makes the areas, and the stage number that everything else here
 * follows is read from them. Each frame OnUpdate moves the areas, passes the resulting stage
 * number to the background, and compares it with the one remembered in noStageTemp to raise the
 * callbacks. In the other direction, the areas call back into GetPrefabAreas for a stage's batch
 * of templates. Speed and move type are written to both parts together, and a part that was not
 * made is skipped.
 */
#include "stage/StageManager.h"

#include <numeric>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "stage/StageScrollBehaviour.h"

using StageMoveType = StageDefine::StageMoveType;

// The list is copied, so shuffling it leaves the authored table as it was. A row without prefab
// data keeps an empty list, which GetPrefabAreas treats as used up when it is first picked.
StageManager::AreaSelect::AreaSelect(const StageData::AreaSelectData& data)
    : RateSelect(data.RateSelect) {
  if (data.AreaPrefabData) prefabs = data.AreaPrefabData->ListAreaPrefabs;
}

void StageManager::AreaSelect::RandomSortPrefab() {
  std::vector<miro::TemplateRef> copy = prefabs;
  const int n = static_cast<int>(copy.size());
  miro::Random& random = miro::Runtime::Current()->GetRandom();
  // Position i swaps with a place from i to n - 1, itself included, so an entry may stay where it
  // is; places before i are settled and not touched again.
  for (int i = 0; i < n; ++i)
    std::swap(copy[static_cast<size_t>(i)], copy[static_cast<size_t>(random.Range(i, n))]);
  prefabs = std::move(copy);
}

StageScrollBehaviour* StageManager::Background() const {
  return stageScrollBehaviour.Get();
}

void StageManager::Describe(miro::FieldReader& f) {
  f.Field("prefabAreaManager", prefabAreaManager);
  f.Field("prefabStageScroll", prefabStageScroll);
  f.Field("gameStageSettingData", gameStageSettingData);
}

void StageManager::Initalize(bool firstRun) {
  miro::Runtime& rt = *miro::Runtime::Current();
  // A first run's gentle areas take the first places of the first stage's batch.
  std::vector<miro::TemplateRef> first;
  if (firstRun && gameStageSettingData) first = gameStageSettingData->AreaPrefabDatasFirstRun;
  constexpr size_t batch = StageDefine::CountAreaCreateMax;
  if (first.size() > batch) {
    miro::Log::Error("初回のエリアが多すぎます: 先頭の " + std::to_string(batch) + " 個を使います");
    // The cut keeps the index into the batch below CountAreaCreateMax in the callback further
    // down.
    first.resize(batch);
  }
  if (!prefabAreaManager) {
    miro::Log::Error("「prefabAreaManager」がアタッチされていません");
  } else if (miro::Object* made = rt.Instantiate(*prefabAreaManager.Get())) {
    areaManager = miro::Handle<AreaManager>(made->GetComponent<AreaManager>());
    if (AreaManager* areas = areaManager.Get()) {
      miro::TemplateRef start =
          gameStageSettingData ? gameStageSettingData->AreaPrefabDataStart : miro::TemplateRef();
      if (!first.empty()) start = first.front();
      // The callback holds its own copy of the first-run list but a bare pointer to this manager,
      // so the manager must be alive whenever a batch is asked for. Filling starts at 1 because
      // the list's first entry is already handed over as the start template; later stages keep
      // their drawn batch.
      areas->Initalize(
          [this, first](int stage) {
            AreaManager::PrefabBatch batch = GetPrefabAreas(stage);
            for (size_t i = 1; stage == 1 && i < first.size(); ++i) batch[i] = first[i];
            return batch;
          },
          start);
    }
  }
  // Read once the areas exist, so that the first update does not take the starting stage for a
  // change.
  noStageTemp = GetNoStage();
  if (!prefabStageScroll) {
    miro::Log::Error("「prefabStageScroll」がアタッチされていません");
  } else if (miro::Object* made = rt.Instantiate(*prefabStageScroll.Get())) {
    stageScrollBehaviour =
        miro::Handle<StageScrollBehaviour>(made->GetComponent<StageScrollBehaviour>());
    if (StageScrollBehaviour* back = stageScrollBehaviour.Get()) back->Initalize(GetNoStage());
  }
  if (!gameStageSettingData) miro::Log::Error("「gameStageSettingData」がアタッチされていません");
}

void StageManager::OnUpdate() {
  // The areas go first: the background and the stage check below then see the stage number this
  // frame's movement has led to.
  if (AreaManager* areas = areaManager.Get()) areas->UpdateAreas();
  if (StageScrollBehaviour* back = stageScrollBehaviour.Get())
    back->UpdateBackgrounds(GetNoStage());
  checkStageNoUpdate();
}

// With a first faster stage of 4, going from 2 to 3 is silent, while 3 to 4 and 4 to 5 each raise
// the callbacks once. Without settings every change counts. A callback must not add to or remove
// from the list, which is being walked.
void StageManager::checkStageNoUpdate() {
  const int now = GetNoStage();
  const int faster = gameStageSettingData ? gameStageSettingData->FirstFasterStage() : 1;
  if (now != noStageTemp && now >= faster) {
    for (auto& callback : timeSacleAddCallback) {
      if (callback) callback();
    }
  }
  noStageTemp = now;
}

// Both speeds are checked before either is written, so (5, 0) stops the stage and leaves both old
// speeds in place. Valid speeds do not start a stopped stage; that takes Move or MoveSlowly.
void StageManager::SetSpeed(float speedArea, float speedBackGround) {
  if (speedArea <= 0 || speedBackGround <= 0) {
    miro::Log::Warning("ステージの停止は、Stop関数を使用してください");
    miro::Log::Warning("【注意】移動速度の変更は行われませんでした");
    Stop();
    return;
  }
  if (AreaManager* areas = areaManager.Get()) areas->SpeedAreaMove = speedArea;
  if (StageScrollBehaviour* back = stageScrollBehaviour.Get())
    back->SpeedBackgroundMove = speedBackGround;
}

// No second leaves the ramp length as it was; Stop and Move jump straight to their rate and do not
// use it.
void StageManager::setMoveType(StageMoveType type, std::optional<float> second) {
  if (AreaManager* areas = areaManager.Get()) {
    areas->TypeAreaMove = type;
    if (second) areas->SecondChangeSpeed = *second;
  }
  if (StageScrollBehaviour* back = stageScrollBehaviour.Get()) {
    back->TypeBackgroundMove = type;
    if (second) back->SecondChangeSpeed = *second;
  }
}

void StageManager::Stop() {
  setMoveType(StageMoveType::Stop, std::nullopt);
}
void StageManager::StopSlowly(float second) {
  setMoveType(StageMoveType::StopSlowly, second);
}
void StageManager::Move() {
  setMoveType(StageMoveType::Move, std::nullopt);
}
void StageManager::MoveSlowly(float second) {
  setMoveType(StageMoveType::MoveSlowly, second);
}

int StageManager::GetNoStage() const {
  const AreaManager* areas = areaManager.Get();
  return areas ? areas->NoStage() : 1;
}

int StageManager::GetNoArea() const {
  const AreaManager* areas = areaManager.Get();
  return areas ? areas->NoArea() : 0;
}

AreaManager::PrefabBatch StageManager::GetPrefabAreas(int countStageCreate) {
  AreaManager::PrefabBatch result;
  const GameStageSettingData* settings = gameStageSettingData.Get();
  if (settings && !settings->StageDatas.empty()) {
    // Stage numbers count from 1, and stages past the last repeat it: with 3 authored stages,
    // number 7 gives index 6, held at 2. Zero or less reads the first.
    size_t index = static_cast<size_t>(std::max(0, countStageCreate - 1));
    if (index >= settings->StageDatas.size()) index = settings->StageDatas.size() - 1;
    const StageData* stage = settings->StageDatas[index].Get();
    std::vector<AreaSelect> rows;
    if (stage) {
      for (const auto& row : stage->AreaSelectDatas) {
        rows.emplace_back(row);
        rows.back().RandomSortPrefab();
      }
    }
    std::vector<int> weights;
    for (const AreaSelect& row : rows) weights.push_back(row.RateSelect);
    // Each pass either fills a slot or takes a row out of the draw, so the loop ends. With weights
    // 3 and 1, draws 1 to 3 pick the first row and draw 4 the second.
    for (size_t i = 0; i < result.size() && !rows.empty();) {
      const auto k = static_cast<size_t>(StageDefine::GetRandomIndex(weights));
      AreaSelect& row = rows[k];
      // CountSelect is the next unused place in the shuffled list, so no list entry is taken twice
      // within a batch. The rows are built anew on each call, so the next batch starts from full
      // lists.
      if (row.CountSelect < static_cast<int>(row.Prefabs().size())) {
        result[i++] = row.Prefabs()[static_cast<size_t>(row.CountSelect)];
        row.CountSelect += 1;
        continue;
      }
      weights[k] = 0;  // the row is used up
      if (std::accumulate(weights.begin(), weights.end(), int64_t{0}) < 1) break;
    }
  } else {
    miro::Log::Error("「gameStageSettingData」にステージがありません");
  }
  // Slots left empty by a short, missing or empty stage get the start area; without settings they
  // stay empty.
  for (auto& slot : result) {
    if (!slot && settings) slot = settings->AreaPrefabDataStart;
  }
  return result;
}

bool StageManager::IsStageDataSafety(const GameStageSettingData& data) {
  bool result = true;
  for (size_t i = 0; i < data.StageDatas.size(); ++i) {
    size_t total = 0;
    if (const StageData* stage = data.StageDatas[i].Get()) {
      for (const auto& row : stage->AreaSelectDatas) {
        if (row.AreaPrefabData) total += row.AreaPrefabData->ListAreaPrefabs.size();
      }
    }
    // A batch has five slots and takes each list entry once, so four or fewer cannot fill it. A
    // missing stage counts as 0, and checking goes on after a failure so that each short stage is
    // logged.
    if (total <= 4) {
      miro::Log::Error("ステージ " + std::to_string(i + 1) +
                       " に登録されているPrefabの数が足りません");
      result = false;
    }
  }
  return result;
}
