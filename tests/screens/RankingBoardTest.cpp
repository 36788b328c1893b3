// The ranking board as the screens use it: through SubmitAndShow, typed text and taps, on the
// local board and against the real ranking server on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/ScriptedInput.h"
#include "platform/core/EventLog.h"
#include "platform/net/RankingIdentity.h"
#include "platform/store/Paths.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "screens/RankingBoard.h"
#include "support/RankingFixture.h"
#include "support/TestRuntime.h"
#include "system/SaveFile.h"

namespace {

using nlohmann::json;
using View = RankingBoard::View;

class RankingBoardTest : public testing_support::RankingFixture {};

TEST_F(RankingBoardTest, ASentScoreIsWrittenAsTheBestOnlyAfterTheBoardTookItAndNeverLowered) {
  Start();
  RankingBoard::SubmitAndShow(500, 0, RankingBoard::Mode::Default);
  Settle();
  EXPECT_EQ(Board().CurrentView(), View::Empty);
  EXPECT_TRUE((*runtime)->GetInput().TextInputWanted());  // a phone shows its keyboard
  Type("{\"frame\":1,\"text\":\"ミロ\"}\n{\"frame\":2,\"key\":\"Return\"}");
  runtime->Frames(1);
  EXPECT_FALSE(Settings().HasKey("HighScore"));  // typed, not yet sent
  Settle();
  EXPECT_EQ(Actions(), (std::vector<std::string>{"open", "send", "sent"}));
  EXPECT_EQ(Of("sent")[0]["rank"], 1);
  EXPECT_EQ(Of("sent")[0]["score"], 500);
  EXPECT_FLOAT_EQ(Settings().GetFloat("HighScore"), 500);
  EXPECT_EQ(Settings().GetString("ranking.name"), "ミロ");
  EXPECT_EQ(Board().CurrentView(), View::List);
  EXPECT_EQ(Names(), (std::vector<std::string>{"ミロ"}));
  EXPECT_FALSE((*runtime)->GetInput().TextInputWanted());
  // Saved: a fresh read of the file has it.
  EXPECT_FLOAT_EQ(miro::SettingsStore(Data() / "settings.json").GetFloat("HighScore"), 500);

  // A lower score sent later (the result screen's button) is on the board's side only.
  Click("Panel/SafeArea/Frame/CloseButton");
  RankingBoard::SubmitAndShow(300, 0, RankingBoard::Mode::Default);
  Settle();
  EXPECT_EQ(Label("Panel/SafeArea/Frame/Entry/NameField/NameText").rfind("ミロ", 0),
            0u);  // remembered
  Click("Panel/SafeArea/Frame/Entry/SendButton");
  Settle();
  EXPECT_EQ(Of("sent").size(), 2u);
  EXPECT_FLOAT_EQ(Settings().GetFloat("HighScore"), 500);

  // Closing without sending leaves it.
  Click("Panel/SafeArea/Frame/CloseButton");
  RankingBoard::SubmitAndShow(900, 0, RankingBoard::Mode::Default);
  Settle();
  Click("Panel/SafeArea/Frame/CloseButton");
  Settle();
  EXPECT_FLOAT_EQ(Settings().GetFloat("HighScore"), 500);
  EXPECT_EQ(Actions().back(), "close");
  EXPECT_FALSE(Board().IsShown());
}

TEST_F(RankingBoardTest, NamesFollowTheBoardsRuleAsTheyAreTyped) {
  Start();
  RankingBoard::SubmitAndShow(10, 0, RankingBoard::Mode::Default);
  Settle();
  miro::Button* send = Find("Panel/SafeArea/Frame/Entry/SendButton")->GetComponent<miro::Button>();
  EXPECT_FALSE(send->interactable);  // nothing typed
  Type("{\"frame\":1,\"text\":\"   \"}\n{\"frame\":2,\"key\":\"Return\"}");
  runtime->Frames(3);
  EXPECT_FALSE(send->interactable);
  EXPECT_EQ(Of("send").size(), 0u);  // only spaces: nothing sent
  Type(
      "{\"frame\":1,\"text\":\"abcdefghijklmnopqrstuvwxyz\"}\n{\"frame\":2,\"key\":\"Backspace\"}\n"
      "{\"frame\":3,\"text\":\"\\t!\"}");
  runtime->Frames(4);
  // The limit counts the name as the rule does, trimmed: the spaces first, then 16 letters
  // fit; the backspace takes one; the tab is dropped, "!" fits.
  EXPECT_EQ(Board().TypedName(), "   abcdefghijklmno!");
  EXPECT_TRUE(send->interactable);
  Click("Panel/SafeArea/Frame/Entry/SendButton");
  Settle();
  ASSERT_EQ(Of("send").size(), 1u);
  EXPECT_EQ(Of("send")[0]["name"], "abcdefghijklmno!");  // trimmed before it goes
}

TEST_F(RankingBoardTest, ViewingModeShowsTheBoardWithoutTypingAndMarksThePlayersOwnEntry) {
  Start();
  RankingBoard::SubmitAndShow(700, 0, RankingBoard::Mode::Default);
  Settle();
  Type("{\"frame\":1,\"text\":\"Kalo\"}\n{\"frame\":2,\"key\":\"Return\"}");
  Settle();
  Settle();
  Click("Panel/SafeArea/Frame/CloseButton");
  Settings().SetString("ranking.name", "Other");
  RankingBoard::SubmitAndShow(900, 0, RankingBoard::Mode::Default);
  Settle();
  Click("Panel/SafeArea/Frame/Entry/SendButton");
  Settle();
  Click("Panel/SafeArea/Frame/CloseButton");
  Settings().SetString("ranking.name", "Kalo");  // the player who sends as Kalo looks

  RankingBoard::SubmitAndShow(0, 0, RankingBoard::Mode::NoInput);
  Settle();
  EXPECT_FALSE((*runtime)->GetInput().TextInputWanted());
  EXPECT_FALSE(Find("Panel/SafeArea/Frame/Entry")->ActiveSelf());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Other", "Kalo"}));
  EXPECT_EQ(Label("Panel/SafeArea/Frame/OwnRank"), "Your rank: 2");
  EXPECT_EQ(Of("open").back()["mode"], "noInput");
  EXPECT_EQ(Of("open").back()["score"], 0);
  // Typing in viewing mode reaches nothing.
  Type("{\"frame\":1,\"text\":\"x\"}\n{\"frame\":2,\"key\":\"Return\"}");
  runtime->Frames(3);
  EXPECT_EQ(Of("send").size(), 2u);
}

TEST_F(RankingBoardTest, ADamagedLocalBoardIsReportedSetAsideAndNeverLowersTheBest) {
  std::filesystem::create_directories(Data());
  std::ofstream(Data() / "ranking.db") << "SQLite format 3 but then nothing that a board holds";
  Settings().SetFloat("HighScore", 1000);
  Settings().Save();
  miro::LogCapture logs;
  Start();
  RankingBoard::SubmitAndShow(0, 0, RankingBoard::Mode::NoInput);
  Settle();
  EXPECT_EQ(logs.Count(miro::LogLevel::Error, "damaged"), 1);
  EXPECT_EQ(Board().CurrentView(), View::Empty);  // a fresh board in its place
  EXPECT_TRUE(std::filesystem::exists(Data() / "ranking.db.damaged-1"));
  Click("Panel/SafeArea/Frame/CloseButton");
  RankingBoard::SubmitAndShow(200, 0, RankingBoard::Mode::Default);
  Settle();
  Type("{\"frame\":1,\"text\":\"Miro\"}\n{\"frame\":2,\"key\":\"Return\"}");
  Settle();
  Settle();
  ASSERT_EQ(Of("sent").size(), 1u);
  EXPECT_FLOAT_EQ(Settings().GetFloat("HighScore"), 1000);
}

}  // namespace
