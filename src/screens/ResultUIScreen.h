#pragma once

#include <memory>

#include "frame/SceneTakeOverData.h"
#include "frame/UIScreenBase.h"
#include "platform/core/Handle.h"

namespace miro {
class Button;
class Text;
}  // namespace miro

/// The outcome of the run that has just ended: stage, score, crafts, enemies, toy blocks and
/// stars. Plays the result music, opens the ranking board by itself for a new best, and offers
/// the way back to the title and the ranking board.
class ResultUIScreen final : public UIScreenBase {
 public:
  /// The key of the best score sent to the ranking board, in the player's settings store.
  static constexpr const char* HighScoreKey = "HighScore";

  void Describe(miro::FieldReader& f) override;

  miro::Routine OnBoot() override;
  void OnInitialize() override;
  miro::Routine OnExit() override;

  /// Fills the six labels from the record, as plain digits.
  void ResultSetting(const ResultToTakeOverData& data);

 private:
  miro::Handle<miro::Button> transitionTitleButton;
  miro::Handle<miro::Button> transitionRankingButton;
  miro::Handle<miro::Text> stageNum;
  miro::Handle<miro::Text> scoreNum;
  miro::Handle<miro::Text> craftNum;
  miro::Handle<miro::Text> killEnemyNum;
  miro::Handle<miro::Text> toyBlockNum;
  miro::Handle<miro::Text> starNum;
  std::shared_ptr<ResultToTakeOverData> resultData;
  float coverFadeTime = 0.3f;  // seconds the cover left by the run's end takes to go
};
