// The out-game screens by keys and by taps that must do nothing: Escape over the board and on the
// title, the title's buttons once a run is starting, a server address that cannot be one.
#include "scenario/ScreensFixture.h"

namespace {

using nlohmann::json;
using screens_test::Middle;
using screens_test::Named;
using screens_test::ScreensTest;

// The script grows from pass to pass: one pass finds a frame or a button's place, and the next
// replays the same input with more added. This relies on the same input giving the same frames, so
// new input has to come after the frames already measured.
TEST_F(ScreensTest, EscapeClosesTheBoardOverTheResultAndThenGoesBackToTheTitle) {
  testing_support::TempAssets game;
  testing_support::WriteTestStages(
      game, testing_support::FlatArea("Start", {{"Item/Star", 10}, {"Item/Star", 14}}),
      {{testing_support::Abyss()}});
  const std::string run = "--assets " + game.Root().string();
  const std::string root = "KaloUIScreenManager/screenRoot/";
  std::map<uint64_t, json> dumps{{20, {}}};
  // Frames are counted from zero, so a dump of frame 20 needs a pass of 21.
  Play(21, &dumps, run);
  Tap(dumps[20], root + "TitleUIScreen/SafeArea/TapToStart", 40);
  auto events = Play(3000, nullptr, run);
  const uint64_t shown = FirstFrame(events, "screen", "name", "ResultUIScreen");
  // FirstFrame gives 0 when there is no such event, so this stops the test if the run never
  // reached its result.
  ASSERT_GT(shown, 0u);
  ASSERT_EQ(Ranking(events, "open").size(), 1u) << "a first best opens the board";
  const uint64_t opened = Ranking(events, "open")[0]["frame"];

  // A name typed, then Escape: the board closes as its close button does, and nothing else.
  dumps = {{shown + 10, {}}};
  Play(shown + 11, &dumps, run);
  const json result = dumps[shown + 10];
  Add({{"frame", opened + 40}, {"text", "ミロ"}});
  Add({{"frame", opened + 60}, {"key", "Escape"}});
  // The board again from the result's own button: the score can still be sent.
  Tap(result, root + "ResultUIScreen/SafeArea/RankingButton", opened + 80);
  Add({{"frame", opened + 100}, {"key", "Escape"}});
  // With nothing open, Escape is the title button.
  Add({{"frame", opened + 130}, {"key", "Escape"}});
  events = Play(opened + 400, nullptr, run);
  const auto closes = Ranking(events, "close");
  ASSERT_EQ(closes.size(), 2u);
  EXPECT_EQ(closes[0]["frame"], opened + 60);
  EXPECT_EQ(closes[1]["frame"], opened + 100);
  const auto opens = Ranking(events, "open");
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[1]["mode"], "default");
  // Mode and score match the first opening, so the board came back ready to take a name and not
  // just for viewing.
  EXPECT_EQ(opens[1]["score"], opens[0]["score"]);
  std::vector<std::string> clicks;
  for (const json& e : OfType(events, "ui")) {
    const std::string path = e["button"];
    // The entry is the frame and the last part of the path: a path ending in /StartTapArea,
    // clicked in frame 41, becomes "41 StartTapArea".
    clicks.push_back(std::to_string(e["frame"].get<uint64_t>()) + " " +
                     path.substr(path.rfind('/') + 1));
  }
  const auto at = [](uint64_t frame, const char* what) {
    return std::to_string(frame) + " " + what;
  };
  // A Tap clicks one frame after the frame it is given (40 gives 41, opened + 80 gives opened +
  // 81), while Escape clicks in its own frame and is logged as the button it stands for.
  EXPECT_EQ(clicks, (std::vector<std::string>{
                        at(41, "StartTapArea"), at(opened + 60, "CloseButton"),
                        at(opened + 81, "RankingButton"), at(opened + 100, "CloseButton"),
                        at(opened + 130, "TitleButton")}));
  // The search starts at the result screen; from frame 0 it would find the title shown at boot.
  EXPECT_EQ(FirstFrame(events, "screen", "name", "TitleUIScreen", shown), opened + 130);
  for (const json& e : OfType(events, "log")) {
    EXPECT_FALSE(e["message"].get<std::string>().starts_with("quit")) << "the game went on";
  }
  // Closing the board with a name already typed must not send that name.
  EXPECT_TRUE(Ranking(events, "send").empty());
}

TEST_F(ScreensTest, EscapeOnTheTitleClosesWhatIsOpenAndQuitsOnlyOnASecondPress) {
  const std::string title = "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/";
  std::map<uint64_t, json> dumps{{20, {}}};
  Play(21, &dumps);
  // The three taps use places from the dump of frame 20, so by their frames the title has to be
  // back with nothing over it. Moving an Escape later than the next tap would break that.
  Tap(dumps[20], title + "SoundButton", 30);
  Add({{"frame", 40}, {"key", "Escape"}});  // closes the sound panel
  Tap(dumps[20], title + "RankingButton", 50);
  Add({{"frame", 70}, {"key", "Escape"}});  // closes the board
  Tap(dumps[20], title + "CreditButton", 80);
  Add({{"frame", 100}, {"key", "Escape"}});  // back from the credits
  Add({{"frame", 130}, {"key", "Escape"}});  // the notice
  Add({{"frame", 320}, {"key", "Escape"}});  // the notice again, after it went away
  Add({{"frame", 340}, {"key", "Escape"}});  // quits
  // Frame 40 is the Escape's own frame, 131 the one after the first notice, and 300 lies 20 frames
  // before the Escape that shows the notice again.
  dumps = {{40, {}}, {131, {}}, {300, {}}};
  // The pass may last 1000 frames, so a last event at frame 340 shows that the game ended itself.
  const auto events = Play(1000, &dumps);
  EXPECT_FALSE(Named(dumps[40], "SoundSettingPanel")) << "closed in the frame of the Escape";
  std::vector<std::string> clicks;
  for (const json& e : OfType(events, "ui")) {
    const std::string path = e["button"];
    clicks.push_back(std::to_string(e["frame"].get<uint64_t>()) + " " +
                     path.substr(path.rfind('/') + 1));
  }
  // The Escapes at 130, 320 and 340 have no entry, because neither the notice nor the quit is a
  // button's click.
  EXPECT_EQ(clicks,
            (std::vector<std::string>{"31 SoundButton", "40 CloseButton", "51 RankingButton",
                                      "70 CloseButton", "81 CreditButton", "100 TitleButton"}));
  // The sound panel closed at 40 is logged as a click but not as a ranking event, which leaves the
  // board's close alone here.
  ASSERT_EQ(Ranking(events, "close").size(), 1u);
  EXPECT_EQ(Ranking(events, "close")[0]["frame"], 70);
  EXPECT_EQ(FirstFrame(events, "screen", "name", "TitleUIScreen", 81), 100u);
  const json* notice = At(dumps[131], title + "QuitNotice");
  ASSERT_TRUE(notice);
  EXPECT_TRUE((*notice)["active"].get<bool>());
  EXPECT_FALSE((*At(dumps[300], title + "QuitNotice"))["active"].get<bool>())
      << "the notice goes after two seconds, and a later Escape shows it again";
  // The second Escape while the notice shows quits, at the end of its frame.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["frame"], 340);
  EXPECT_EQ(events.back()["message"], "quit by the player at the end of frame 340");
}

}  // namespace

namespace {

using nlohmann::json;
using screens_test::Middle;
using screens_test::Named;
using screens_test::ScreensTest;

TEST_F(ScreensTest, OnceTheStartIsTappedTheTitlesOtherButtonsTakeNoTaps) {
  const std::string title = "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/";
  std::map<uint64_t, json> dumps{{20, {}}};
  Play(21, &dumps);
  const json before = dumps[20];
  for (const char* button : {"RankingButton", "CreditButton", "SoundButton"}) {
    SCOPED_TRACE(button);
    // Without this the taps for the buttons before would be replayed too, and a failure could not
    // be laid to one button.
    script.clear();
    // The start, then the button during the start's fade (0.2 s).
    Tap(before, title + "TapToStart", 30);
    Tap(before, title + button, 34);
    dumps = {{100, {}}};
    const auto events = Play(120, &dumps);
    std::vector<std::string> clicks;
    for (const json& e : OfType(events, "ui")) clicks.push_back(e["button"]);
    // The second tap must leave no click at all, not merely a click without effect.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_TRUE(clicks[0].ends_with("/StartTapArea"));
    std::vector<std::string> scenes, screens;
    for (const json& e : OfType(events, "scene")) scenes.push_back(e["name"]);
    for (const json& e : OfType(events, "screen")) screens.push_back(e["name"]);
    EXPECT_EQ(scenes, (std::vector<std::string>{"OutGameScene", "ingameScene"}));
    // This is the check for the credits button, which would add CreditUIScreen; the two below are
    // for the ranking and the sound button.
    EXPECT_EQ(screens, (std::vector<std::string>{"TitleUIScreen", "InGameUIScreen"}));
    EXPECT_TRUE(Ranking(events, "open").empty()) << "no board over the run";
    EXPECT_FALSE(Named(dumps[100], "SoundSettingPanel")) << "no sound panel over the run";
    EXPECT_FALSE(dumps[100]["paused"].get<bool>());
  }
}

}  // namespace

namespace {

using nlohmann::json;
using screens_test::Middle;
using screens_test::Named;
using screens_test::ScreensTest;

TEST_F(ScreensTest, AServerAddressOfAHundredKilobytesIsRefusedAndTheLocalBoardShown) {
  // The seed is the text of the settings the game starts with, so it is set before the first pass.
  // The address is 7 + 100000 = 100007 characters long.
  seed =
      json{{"values", {{"ranking.serverUrl", {{"string", "http://" + std::string(100000, 'a')}}}}}}
          .dump();
  std::map<uint64_t, json> dumps{{20, {}}};
  Play(21, &dumps);
  Tap(dumps[20], "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/RankingButton", 30);
  dumps = {{60, {}}};
  const auto events = Play(61, &dumps);  // the pass itself checks the exit code
  int refused = 0;
  for (const json& e : OfType(events, "log")) {
    const std::string m = e["message"];
    if (e["level"] == "error" && m.starts_with("ranking.serverUrl: ")) {
      ++refused;
      EXPECT_LT(m.size(), 400u) << "the address is not logged whole";
    }
  }
  // One error for the whole pass: the refusal is neither silent nor logged again when the board
  // opens.
  EXPECT_EQ(refused, 1);
  ASSERT_EQ(Ranking(events, "open").size(), 1u);
  const json* status = Named(dumps[60], "Status");
  ASSERT_TRUE(status);
  // This text is the empty local board's, so the refused address led to a working board and not to
  // a failed connection.
  EXPECT_EQ((*status)["text"], "No scores yet.\nBe the first!") << "the board on this device";
}

}  // namespace
