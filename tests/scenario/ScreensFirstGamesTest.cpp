// A player's first games on the screens: every label readable on the smallest screen, a first
// run's hints at their moments, the missions on the title and the result.
#include "scenario/ScreensFixture.h"

namespace {

using nlohmann::json;
using screens_test::Middle;
using screens_test::Named;
using screens_test::ScreensTest;

TEST_F(ScreensTest, EveryLabelReadsOnTheSmallestScreen) {
  // At 1334x750 every shown label is drawn at 24 pixels or more: the title, the credits, the
  // sound panel, the HUD with its pause panel, the result and the ranking board.
  // Headless frames are drawn only for a screenshot: each looked-at frame gets one.
  std::map<uint64_t, json> looked;
  std::string sized = "--size 1334x750";
  std::map<uint64_t, json> dumps;
  auto look = [&](uint64_t frame) {
    dumps[frame] = {};
    sized += " --screenshot " + std::to_string(frame) + ":" +
             (dir.Root() / ("small" + std::to_string(frame) + ".png")).string();
  };
  auto keep = [&] { looked.insert(dumps.begin(), dumps.end()); };
  const std::string root = "KaloUIScreenManager/screenRoot/";
  look(20);
  Play(21, &dumps, sized);
  keep();
  const json title = dumps[20];
  Tap(title, root + "TitleUIScreen/SafeArea/CreditButton", 30);
  dumps.clear();
  look(70);
  Play(71, &dumps, sized);
  keep();
  Tap(dumps[70], root + "CreditUIScreen/SafeArea/TitleButton", 80);
  Tap(title, root + "TitleUIScreen/SafeArea/SoundButton", 120);
  dumps.clear();
  look(150);
  Play(151, &dumps, sized);
  keep();
  const json* close = Named(dumps[150], "SoundSettingPanel");
  ASSERT_TRUE(close && (close = Named(*close, "CloseButton")));
  Add({{"frame", 160}, {"tap", Middle(*close)}});
  Tap(title, root + "TitleUIScreen/SafeArea/TapToStart", 190);
  dumps.clear();
  look(360);
  Play(361, &dumps, sized);
  keep();
  const json* pause = Named(dumps[360], "PauseButton");
  ASSERT_TRUE(pause);
  Add({{"frame", 370}, {"tap", Middle(*pause)}});
  dumps.clear();
  look(400);
  Play(401, &dumps, sized);
  keep();
  const json* resume = Named(dumps[400], "Resume");
  ASSERT_TRUE(resume);
  Add({{"frame", 410}, {"tap", Middle(*resume)}});
  // The run goes on without a tap to its end; the result, and the board over it.
  auto events = Play(4000, nullptr, sized);
  const uint64_t shown = FirstFrame(events, "screen", "name", "ResultUIScreen");
  const uint64_t opened = FirstFrame(events, "ranking", "action", "open");
  ASSERT_GT(shown, 0u);
  ASSERT_GT(opened, shown);
  dumps.clear();
  look(shown + 60);
  look(opened + 20);
  Play(opened + 21, &dumps, sized);
  keep();
  ASSERT_EQ(looked.size(), 7u);

  int labels = 0;
  for (const auto& shown : looked) {
    const uint64_t frame = shown.first;  // named: the lambda below tells it
    const json& tree = shown.second;
    std::function<void(const json&, const std::string&)> walk = [&](const json& n,
                                                                    const std::string& path) {
      const std::string here = path + "/" + n["name"].get<std::string>();
      if (n.contains("text") && !n["text"].get<std::string>().empty() && n.value("shown", false)) {
        ASSERT_TRUE(n.contains("fontPx")) << here << " at frame " << frame;
        EXPECT_GE(n["fontPx"].get<int>(), 24)
            << here << " (\"" << n["text"].get<std::string>() << "\") at frame " << frame;
        ++labels;
      }
      for (const json& c : n["children"]) walk(c, here);
    };
    for (const json& o : tree["objects"]) walk(o, "");
  }
  EXPECT_GT(labels, 60);
}

TEST_F(ScreensTest, AFirstRunShowsItsHintsAtTheirMomentsAndTheNextRunNone) {
  // A fresh data directory: the run from the title is a first run, on its gentle areas. Taps as
  // a player following the hints makes them: over the step, onto and off the high block, over
  // the slime, and on the craft button once it has come up.
  const std::string root = "KaloUIScreenManager/screenRoot/";
  std::map<uint64_t, json> dumps{{20, {}}};
  Play(21, &dumps);
  const json title = dumps[20];
  Tap(title, root + "TitleUIScreen/SafeArea/TapToStart", 30);
  for (uint64_t frame : {221, 294, 308, 412}) Add({{"frame", frame}, {"tap", {960, 540}}});
  dumps = {{245, {}}, {580, {}}};
  auto events = Play(581, &dumps);
  // Followed, a hint goes at once (faded out): the jump's is down a little after the jump at
  // 221 (the double jump's may be up by then).
  const json* bubble = At(dumps[245], root + "InGameUIScreen/SafeArea/Hint");
  ASSERT_TRUE(bubble && At(dumps[245], root + "InGameUIScreen/SafeArea/Hint/Label"));
  EXPECT_FALSE((*bubble)["active"].get<bool>() &&
               (*At(dumps[245], root + "InGameUIScreen/SafeArea/Hint/Label"))["text"] ==
                   "Tap to jump!");
  Tap(dumps[580], root + "InGameUIScreen/SafeArea/Hud/CraftButton/Gauge/Button", 590);
  events = Play(700);

  std::vector<std::string> names;
  std::map<std::string, uint64_t> shown;
  for (const json& e : OfType(events, "hint")) {
    names.push_back(e["name"]);
    shown[e["name"]] = e["frame"];
  }
  EXPECT_EQ(names, (std::vector<std::string>{"jump", "doubleJump", "slime", "blocks", "craft"}));
  const auto areas = OfType(events, "area");
  ASSERT_GE(areas.size(), 2u);
  EXPECT_EQ(areas[0]["name"], "AreaFirstRun1");
  EXPECT_EQ(areas[1]["name"], "AreaFirstRun2");
  // Each before its moment, with time to read it: the jump before the first jump, the double
  // jump before the jump onto the high block, the slime before the jump over it; the blocks as a
  // recipe is taken, before its first block; the craft as the button comes up, before the craft.
  const auto jumps = OfType(events, "jump");
  ASSERT_GE(jumps.size(), 4u);
  const uint64_t start = FirstFrame(events, "runstart");
  EXPECT_GT(shown["jump"], start);
  EXPECT_GE(jumps[0]["frame"].get<uint64_t>(), shown["jump"] + 45);
  EXPECT_GT(shown["doubleJump"], jumps[0]["frame"].get<uint64_t>());
  EXPECT_GE(jumps[1]["frame"].get<uint64_t>(), shown["doubleJump"] + 30);
  EXPECT_GE(jumps[3]["frame"].get<uint64_t>(), shown["slime"] + 30);
  const uint64_t recipe = FirstFrame(events, "pickup", "kind", "recipe");
  const uint64_t block = FirstFrame(events, "pickup", "kind", "block", recipe);
  EXPECT_GE(shown["blocks"], recipe);
  EXPECT_LT(shown["blocks"], block);
  const uint64_t ready = FirstFrame(events, "sound", "key", "SE_Craft_Ready");
  const uint64_t craft = FirstFrame(events, "craft");
  EXPECT_GE(shown["craft"], ready);
  EXPECT_LE(shown["craft"], ready + 30);
  EXPECT_LT(shown["craft"], craft);
  // A hint never stops the run: the tap while the jump's hint shows is a jump; nothing pauses.
  EXPECT_EQ(jumps[0]["frame"].get<uint64_t>(), 221u);
  EXPECT_TRUE(OfType(events, "pause").empty());
  // Remembered in the settings store.
  json saved = Settings();
  for (const std::string& name : names)
    EXPECT_EQ(saved["values"]["hint." + name]["int"], 1) << name;

  // The next run, from the title of a new start: the usual start, and no hint.
  seed = saved.dump();
  script.clear();
  Tap(title, root + "TitleUIScreen/SafeArea/TapToStart", 30);
  events = Play(700);
  EXPECT_TRUE(OfType(events, "hint").empty());
  ASSERT_FALSE(OfType(events, "area").empty());
  EXPECT_EQ(OfType(events, "area")[0]["name"], "AreaStart");

  // "How to play" on the title forgets them: a first run with its hints again.
  script.clear();
  Tap(title, root + "TitleUIScreen/SafeArea/HowToPlay", 30);
  events = Play(300);
  ASSERT_FALSE(OfType(events, "area").empty());
  EXPECT_EQ(OfType(events, "area")[0]["name"], "AreaFirstRun1");
  ASSERT_FALSE(OfType(events, "hint").empty());
  EXPECT_EQ(OfType(events, "hint")[0]["name"], "jump");
  EXPECT_EQ(FirstFrame(events, "ui", "button", root + "TitleUIScreen/SafeArea/HowToPlay"), 31u);
}

TEST_F(ScreensTest, AFirstRunsHintsGoOnceFollowedAtEverySize) {
  // A first run from the title on a start area with a car's recipe and then its blocks close
  // together; Left Shift crafts the moment it can. The blocks' hint comes with the recipe and
  // goes as the last block is taken; the craft's hint, waiting its turn, never shows: the car
  // is made first. Nothing stays up after the craft, on the small and the wide screen alike.
  testing_support::TempAssets game;
  testing_support::WriteTestStages(game,
                                   testing_support::FlatArea("Workshop", {{"Item/RecipeCar", 14},
                                                                          {"Item/BlockBlue", 17},
                                                                          {"Item/BlockBlue", 18},
                                                                          {"Item/BlockRed", 19}}),
                                   {{testing_support::FlatArea("Ground")}});
  const std::string hint = "KaloUIScreenManager/screenRoot/InGameUIScreen/SafeArea/Hint";
  for (const std::string size : {"915x412", "1920x1080", "1334x750"}) {
    SCOPED_TRACE(size);
    const std::string args = "--assets " + game.Root().string() + " --size " + size;
    const int w = std::stoi(size), h = std::stoi(size.substr(size.find('x') + 1));
    script.clear();
    Add({{"frame", 30}, {"tap", {w / 2, h / 2}}});
    for (int frame = 100; frame < 900; frame += 5) Add({{"frame", frame}, {"key", "LeftShift"}});
    auto events = Play(900, nullptr, args);
    const uint64_t recipe = FirstFrame(events, "pickup", "kind", "recipe");
    const uint64_t craft = FirstFrame(events, "craft");
    ASSERT_GT(recipe, 0u);
    ASSERT_GT(craft, recipe);
    std::vector<json> hints = OfType(events, "hint");
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0]["name"], "blocks");
    EXPECT_LT(hints[0]["frame"].get<uint64_t>(), craft);
    // Learnt all the same: the craft does not wait for a run of its own.
    EXPECT_EQ(Settings()["values"]["hint.craft"]["int"], 1);

    // Up while the blocks are taken, gone a fade's time after the last one.
    const uint64_t last = FirstFrame(events, "sound", "key", "SE_Craft_Ready");
    ASSERT_GT(last, recipe);
    std::map<uint64_t, json> dumps{{last - 1, {}}, {last + 20, {}}, {craft + 60, {}}};
    Play(craft + 61, &dumps, args);
    ASSERT_TRUE(At(dumps[last - 1], hint));
    EXPECT_TRUE((*At(dumps[last - 1], hint))["active"].get<bool>());
    EXPECT_FALSE((*At(dumps[last + 20], hint))["active"].get<bool>());
    EXPECT_FALSE((*At(dumps[craft + 60], hint))["active"].get<bool>());
  }
}

TEST_F(ScreensTest, ARunnerWhoseDeathPlaysMeetsNoMoreHints) {
  // A first run whose runner is stopped by a wall it cannot jump and crushed: the death beat
  // brings the character back at the view's edge, past the double jump's hint triggers in and
  // behind the wall. A dying runner is shown no hint, and it stays unlearnt for the next run.
  testing_support::TempAssets game;
  game.Write("templates/Test/LateHint.json",
             R"({"name":"LateHint","components":[{"type":"HintTrigger","hint":"doubleJump"}]})");
  testing_support::WriteTestStages(
      game, {"Walled", "############|", {{"Test/LateHint", 12}, {"Test/LateHint", 13}}},
      {{testing_support::FlatArea("Ground")}});
  Add({{"frame", 30}, {"tap", {667, 375}}});
  const auto events = Play(900, nullptr, "--assets " + game.Root().string() + " --size 1334x750");
  ASSERT_GT(FirstFrame(events, "death"), 0u);
  EXPECT_EQ(FirstFrame(events, "hint", "name", "doubleJump"), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir.Root() / "data" / "settings.json") &&
               Settings()["values"].contains("hint.doubleJump"));
}

TEST_F(ScreensTest, MissionsShowOnTheTitleAndTheResultAndADamagedFileStartsThemAgain) {
  const std::string title = "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/Missions/";
  const std::string result =
      "KaloUIScreenManager/screenRoot/ResultUIScreen/SafeArea/Panel/Missions/";
  // A new player: the table's first three, from nothing.
  std::map<uint64_t, json> dumps{{20, {}}};
  Play(21, &dumps);
  const json first = dumps[20];
  ASSERT_TRUE(At(first, title + "Row0/Text"));
  EXPECT_EQ((*At(first, title + "Row0/Text"))["text"], "Play 3 runs");
  EXPECT_EQ((*At(first, title + "Row0/Progress"))["text"], "0/3");
  EXPECT_EQ((*At(first, title + "Row2/Text"))["text"], "Trample 5 slimes in one run");
  EXPECT_TRUE((*At(first, title + "Row2"))["shown"].get<bool>());

  // A run to its end (no tap: the first step ends it): the result shows how far they came.
  Tap(first, "KaloUIScreenManager/screenRoot/TitleUIScreen/SafeArea/TapToStart", 30);
  auto events = Play(3000);
  const uint64_t shown = FirstFrame(events, "screen", "name", "ResultUIScreen");
  ASSERT_GT(shown, 0u);
  std::vector<json> moved = OfType(events, "mission");
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(moved[0]["id"], "runs3");
  EXPECT_EQ(moved[0]["frame"], FirstFrame(events, "runstart"));
  dumps = {{shown + 30, {}}};
  Play(shown + 31, &dumps);
  EXPECT_EQ((*At(dumps[shown + 30], result + "Row0/Text"))["text"], "Play 3 runs");
  EXPECT_EQ((*At(dumps[shown + 30], result + "Row0/Progress"))["text"], "1/3");
  EXPECT_FALSE((*At(dumps[shown + 30], result + "Row0/Tick"))["active"].get<bool>());
  EXPECT_TRUE(std::filesystem::exists(dir.Root() / "data" / "SaveData" / "MissionProgress.bytes"));

  // A damaged file: reported, kept aside, and the missions start again; the title still shows.
  script.clear();
  files["SaveData/MissionProgress.bytes"] = "\x07\x00\x00\x00damaged";
  dumps = {{20, {}}};
  Play(21, &dumps);
  EXPECT_EQ((*At(dumps[20], title + "Row0/Progress"))["text"], "0/3");
  std::ifstream err(dir.Root() / "err.txt");
  const std::string errors((std::istreambuf_iterator<char>(err)), {});
  EXPECT_NE(errors.find("MissionProgress.bytes"), std::string::npos) << errors;
  EXPECT_NE(errors.find("the missions start again"), std::string::npos) << errors;
  EXPECT_TRUE(std::filesystem::exists(dir.Root() / "data" / "SaveData" /
                                      "MissionProgress.bytes.damaged-1"));
}

}  // namespace
