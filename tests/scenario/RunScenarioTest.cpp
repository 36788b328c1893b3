// Whole runs of the real program, headless, on stages laid out for the test and played by
// scripted input: what they meet and how they end is the test's, not the game's tuning.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/HeadlessGame.h"
#include "support/TestStage.h"

namespace {

using nlohmann::json;
using testing_support::Placed;

class RunScenarioTest : public ::testing::Test {
 protected:
  testing_support::HeadlessGame game;
  testing_support::TempAssets assets;

  static std::vector<json> OfType(const std::vector<json>& events, const std::string& type) {
    return testing_support::HeadlessGame::OfType(events, type);
  }

  /// A run that crafts twice and ends: the start area holds the blocks and recipe of a car
  /// twice over, with slimes between them that the car runs down and stars it takes; then
  /// two stages of ground with stars and a block, then a pit. Left Shift is pressed every
  /// five frames, so a craft comes as soon as one can, and the second only once the first car
  /// is over. Nothing in the run jumps.
  std::vector<json> CraftRun() {
    const testing_support::TestArea workshop =
        testing_support::FlatArea("Workshop", {{"Item/BlockBlue", 10},
                                               {"Item/BlockBlue", 12},
                                               {"Item/BlockRed", 14},
                                               {"Item/RecipeCar", 16},
                                               {"Enemy/Slime", 22, 512},
                                               {"Enemy/Slime", 27, 512},
                                               {"Item/Star", 31},
                                               {"Item/Star", 33},
                                               {"Item/BlockBlue", 35},
                                               {"Item/BlockBlue", 36},
                                               {"Item/BlockRed", 37},
                                               {"Item/RecipeCar", 38}});
    const testing_support::TestArea meadow = testing_support::FlatArea(
        "Meadow", {{"Item/Star", 8}, {"Item/Star", 20}, {"Item/BlockGreen", 30}});
    testing_support::WriteTestStages(assets, workshop,
                                     {{meadow}, {meadow}, {testing_support::Abyss()}});
    std::vector<json> presses;
    for (int frame = 90; frame < 6000; frame += 5)
      presses.push_back({{"frame", frame}, {"key", "LeftShift"}});
    return game.Events("--assets " + assets.Root().string() +
                       " --scene ingameScene --frames 6000 --seed 16 --input " +
                       game.Script("craft.jsonl", presses));
  }
};

TEST_F(RunScenarioTest, ARunCraftsKillsAndScoresUnderTheCraftedFormUntilItEnds) {
  const auto events = CraftRun();
  ASSERT_EQ(OfType(events, "gameover").size(), 1u) << "the pit ends the run";
  const json result = OfType(events, "gameover")[0]["result"];
  const auto crafts = OfType(events, "craft");
  ASSERT_EQ(crafts.size(), 2u);
  EXPECT_EQ(result["craftNum"], 2);
  for (const json& craft : crafts) EXPECT_EQ(craft["form"], "Car");
  // The second craft became possible while the first car ran, and waited for its end; each
  // car lasts its whole time (in scaled seconds: the time scale is 1 in these stages) before
  // the runner comes back.
  const double lasts = crafts[0]["time"].get<double>() * 60;
  EXPECT_GE(crafts[1]["frame"].get<double>() - crafts[0]["frame"].get<double>(), lasts - 1);
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i]["type"] != "craft") continue;
    size_t back = i;
    while (++back < events.size() &&
           !(events[back]["type"] == "form" && events[back]["form"] == "MiroRun")) {
    }
    ASSERT_LT(back, events.size()) << "the runner came back";
    EXPECT_GE(events[back]["frame"].get<double>() - events[i]["frame"].get<double>(), lasts - 1)
        << events[i].dump();
  }
  EXPECT_EQ(OfType(events, "form").back()["form"], "MiroRun");
  // The car runs the slimes down; its multiplier shows in the score: some add is none of the
  // base values.
  EXPECT_EQ(OfType(events, "kill").size(), 2u);
  EXPECT_TRUE(OfType(events, "trample").empty());
  EXPECT_TRUE(OfType(events, "damage").empty());
  const std::set<int> base = {10, 30, 50, 100, 150, 200};
  bool multiplied = false;
  for (const json& e : OfType(events, "score"))
    multiplied = multiplied || !base.contains(e["added"].get<int>());
  EXPECT_TRUE(multiplied);
  EXPECT_EQ(OfType(events, "zone").at(0)["name"], "UnderFloorGameOverCollider");
}

TEST_F(RunScenarioTest, EverySoundOfARunComesAtItsPlace) {
  const auto events = CraftRun();
  const auto sounds = OfType(events, "sound");
  ASSERT_GE(sounds.size(), 2u);
  auto is = [](const json& e, const char* action, const char* key) {
    return e["type"] == "sound" && e["action"] == action && e["key"] == key;
  };
  EXPECT_TRUE(is(sounds[0], "stop", "BGM_Title")) << sounds[0].dump();
  EXPECT_TRUE(is(sounds[1], "play", "BGM_InGame")) << sounds[1].dump();
  // The sound an event asks for, earlier in the same frame.
  auto soundBefore = [&](size_t at, const char* action, const char* key) {
    for (size_t i = at; i-- > 0 && events[i]["frame"] == events[at]["frame"];) {
      if (is(events[i], action, key)) return true;
    }
    return false;
  };
  // The sound an event goes with, anywhere in the same frame.
  auto soundInFrame = [&](size_t at, const char* action, const char* key) {
    for (const json& e : events) {
      if (e["frame"] == events[at]["frame"] && is(e, action, key)) return true;
    }
    return false;
  };
  int pickups = 0, crafts = 0, kills = 0, ends = 0;
  bool over = false, runMusicStopped = false, crafting = false;
  for (size_t i = 0; i < events.size(); ++i) {
    const json& e = events[i];
    if (e["type"] == "pickup") {
      ++pickups;
      // The rare sound is for recipes; a block has its own.
      const char* sound = e["kind"] == "star"    ? "SE_Get_Normal"
                          : e["kind"] == "block" ? "SE_Get_Block"
                                                 : "SE_Get_Rare";
      EXPECT_TRUE(soundBefore(i, "oneshot", sound)) << e.dump();
    } else if (e["type"] == "jump") {
      EXPECT_TRUE(
          soundBefore(i, "oneshot", e["animation"] == "JumpStart" ? "SE_Jump" : "SE_Double_Jump"))
          << e.dump();
    } else if (e["type"] == "craft") {
      ++crafts;
      EXPECT_TRUE(soundBefore(i, "oneshot", "SE_Craft_Start")) << e.dump();
      // The craft button shows again for its gauge, with its sound, unless a gauge still runs.
      if (!crafting) {
        EXPECT_TRUE(soundInFrame(i, "oneshot", "SE_Craft_Ready")) << e.dump();
      }
      crafting = true;
    } else if (e["type"] == "kill") {
      ++kills;
      EXPECT_TRUE(soundBefore(i, "oneshot", "SE_Defeat_Enemy")) << e.dump();
    } else if (e["type"] == "gameover") {
      over = true;
    } else if (is(e, "stop", "BGM_InGame")) {
      EXPECT_TRUE(over) << "the run music plays to the end of the run";
      runMusicStopped = over;
    } else if (e["type"] == "form" && e["form"] == "MiroRun" && crafts > 0) {
      crafting = false;
      ++ends;
      EXPECT_TRUE(soundBefore(i, "oneshot", "SE_Craft_End")) << "a craft's end: " << e.dump();
    }
  }
  EXPECT_GT(pickups, 0);
  EXPECT_EQ(crafts, 2);
  EXPECT_GE(ends, 1);
  EXPECT_GT(kills, 0);
  EXPECT_TRUE(runMusicStopped) << "the HUD's exit stops the run music";
  // Effects are one-shots and music plays and stops, never the other way round.
  for (const json& e : sounds) {
    const bool music = e["key"].get<std::string>().starts_with("BGM_");
    EXPECT_EQ(e["action"] != "oneshot", music) << e.dump();
  }
}

TEST_F(RunScenarioTest, PastTheAuthoredStagesTheTimeScaleStepsUpToItsCeilingAndBackAtGameOver) {
  // One authored stage of ground under a row of spikes: a run without taps goes on as long as
  // it is let; the first jump goes into the spikes.
  std::vector<Placed> spikes;
  for (int c = 0; c < 40; ++c) spikes.push_back({"Obstacle/Spikes", static_cast<double>(c), 384});
  const auto corridor = testing_support::FlatArea("Corridor", spikes);
  testing_support::WriteTestStages(assets, testing_support::FlatArea("Start"), {{corridor}});
  const std::string run =
      "--assets " + assets.Root().string() + " --scene ingameScene --frames 7000 --seed 11";
  const auto events = game.Events(run);
  ASSERT_TRUE(OfType(events, "gameover").empty());
  // Every stage past the first adds 0.05 to the time scale, in the frame the stage begins,
  // up to 1.2; the stages after that add nothing.
  const auto stages = OfType(events, "stage");
  const auto scales = OfType(events, "timescale");
  ASSERT_GE(stages.size(), 5u) << "the run reached stage 6";
  ASSERT_EQ(scales.size(), 4u);
  for (size_t i = 0; i < scales.size(); ++i) {
    EXPECT_NEAR(scales[i]["value"].get<double>(), 1.05 + 0.05 * static_cast<double>(i), 1e-6);
    EXPECT_EQ(scales[i]["frame"], stages[i]["frame"]) << "stage " << stages[i]["num"];
  }
  // A jump in the stage after: the spikes end the run, and game over sets the time scale
  // back to 1.
  const int jump = stages[4]["frame"].get<int>() + 30;
  const auto ended = game.Events(run + " --input " +
                                 game.Script("jump.jsonl", {{{"frame", jump}, {"key", "Space"}}}));
  ASSERT_EQ(OfType(ended, "damage").size(), 1u);
  ASSERT_EQ(OfType(ended, "gameover").size(), 1u);
  EXPECT_EQ(OfType(ended, "gameover")[0]["result"]["finishStageNum"], 6);
  const auto after = OfType(ended, "timescale");
  ASSERT_EQ(after.size(), 5u);
  EXPECT_NEAR(after.back()["value"].get<double>(), 1.0, 1e-6);
  EXPECT_EQ(after.back()["frame"], OfType(ended, "gameover")[0]["frame"]);
}

TEST_F(RunScenarioTest, TheBackgroundPanelsKeepTheirSpacingOverALongRun) {
  // Ground all the way: a run without taps lasts five minutes of frames, through stage changes
  // (each a cross-fade) and the time scale's steps.
  testing_support::WriteTestStages(assets, testing_support::FlatArea("Start"),
                                   {{testing_support::FlatArea("Ground", {{"Item/Star", 20}})}});
  std::string run = "--assets " + assets.Root().string() +
                    " --scene ingameScene --size 1920x1080 --frames 18000 --seed 5";
  const int frames[] = {2400, 9000, 18000};
  for (const int f : frames) {
    run += " --dump " + std::to_string(f) + ":" +
           (game.Root() / ("dump" + std::to_string(f) + ".json")).string();
  }
  const auto events = game.Events(run);
  ASSERT_TRUE(OfType(events, "gameover").empty());
  ASSERT_GE(OfType(events, "stage").size(), 5u);
  for (const int f : frames) {
    SCOPED_TRACE("frame " + std::to_string(f));
    std::ifstream in(game.Root() / ("dump" + std::to_string(f) + ".json"));
    const json tree = json::parse(in);
    std::vector<double> lefts;
    double width = 0;
    for (const json& o : tree["objects"]) {
      if (o["name"] != "StageScroll") continue;
      for (const json& panel : o["children"]) {
        lefts.push_back(panel["rect"][0].get<double>());
        width = panel["rect"][2].get<double>();
      }
    }
    ASSERT_EQ(lefts.size(), 3u);
    ASSERT_GT(width, 1920);
    // Side by side, each exactly one panel's width from the next (the dump's hundredths of a
    // pixel): no gap and no overlap opens between them.
    std::sort(lefts.begin(), lefts.end());
    EXPECT_NEAR(lefts[1] - lefts[0], width, 0.015);
    EXPECT_NEAR(lefts[2] - lefts[1], width, 0.015);
    EXPECT_LE(lefts[0], 0) << "the row covers the screen's left edge";
    EXPECT_GE(lefts[0] + 2 * width, 1920) << "and its right edge";
  }
}

}  // namespace
