// The out-game screens through the real program, headless: buttons are found in --dump and
// tapped through --input, as a player would, and the event log says what happened.
#include "scenario/ScreensFixture.h"

namespace {

using nlohmann::json;
using screens_test::Middle;
using screens_test::Named;
using screens_test::ScreensTest;

TEST_F(ScreensTest, TitleRunResultNameSendTitleAndTheBoardForViewing) {
  // Runs that take three stars and fall into the pit after them: every run scores the same.
  testing_support::TempAssets game;
  testing_support::WriteTestStages(
      game,
      testing_support::FlatArea("Start", {{"Item/Star", 10}, {"Item/Star", 14}, {"Item/Star", 18}}),
      {{testing_support::Abyss()}});
  const std::string run = "--assets " + game.Root().string();
  // The title: its buttons.
  std::map<uint64_t, json> dumps{{20, {}}};
  auto events = Play(30, &dumps, run);
  ASSERT_EQ(OfType(events, "screen").at(0)["name"], "TitleUIScreen");
  const json title = dumps[20];

  // Start, and a run without taps to its end: the result screen and, for a first best, the board.
  Tap(title, "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/TapToStart",
      40);  // the prompt: the tap reaches the area behind it
  events = Play(4000, nullptr, run);
  const uint64_t over = FirstFrame(events, "gameover");
  ASSERT_GT(over, 0u) << "the run did not end";
  const json result = OfType(events, "gameover").at(0)["result"];
  const int score = result["finishScore"];
  ASSERT_GT(score, 0);
  const uint64_t shown = FirstFrame(events, "screen", "name", "ResultUIScreen");
  ASSERT_GE(shown, over);
  auto opens = Ranking(events, "open");
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0]["mode"], "default");
  EXPECT_EQ(opens[0]["score"], score);
  // The values are on the screen a while before the board opens over them.
  const uint64_t opened = opens[0]["frame"];
  EXPECT_GE(opened, shown + 120);
  EXPECT_LE(opened, shown + 150);

  // The six values on the result screen, plain digits, with the new best's mark (a first run);
  // then the board's name field and send button.
  dumps = {{shown + 60, {}}, {opened + 10, {}}};
  Play(opened + 20, &dumps, run);
  const json values = dumps[shown + 60];
  const json board = dumps[opened + 10];
  const std::string panel = "KaloUIScreenManager/screenRoot/ResultUIScreen/SafeArea/Panel/";
  EXPECT_EQ((*At(values, panel + "Score"))["text"], std::to_string(score));
  EXPECT_EQ((*At(values, panel + "Stage/Value"))["text"],
            std::to_string(result["finishStageNum"].get<int>()));
  EXPECT_EQ((*At(values, panel + "Stars/Value"))["text"],
            std::to_string(result["getScoreNum"].get<int>()));
  EXPECT_EQ((*At(values, panel + "Blocks/Value"))["text"],
            std::to_string(result["getTyoBlockNum"].get<int>()));
  EXPECT_EQ((*At(values, panel + "Enemies/Value"))["text"],
            std::to_string(result["enemyKillNum"].get<int>()));
  EXPECT_EQ((*At(values, panel + "Crafts/Value"))["text"],
            std::to_string(result["craftNum"].get<int>()));
  EXPECT_TRUE((*At(values, panel + "NewBest"))["shown"].get<bool>());
  const json* early = At(values, "RankingBoard/Panel");
  EXPECT_TRUE(!early || !(*early)["active"].get<bool>())
      << "the board waits until the values have been seen";
  EXPECT_EQ(Settings()["values"]["BestScore"]["int"], score);

  // A name typed and sent to the local board.
  const uint64_t typed = opened + 40;
  Add({{"frame", typed}, {"text", "ミロ"}});
  Tap(board, "RankingBoard/Panel/SafeArea/Frame/Entry/SendButton", typed + 5);
  events = Play(typed + 600, nullptr, run);
  ASSERT_EQ(Ranking(events, "send").size(), 1u);
  EXPECT_EQ(Ranking(events, "send")[0]["name"], "ミロ");
  const auto sent = Ranking(events, "sent");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["rank"], 1);
  EXPECT_FLOAT_EQ(Settings()["values"]["HighScore"]["float"].get<float>(),
                  static_cast<float>(score));

  // Close the board, back to the title, and the ranking button: viewing mode with that entry.
  // The board answers on its own thread, so a pass may see the answer a few frames later.
  const uint64_t afterSend = sent[0]["frame"].get<uint64_t>() + 30;
  dumps = {{afterSend, {}}};
  Play(afterSend + 1, &dumps, run);
  Tap(dumps[afterSend], "RankingBoard/Panel/SafeArea/Frame/CloseButton", afterSend + 5);
  Tap(dumps[afterSend], "KaloUIScreenManager/screenRoot/ResultUIScreen/SafeArea/TitleButton",
      afterSend + 15);
  const uint64_t onTitle = afterSend + 40;
  Tap(title, "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/RankingButton", onTitle);
  dumps = {{onTitle + 30, {}}};
  events = Play(onTitle + 40, &dumps, run);
  EXPECT_GT(FirstFrame(events, "screen", "name", "TitleUIScreen", afterSend), afterSend);
  opens = Ranking(events, "open");
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[1]["mode"], "noInput");
  EXPECT_EQ(opens[1]["score"], 0);
  const json viewing = dumps[onTitle + 30];
  EXPECT_FALSE((*At(viewing, "RankingBoard/Panel/SafeArea/Frame/Entry"))["active"].get<bool>());
  const json* row =
      At(viewing, "RankingBoard/Panel/SafeArea/Frame/ListViewport/ListContent/RankingRow");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->at("children").at(1)["text"], "ミロ");
  EXPECT_EQ(row->at("children").at(2)["text"], std::to_string(score));

  // Close, start again; the second run's game over with a score not above the best opens nothing.
  Tap(viewing, "RankingBoard/Panel/SafeArea/Frame/CloseButton", onTitle + 40);
  Tap(title, "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/TapToStart", onTitle + 60);
  events = Play(onTitle + 4000, nullptr, run);
  const auto overs = OfType(events, "gameover");
  ASSERT_EQ(overs.size(), 2u);
  const int second = overs[1]["result"]["finishScore"];
  EXPECT_EQ(second, score) << "the same run again";
  EXPECT_EQ(Ranking(events, "open").size(), 2u)
      << "the board opened for a score that is no new best";
  EXPECT_EQ(OfType(events, "screen").back()["name"], "ResultUIScreen");
  EXPECT_FLOAT_EQ(Settings()["values"]["HighScore"]["float"].get<float>(),
                  static_cast<float>(score));
}

TEST_F(ScreensTest, TheTitlesButtonsWakeInTheirOrderAndAStartTapCountsOnce) {
  std::map<uint64_t, json> dumps{{20, {}}};
  Play(21, &dumps);
  const json title = dumps[20];
  const json* credit =
      At(title, "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/CreditButton");
  ASSERT_TRUE(credit);
  const double cx = (*credit)["rect"][0].get<double>() + (*credit)["rect"][2].get<double>() / 2;
  const double cy = (*credit)["rect"][1].get<double>() + (*credit)["rect"][3].get<double>() / 2;
  // A click within the screen's first frame, on the credits: nothing yet.
  Add({{"frame", 1}, {"pointer", "down"}, {"x", cx}, {"y", cy}});
  Add({{"frame", 1}, {"pointer", "up"}, {"x", cx}, {"y", cy}});
  // Start, then a second tap during the cover's fade: one start only.
  Tap(title, "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/TapToStart", 10);
  Tap(title, "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/TapToStart", 14);
  const auto events = Play(60);
  int transitions = 0;
  for (const json& e : OfType(events, "sound")) {
    if (e["key"] == "SE_Transition") ++transitions;
  }
  EXPECT_EQ(transitions, 1);
  std::vector<std::string> screens;
  for (const json& e : OfType(events, "screen")) screens.push_back(e["name"]);
  EXPECT_EQ(screens.front(), "TitleUIScreen");
  EXPECT_EQ(std::count(screens.begin(), screens.end(), "CreditUIScreen"), 0);
  std::vector<std::string> scenes;
  for (const json& e : OfType(events, "scene")) scenes.push_back(e["name"]);
  EXPECT_EQ(scenes, (std::vector<std::string>{"OutGameScene", "ingameScene"}));
}

TEST_F(ScreensTest, TheCreditsOpenTheMakersPageEachTimeAndGoBack) {
  std::map<uint64_t, json> dumps{{20, {}}};
  Play(21, &dumps);
  Tap(dumps[20], "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/CreditButton", 10);
  dumps = {{30, {}}};
  Play(31, &dumps);
  const json credits = dumps[30];
  Tap(credits, "KaloUIScreenManager/screenRoot/CreditUIScreen/SafeArea/PageButton", 40);
  Tap(credits, "KaloUIScreenManager/screenRoot/CreditUIScreen/SafeArea/PageButton", 50);
  Tap(credits, "KaloUIScreenManager/screenRoot/CreditUIScreen/SafeArea/TitleButton", 60);
  // The address is a setting; an address that is no web address is refused.
  for (const std::string url : {"", "https://example.org/miro", "file:///etc/passwd"}) {
    SCOPED_TRACE(url);
    seed = url.empty() ? "" : json{{"values", {{"credit.pageUrl", {{"string", url}}}}}}.dump();
    const auto events = Play(70);
    std::vector<std::string> opened;
    int refused = 0;
    for (const json& e : OfType(events, "log")) {
      const std::string m = e["message"];
      if (m.starts_with("open url: ")) opened.push_back(m.substr(10));
      if (e["level"] == "warning" && m.find("not a web address") != std::string::npos) ++refused;
    }
    const std::string expected = url.empty() ? "https://twitter.com/MiroRunGame" : url;
    if (url.starts_with("file:")) {
      EXPECT_TRUE(opened.empty());
      EXPECT_EQ(refused, 2);
    } else {
      EXPECT_EQ(opened, (std::vector<std::string>{expected, expected}));
    }
    std::vector<std::string> screens;
    for (const json& e : OfType(events, "screen")) screens.push_back(e["name"]);
    EXPECT_EQ(screens,
              (std::vector<std::string>{"TitleUIScreen", "CreditUIScreen", "TitleUIScreen"}));
  }
}

TEST_F(ScreensTest, TheUprightWarningShowsWhileTheScreenIsTallerThanWide) {
  struct Case {
    const char* size;
    bool warned;
  } cases[] = {{"1080x1920", true}, {"1000x1000", false}, {"1920x1080", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::map<uint64_t, json> dumps{{3, {}}};
    Play(4, &dumps, std::string("--size ") + c.size);
    const json* warning =
        At(dumps[3], "KaloUIScreenManager/screenRoot/TitleUIScreen/PortraitWarning");
    ASSERT_TRUE(warning);
    EXPECT_EQ((*warning)["active"].get<bool>(), c.warned);
  }
}

TEST_F(ScreensTest, EverySoundOfAWholeGameComesAtItsPlace) {
  // A run started from the title that crafts: the blocks and the recipe of a car on the start
  // area's ground, slimes the car runs down, then a pit; left Shift pressed every few frames
  // crafts as soon as the recipe is taken. Everything else is the real game, tapped through
  // its screens.
  testing_support::TempAssets game;
  testing_support::WriteTestStages(
      game,
      testing_support::FlatArea("Workshop", {{"Item/BlockBlue", 10},
                                             {"Item/BlockBlue", 12},
                                             {"Item/BlockRed", 14},
                                             {"Item/RecipeCar", 16},
                                             {"Enemy/Slime", 24, 512}}),
      {{testing_support::Abyss()}});
  const std::string run = "--assets " + game.Root().string();
  const std::string root = "KaloUIScreenManager/screenRoot/";
  std::map<uint64_t, json> dumps{{20, {}}};
  Play(21, &dumps, run);
  Tap(dumps[20], root + "TitleUIScreen/SafeArea/TapToStart", 40);
  for (int frame = 100; frame < 1500; frame += 5) Add({{"frame", frame}, {"key", "LeftShift"}});
  auto events = Play(6000, nullptr, run);
  ASSERT_FALSE(OfType(events, "craft").empty());
  ASSERT_FALSE(OfType(events, "gameover").empty());
  const uint64_t result = FirstFrame(events, "screen", "name", "ResultUIScreen");
  ASSERT_GT(result, 0u);

  // Result (the board opens for a first best, once the values have been seen): close the
  // board, back to the title, to the credits and back to the title again.
  const uint64_t opened = FirstFrame(events, "ranking", "action", "open");
  ASSERT_GT(opened, result);
  dumps = {{opened + 10, {}}};
  Play(opened + 11, &dumps, run);
  Tap(dumps[opened + 10], "RankingBoard/Panel/SafeArea/Frame/CloseButton", opened + 15);
  Tap(dumps[opened + 10], root + "ResultUIScreen/SafeArea/TitleButton", opened + 30);
  dumps = {{opened + 60, {}}};
  Play(opened + 61, &dumps, run);
  Tap(dumps[opened + 60], root + "TitleUIScreen/SafeArea/CreditButton", opened + 70);
  dumps = {{opened + 100, {}}};
  Play(opened + 101, &dumps, run);
  Tap(dumps[opened + 100], root + "CreditUIScreen/SafeArea/TitleButton", opened + 110);
  events = Play(opened + 400, nullptr, run);

  std::vector<std::string> screens;
  for (const json& e : OfType(events, "screen")) screens.push_back(e["name"]);
  ASSERT_EQ(screens,
            (std::vector<std::string>{"TitleUIScreen", "InGameUIScreen", "ResultUIScreen",
                                      "TitleUIScreen", "CreditUIScreen", "TitleUIScreen"}));
  auto screenFrame = [&](size_t n) {
    size_t seen = 0;
    for (const json& e : OfType(events, "screen")) {
      if (seen++ == n) return e["frame"].get<uint64_t>();
    }
    return uint64_t{0};
  };
  // The music, in the order asked for, with the frame of each request; the run's piece for
  // each background, apart.
  std::vector<std::string> music;
  std::vector<uint64_t> crossFades;
  for (const json& e : OfType(events, "sound")) {
    const std::string key = e["key"];
    if (e["action"] == "crossfade") {
      crossFades.push_back(e["frame"]);
    } else if (key.starts_with("BGM_")) {
      music.push_back(std::to_string(e["frame"].get<uint64_t>()) + " " +
                      e["action"].get<std::string>() + " " + key);
    }
  }
  const uint64_t runStart = screenFrame(1), backFromResult = screenFrame(3),
                 backFromCredits = screenFrame(5);
  const auto at = [](uint64_t frame, const char* what) {
    return std::to_string(frame) + " " + what;
  };
  // Title at boot (the second step of its start, one frame in); stopped and replaced when the
  // run is set up; the run music stopped by the HUD's exit and the result's music started in
  // the frame the result shows; the result's stopped when it leaves and the title's started by
  // the title's second step; nothing on the way back from the credits: the title music plays on.
  EXPECT_EQ(music, (std::vector<std::string>{
                       at(1, "play BGM_Title"), at(runStart, "stop BGM_Title"),
                       at(runStart, "play BGM_InGame"), at(result, "stop BGM_InGame"),
                       at(result, "play BGM_Resut"), at(backFromResult, "stop BGM_Resut"),
                       at(backFromResult + 1, "play BGM_Title")}));
  EXPECT_GT(backFromCredits, backFromResult);
  // The run starts with its first background's piece, and goes over to the next background's
  // at every new stage, in the frame of the stage's change.
  std::vector<uint64_t> changes{runStart};
  for (const json& e : OfType(events, "stage")) changes.push_back(e["frame"]);
  EXPECT_EQ(crossFades, changes);

  // Every button of the screens and of the board clicks with the button sound, in the frame of
  // the click (the run's craft button has sounds of its own).
  int screenClicks = 0;
  for (const json& click : OfType(events, "ui")) {
    const std::string path = click["button"];
    if (path.find("/CraftButton/") != std::string::npos) continue;
    ++screenClicks;
    bool heard = false;
    for (const json& e : OfType(events, "sound")) {
      heard = heard || (e["frame"] == click["frame"] && e["action"] == "oneshot" &&
                        e["key"] == "SE_Transition");
    }
    EXPECT_TRUE(heard) << path;
  }
  EXPECT_EQ(screenClicks, 5)
      << "start, the board's close, back to the title, credits, back to the title";

  // At a craft: the craft-start sound before the craft, the craft-ready sound after it, as the
  // button shows again for its gauge (at the first craft: a later one may come while a gauge
  // still shows, and a button already shown makes no sound).
  bool first = true;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i]["type"] != "craft") continue;
    bool startBefore = false, readyAfter = false;
    for (size_t j = i; j-- > 0 && events[j]["frame"] == events[i]["frame"];) {
      startBefore =
          startBefore || (events[j]["type"] == "sound" && events[j]["key"] == "SE_Craft_Start");
    }
    for (size_t j = i + 1; j < events.size() && events[j]["frame"] == events[i]["frame"]; ++j) {
      readyAfter =
          readyAfter || (events[j]["type"] == "sound" && events[j]["key"] == "SE_Craft_Ready");
    }
    EXPECT_TRUE(startBefore) << events[i].dump();
    if (first) {
      EXPECT_TRUE(readyAfter) << events[i].dump();
    }
    first = false;
  }
}

TEST_F(ScreensTest, TheTitlesSoundButtonOpensThePanelOverTheTitleAndWhatIsSetThereIsKeptAndUsed) {
  const std::string title = "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/";
  std::map<uint64_t, json> dumps{{20, {}}};
  Play(21, &dumps);
  const json before = dumps[20];
  const json* sound = At(before, title + "SoundButton");
  ASSERT_TRUE(sound) << "the title has a sound button";
  EXPECT_EQ((*sound)["layer"], "UIButton");
  // It stands in the row of the title's buttons, clear of them.
  for (const char* other : {"CreditButton", "RankingButton"}) {
    const json& a = (*sound)["rect"];
    const json& b = (*At(before, title + other))["rect"];
    EXPECT_DOUBLE_EQ(a[1].get<double>() + a[3].get<double>(),
                     b[1].get<double>() + b[3].get<double>())
        << other;
    EXPECT_TRUE(a[0].get<double>() >= b[0].get<double>() + b[2].get<double>() ||
                b[0].get<double>() >= a[0].get<double>() + a[2].get<double>())
        << "the sound button overlaps " << other;
  }

  // Open it; the panel comes up over the title and the start area behind it does nothing.
  Tap(before, title + "SoundButton", 30);
  dumps = {{40, {}}};
  Play(41, &dumps);
  const json open = dumps[40];
  const json* panel = Named(open, "SoundSettingPanel");
  ASSERT_TRUE(panel) << "the sound panel is open";
  const json* slider = Named(*panel, "MusicSlider");
  const json* close = Named(*panel, "CloseButton");
  ASSERT_TRUE(slider && close);
  EXPECT_FLOAT_EQ((*slider)["value"].get<float>(), 1.0f) << "full volume until changed";
  // Taps on the shade: over the open sky of the start area and over the credits button.
  Add({{"frame", 45}, {"tap", {60, 540}}});
  Tap(before, title + "CreditButton", 48);
  // The music from full down to a third, dragged as a finger does.
  const json& r = (*slider)["rect"];
  const double y = r[1].get<double>() + r[3].get<double>() / 2;
  const double right = r[0].get<double>() + r[2].get<double>();
  const double third = r[0].get<double>() + r[2].get<double>() / 3;
  Add({{"frame", 50}, {"pointer", "down"}, {"x", right}, {"y", y}});
  Add({{"frame", 53}, {"pointer", "move"}, {"x", (right + third) / 2}, {"y", y}});
  Add({{"frame", 56}, {"pointer", "up"}, {"x", third}, {"y", y}});
  Add({{"frame", 60}, {"tap", Middle(*close)}});
  // Closed: the start area starts a run again, which plays at the volume set on the title.
  Tap(before, "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/TapToStart", 80);
  dumps = {{200, {}}};
  auto events = Play(201, &dumps);
  std::vector<std::pair<uint64_t, std::string>> clicks;
  for (const json& e : OfType(events, "ui")) {
    const std::string path = e["button"];
    clicks.emplace_back(e["frame"].get<uint64_t>(), path.substr(path.rfind('/') + 1));
  }
  EXPECT_EQ(clicks, (std::vector<std::pair<uint64_t, std::string>>{
                        {31, "SoundButton"}, {61, "CloseButton"}, {81, "StartTapArea"}}));
  std::vector<std::pair<uint64_t, std::string>> scenes;
  for (const json& e : OfType(events, "scene"))
    scenes.emplace_back(e["frame"].get<uint64_t>(), e["name"]);
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0], (std::pair<uint64_t, std::string>{0, "OutGameScene"}));
  EXPECT_EQ(scenes[1].second, "ingameScene");
  EXPECT_GT(scenes[1].first, 81u) << "nothing under the panel started a run";
  EXPECT_EQ(FirstFrame(events, "screen", "name", "CreditUIScreen"), 0u)
      << "the shade kept the credits button";
  const float third_dB = 20 * std::log10(1.0f / 3);
  const json* mixer = Named(dumps[200], "SoundManager");
  ASSERT_TRUE(mixer && mixer->contains("mixer"));
  EXPECT_EQ(dumps[200]["scene"], "ingameScene");
  EXPECT_NEAR((*mixer)["mixer"]["BGMVolume"].get<float>(), third_dB, 0.5)
      << "the run plays at the title's volume";
  EXPECT_FLOAT_EQ((*mixer)["mixer"]["SEVolume"].get<float>(), 0.0f);

  // Kept in the settings store, and read at the next start.
  const json saved = Settings();
  EXPECT_NEAR(saved["values"]["BGMVolume"]["float"].get<double>(), 1.0 / 3, 0.02);
  EXPECT_EQ(saved["values"]["SEVolume"]["float"].get<double>(), 1.0);
  seed = saved.dump();
  script.clear();
  dumps = {{5, {}}};
  Play(6, &dumps);
  mixer = Named(dumps[5], "SoundManager");
  ASSERT_TRUE(mixer && mixer->contains("mixer"));
  EXPECT_NEAR((*mixer)["mixer"]["BGMVolume"].get<float>(), third_dB, 0.5);
}

}  // namespace
