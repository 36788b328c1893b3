#pragma once

#include <memory>

#include "frame/SceneTakeOverData.h"
#include "frame/UIScreenBase.h"
#include "platform/core/Handle.h"

namespace miro {
class Button;
class Object;
class Text;
}  // namespace miro

/// The outcome of the run that has just ended: stage, score, crafts, enemies, toy blocks and
/// stars. Plays the result music, marks a new best score of this device, opens the ranking board
/// by itself for a score above the best sent (once the values have been on the screen a moment),
/// and offers the way back to the title, the ranking board, and watching the run again. A daily
/// run goes on its day's board, which opens for the day's best on this device; a run watched
/// again opens no board.
class ResultUIScreen final : public UIScreenBase {
 public:
  /// The key of the best score sent to the ranking board, in the player's settings store.
  static constexpr const char* HighScoreKey = "HighScore";
  /// The best score a run has finished with on this device, sent or not, in the settings store:
  /// a run above it shows the "new best" mark.
  static constexpr const char* BestScoreKey = "BestScore";

  void Describe(miro::FieldReader& f) override;

  miro::Routine OnBoot() override;
  void OnInitialize() override;
  miro::Routine OnExit() override;

  /// Fills the six labels from the record, as plain digits.
  void ResultSetting(const ResultToTakeOverData& data);
  /// Whether this run beat the device's best score.
  bool IsNewBest() const { return newBest; }

 protected:
  /// Escape with nothing open over the screen: back to the title, as the title button.
  void OnUpdate() override;

 private:
  miro::Handle<miro::Button> transitionTitleButton;
  miro::Handle<miro::Button> transitionRankingButton;
  miro::Handle<miro::Button> watchReplayButton;  // plays the run back
  miro::Handle<miro::Text> titleText;            // "RESULT", or the day's heading of a daily run
  miro::Handle<miro::Text> stageNum;
  miro::Handle<miro::Text> scoreNum;
  miro::Handle<miro::Text> craftNum;
  miro::Handle<miro::Text> killEnemyNum;
  miro::Handle<miro::Text> toyBlockNum;
  miro::Handle<miro::Text> starNum;
  /// The mark shows, then (when the board is to open) the board opens over the values.
  miro::Routine reveal(bool openBoard);
  /// The board the run goes on: 0, or a daily run's day's.
  int board() const;
  /// Plays the run back, then goes to the title (at its end, or at a tap).
  miro::Routine watchReplay();

  std::shared_ptr<ResultToTakeOverData> resultData;
  miro::Handle<miro::Object> newBestMark;
  float newBestDelay = 0.5f;      // seconds before the mark comes down
  float rankingOpenDelay = 2.2f;  // seconds the values are seen before the board opens
  bool newBest = false;
  float coverFadeTime = 0.3f;  // seconds the cover left by the run's end takes to go
};
