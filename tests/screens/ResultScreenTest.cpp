// The result screen as the out-game scene shows it after a run: the "new best" mark for the
// device's best, and the ranking board opening by itself only after the values have been seen.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "frame/KaloUIScreenManager.h"
#include "frame/SceneTakeOverData.h"
#include "platform/ui/Canvas.h"
#include "screens/ResultUIScreen.h"
#include "support/RankingFixture.h"

namespace {

struct ResultCase {
  const char* name;
  std::optional<float> sentBest;  // "HighScore"
  std::optional<int> deviceBest;  // "BestScore"
  int score;
  bool mark;
  bool boardOpens;
  std::optional<int> deviceBestAfter;
  friend void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }
};

class ResultScreenTest : public testing_support::RankingFixture,
                         public ::testing::WithParamInterface<ResultCase> {
 protected:
  /// The out-game scene with a result waiting, as a run's end leaves it.
  void ShowResult(int score) {
    Start();
    auto record = std::make_shared<ResultToTakeOverData>();
    record->finishScore = score;
    SceneTakeOverData::GetInstance().SetResultToTakeOverData(record);
    (*runtime)->LoadScene("OutGameScene");
    runtime->Frames(1);
    ASSERT_EQ(KaloUIScreenManager::GetInstance()->CurrentUiScreen()->TypeName(), "ResultUIScreen");
  }
  miro::Object* Screen() {
    return &KaloUIScreenManager::GetInstance()->CurrentUiScreen()->GetObject();
  }
  bool MarkShown() {
    miro::Object* mark = Screen()->Find("SafeArea/Panel/NewBest");
    return mark && miro::IsShown(*mark->GetComponent<miro::RectTransform>());
  }
  bool BoardShown() { return RankingBoard::Find() && RankingBoard::Find()->IsShown(); }
};

TEST_P(ResultScreenTest, TheMarkShowsForTheDevicesBestAndTheBoardOpensAfterTheValues) {
  const ResultCase c = GetParam();
  if (c.sentBest) Settings().SetFloat("HighScore", *c.sentBest);
  if (c.deviceBest) Settings().SetInt("BestScore", *c.deviceBest);
  Settings().Save();
  ShowResult(c.score);
  // The values stand alone for two seconds (the mark comes down after half a second).
  runtime->Frames(60);
  EXPECT_EQ(MarkShown(), c.mark);
  runtime->Frames(60);
  EXPECT_FALSE(BoardShown()) << "the board covered the values at once";
  EXPECT_TRUE(Of("open").empty());
  runtime->Frames(30);
  EXPECT_EQ(BoardShown(), c.boardOpens);
  EXPECT_EQ(Of("open").size(), c.boardOpens ? 1u : 0u);
  // The device's best is kept at once, sent or not.
  miro::SettingsStore stored(Data() / "settings.json");
  EXPECT_EQ(stored.HasKey("BestScore"), c.deviceBestAfter.has_value());
  if (c.deviceBestAfter) {
    EXPECT_EQ(stored.GetInt("BestScore"), *c.deviceBestAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultScreenTest,
    ::testing::Values(ResultCase{"firstRun", std::nullopt, std::nullopt, 120, true, true, 120},
                      ResultCase{"nothingScored", std::nullopt, std::nullopt, 0, false, false,
                                 std::nullopt},
                      // Equal to the best sent: no board; still above this device's best: the mark.
                      ResultCase{"equalToTheSentBest", 120.0f, 100, 120, true, false, 120},
                      ResultCase{"onePointAboveTheSentBest", 120.0f, 200, 121, false, true, 200},
                      // Never sent: the board asks again, but a lower score is no new best.
                      ResultCase{"belowAnUnsentBest", std::nullopt, 300, 200, false, true, 300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultScreenTest, TheRankingButtonOpensTheBoardAtOnceAndItDoesNotOpenAgain) {
  ShowResult(500);
  runtime->Frames(20);
  miro::Object* button = Screen()->Find("SafeArea/RankingButton");
  ASSERT_TRUE(button);
  const miro::Rect r = button->GetComponent<miro::RectTransform>()->ScreenRect();
  Type("{\"frame\":1,\"tap\":[" + std::to_string(r.x + r.width / 2) + "," +
       std::to_string(r.y + r.height / 2) + "]}");
  runtime->Frames(3);
  EXPECT_TRUE(BoardShown());
  runtime->Frames(200);
  EXPECT_EQ(Of("open").size(), 1u);
}

}  // namespace
