#pragma once

#include <cstdint>
#include <memory>

/// The result of a finished run, handed from the run to the result screen.
struct ResultToTakeOverData {
  int32_t finishStageNum = 0;
  int32_t finishScore = 0;
  int32_t craftNum = 0;
  int32_t enemyKillNum = 0;
  int32_t getTyoBlockNum = 0;
  int32_t getScoreNum = 0;
  friend bool operator==(const ResultToTakeOverData&, const ResultToTakeOverData&) = default;
};

/// Data handed into a run by the title.
struct InGameToTakeOverData {
  /// The run is a first run: it starts on the gentle first-run areas and shows the hints (while
  /// some hint has never been shown, or the player asked to see them again).
  bool firstRun = false;
  /// A replay played back (watched, or verified): it counts towards no mission.
  bool playedBack = false;
};

/// Holds what must outlive a scene change. One per process, made on first use.
class SceneTakeOverData final {
 public:
  static SceneTakeOverData& GetInstance();

  void SetInGameToTakeOverData(std::shared_ptr<InGameToTakeOverData> data);
  /// Returns the in-game record and clears it.
  std::shared_ptr<InGameToTakeOverData> PopInGameToTakeOverData();
  /// The in-game record, left in place (nullptr when none is held).
  const InGameToTakeOverData* InGameData() const { return inGameData.get(); }
  void SetResultToTakeOverData(std::shared_ptr<ResultToTakeOverData> data);
  /// Clears the in-game record and returns the result record, which stays held.
  std::shared_ptr<ResultToTakeOverData> PopResultToTakeOverData();

  /// Forgets both records, as at process start. For tests and tools.
  static void ResetForTests();

 private:
  SceneTakeOverData() = default;
  std::shared_ptr<InGameToTakeOverData> inGameData;
  std::shared_ptr<ResultToTakeOverData> resultData;
};
