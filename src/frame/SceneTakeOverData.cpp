/*
 * Carries records across scene changes through one process-wide instance: setters replace a
 * record, and the pop methods hand it to the next scene.
 */
#include "frame/SceneTakeOverData.h"

#include <utility>

SceneTakeOverData& SceneTakeOverData::GetInstance() {
  static SceneTakeOverData instance;
  return instance;
}

void SceneTakeOverData::SetInGameToTakeOverData(std::shared_ptr<InGameToTakeOverData> data) {
  inGameData = std::move(data);
}

std::shared_ptr<InGameToTakeOverData> SceneTakeOverData::PopInGameToTakeOverData() {
  // The member is emptied as the record is returned, so a second call gives nullptr.
  return std::exchange(inGameData, nullptr);
}

void SceneTakeOverData::SetResultToTakeOverData(std::shared_ptr<ResultToTakeOverData> data) {
  resultData = std::move(data);
}

std::shared_ptr<ResultToTakeOverData> SceneTakeOverData::PopResultToTakeOverData() {
  inGameData = nullptr;
  return resultData;
}

void SceneTakeOverData::ResetForTests() {
  GetInstance().inGameData = nullptr;
  GetInstance().resultData = nullptr;
}
