#pragma once

#include <memory>

#include "frame/SceneTakeOverData.h"
#include "frame/SingletonComponent.h"
#include "platform/core/Fields.h"

class StageManager;
class ScoreManager;
class GameOverCollider;
class PlayerCreator;
class PlayerController;
struct CharacterViewData;

/// Owns one run: sets it up in a fixed order, plays the start sequence, raises the global time
/// scale past the authored stages and ends the run with its result record.
class KaloInGameManager final : public MIROLib::SingletonComponent<KaloInGameManager> {
 public:
  /// The physics catches up at most eight fixed steps a frame; far past this it falls behind.
  static constexpr float kMaxTimeScale = 8;

  KaloInGameManager();
  ~KaloInGameManager() override;
  miro::Object* InGameObjectRoot() const { return inGameObjectRoot.Get(); }
  StageManager* Stage() const;
  ScoreManager* Score() const { return score.get(); }

  /// Ends the run: time scale back to 1, the result record held, back to the out-game scene.
  void GameOver();
  bool IsGameOver() const { return gameOver; }
  /// Raises the global time scale one step, up to the ceiling.
  void TimeScaleAdd();
  ResultToTakeOverData GetResultData() const;
  void UpdateStageNum(int num);
  void SetStageSpeed(float speed, float backStageSpeed);
  void PlayerEnemyKillMode(bool enable);
  /// Shifts the crushing game-over collider by |old offset x| + new offset x.
  void ChangeOffsetCrushCollider(const CharacterViewData* old, const CharacterViewData* current);
  PlayerController* Controller() const;
  /// Whether the run is a first run (gentle areas and hints), as the title handed it in.
  bool IsFirstRun() const { return firstRun; }

  float TimeScaleAddValue() const { return timeScaleAddValue; }
  float TimeScaleMaxValue() const { return timeScaleMaxValue; }

  void Describe(miro::FieldReader& f) override;

 protected:
  bool DontDestroyEnable() const override { return false; }
  void Initialize() override;

 private:
  void instantiateGameOverColliders();
  void CreatePlayer();
  miro::Routine startAnimation();

  miro::Handle<StageManager> stageManager;
  miro::Handle<PlayerCreator> playerCreator;
  miro::Handle<PlayerController> playerController;
  miro::TemplateRef killerTriggerPrefab;
  miro::TemplateRef underGameOverColliderPrefabs;
  miro::Handle<GameOverCollider> underGameOverCollider;
  miro::TemplateRef crushingGameOverColliderPrefabs;
  miro::Handle<GameOverCollider> crushingGameOverCollider;
  std::unique_ptr<ScoreManager> score;
  miro::Handle<miro::Object> inGameObjectRoot;
  float timeScaleAddValue = 0.05f;
  float timeScaleMaxValue = 1.2f;
  bool gameOver = false;  // a run ends once
  bool firstRun = false;  // handed in by the title
};
