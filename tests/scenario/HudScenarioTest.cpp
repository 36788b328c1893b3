// The HUD and the pause in the real program, headless: buttons found from a dump, tapped at
// their centres through scripted input, read back through the event log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestRuntime.h"
#include "support/TestStage.h"

namespace {

using nlohmann::json;

class HudScenarioTest : public ::testing::Test {
 protected:
  testing_support::TempAssets dir;
  testing_support::TempAssets game;

  /// Ground all the way with stars on it and over it, so that a run goes on for as long as a
  /// test needs; returns the arguments that run it. Its stage draws from two areas, shuffled
  /// by the seed.
  std::string FlatRun(const std::string& seed) {
    using testing_support::FlatArea;
    testing_support::WriteTestStages(
        game, FlatArea("Start", {{"Item/Star", 12}, {"Item/Star", 20}}),
        {{FlatArea("Low", {{"Item/Star", 6}, {"Item/BlockBlue", 18}, {"Item/Star", 30}}),
          FlatArea("High", {{"Item/Star", 10, 352}, {"Item/Star", 24, 288}, {"Item/Star", 34}})}});
    return "--scene ingameScene --seed " + seed + " --assets " + game.Root().string();
  }

  int Run(const std::string& args) {
    const std::string command = std::string(MIRO_RUN_BINARY) + " --headless --data-dir " +
                                (dir.Root() / "data").string() + " " + args + " 2> " +
                                (dir.Root() / "stderr.txt").string();
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<json> Events(const std::string& args, const std::string& name = "events") {
    const auto file = dir.Root() / (name + ".jsonl");
    EXPECT_EQ(Run("--events " + file.string() + " " + args), 0);
    std::vector<json> events;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) events.push_back(json::parse(line));
    return events;
  }
  std::string Script(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    dir.Write(name, text);
    return (dir.Root() / name).string();
  }
  static std::vector<json> OfType(const std::vector<json>& events, const std::string& type) {
    std::vector<json> found;
    for (const json& e : events) {
      if (e["type"] == type) found.push_back(e);
    }
    return found;
  }
  static const json* Find(const json& node, const std::string& name) {
    if (node.contains("name") && node["name"] == name) return &node;
    for (const json& c : node.contains("children") ? node["children"] : node["objects"]) {
      if (const json* f = Find(c, name)) return f;
    }
    return nullptr;
  }
  json Dump(const std::string& args, int frame) {
    const auto file = dir.Root() / ("dump" + std::to_string(frame) + ".json");
    EXPECT_EQ(Run(args + " --dump " + std::to_string(frame) + ":" + file.string()), 0);
    std::ifstream in(file);
    return json::parse(in);
  }
  static std::string Tap(int frame, const json& element) {
    const json& r = element["rect"];
    const int x = static_cast<int>(r[0].get<float>() + r[2].get<float>() / 2);
    const int y = static_cast<int>(r[1].get<float>() + r[3].get<float>() / 2);
    return R"({"frame":)" + std::to_string(frame) + R"(,"tap":[)" + std::to_string(x) + "," +
           std::to_string(y) + "]}";
  }
};

TEST_F(HudScenarioTest, TheHudSlidesInBeforeTheRunAndItsLabelsFollowTheEvents) {
  const std::string run = FlatRun("2");
  const auto events = Events(run + " --frames 1500");
  const auto screens = OfType(events, "screen");
  ASSERT_FALSE(screens.empty());
  EXPECT_EQ(screens[0]["name"], "InGameUIScreen");
  const auto starts = OfType(events, "runstart");
  ASSERT_EQ(starts.size(), 1u);
  // The cover fades (0.2 s), a wait (0.2 s), the slide-in (0.35 + 0.1 + 0.35 s), a wait (0.2 s).
  EXPECT_GE(starts[0]["frame"].get<int>() - screens[0]["frame"].get<int>(), 78);

  // Half way through the slide the HUD is still above its place; at the start it is there.
  const json during = Dump(run + " --frames 28", 28);
  const json atStart = Dump(run + " --frames " + std::to_string(starts[0]["frame"].get<int>()),
                            starts[0]["frame"].get<int>());
  const json* panelDuring = Find(during, "ScorePanel");
  const json* panelAtStart = Find(atStart, "ScorePanel");
  ASSERT_TRUE(panelDuring && panelAtStart);
  EXPECT_LT((*panelDuring)["rect"][1].get<float>(), (*panelAtStart)["rect"][1].get<float>() - 50);
  EXPECT_EQ((*Find(atStart, "ScoreNum"))["text"], "0");
  EXPECT_EQ((*Find(atStart, "StageNum"))["text"], "1");

  // Later the labels read the last score and stage of the events.
  const int at = 1500;
  const json late = Dump(run + " --frames " + std::to_string(at), at);
  int score = 0;
  int stage = 1;
  for (const json& e : events) {
    if (e["frame"].get<int>() > at) break;
    if (e["type"] == "score") score = e["score"];
    if (e["type"] == "stage") stage = e["num"];
  }
  EXPECT_GT(score, 0);
  EXPECT_EQ((*Find(late, "ScoreNum"))["text"], std::to_string(score));
  EXPECT_EQ((*Find(late, "StageNum"))["text"], std::to_string(stage));
}

TEST_F(HudScenarioTest, ATapOnTheCraftButtonFoundInADumpCraftsWithoutAJump) {
  // The blocks and the recipe of a car on the start area's ground, where the running
  // character picks them up by itself.
  using testing_support::FlatArea;
  testing_support::WriteTestStages(game,
                                   FlatArea("Start", {{"Item/BlockBlue", 20},
                                                      {"Item/BlockBlue", 21},
                                                      {"Item/BlockRed", 22},
                                                      {"Item/RecipeCar", 25}}),
                                   {{FlatArea("Ground")}});
  const std::string run = "--scene ingameScene --seed 4 --assets " + game.Root().string();

  const auto plain = Events(run + " --frames 400", "plain");
  int ready = 0;
  for (const json& e : OfType(plain, "pickup")) {
    if (e["kind"] == "recipe") ready = e["frame"];
  }
  ASSERT_GT(ready, 0) << "the character picks the recipe up";
  EXPECT_EQ(OfType(plain, "pickup").size() >= 4, true);

  const json tree = Dump(run + " --frames " + std::to_string(ready + 2), ready + 2);
  const json* craft = Find(tree, "Gauge");
  ASSERT_NE(craft, nullptr);
  const json* button = Find(*craft, "Button");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE((*button)["shown"].get<bool>()) << "the craft button shows once a craft is possible";
  EXPECT_TRUE((*button)["interactable"].get<bool>());

  const int tap = ready + 3;
  const auto events = Events(run + " --frames " + std::to_string(tap + 200) + " --input " +
                             Script("craft.jsonl", {Tap(tap, *button)}));
  const auto crafts = OfType(events, "craft");
  ASSERT_EQ(crafts.size(), 1u);
  EXPECT_EQ(crafts[0]["frame"], tap + 1) << "the release on the button crafts";
  EXPECT_EQ(crafts[0]["form"], "Car");
  for (const json& e : OfType(events, "jump")) {
    EXPECT_FALSE(e["frame"].get<int>() >= tap && e["frame"].get<int>() <= tap + 1)
        << "a tap on the button is no jump";
  }
  // The gauge drains over the form's time: a second in, it is lower, and far from empty.
  const float time = crafts[0]["time"];
  ASSERT_GT(time, 2);
  auto gaugeHeight = [&](int frame) {
    const json t = Dump(run + " --frames " + std::to_string(frame) + " --input " +
                            (dir.Root() / "craft.jsonl").string(),
                        frame);
    const json* gauge = Find(t, "Gauge");
    return gauge ? (*gauge)["rect"][3].get<float>() : -1.0f;
  };
  const float start = gaugeHeight(tap + 2);
  const float later = gaugeHeight(tap + 62);
  // Full at the craft, drained by a few frames' worth two frames later.
  EXPECT_LE(start, 240);
  EXPECT_GT(start, 240 * (1 - 6 / (60 * time)));
  EXPECT_LT(later, start - 5);
  EXPECT_GT(later, 0);
}

TEST_F(HudScenarioTest, APausedRunGoesOnExactlyAsItWouldHave) {
  const std::string run = FlatRun("7");
  const int frames = 1400;
  // Paused with P at frame 300, resumed with P 600 frames later, then the 3-2-1 count.
  const std::vector<std::string> pause = {R"({"frame":300,"key":"P"})",
                                          R"({"frame":900,"key":"P"})"};
  const auto paused =
      Events(run + " --frames 2400 --input " + Script("pause.jsonl", pause), "paused");
  const auto pauses = OfType(paused, "pause");
  ASSERT_EQ(pauses.size(), 2u);
  EXPECT_EQ(pauses[0]["paused"], true);
  EXPECT_EQ(pauses[0]["frame"], 300);
  EXPECT_EQ(pauses[1]["paused"], false);
  const int shift = pauses[1]["frame"].get<int>() - 300;
  EXPECT_GE(shift, 600 + 100) << "the count takes about two seconds";

  // Jumps all through the run; in the paused run those after the pause come as much later.
  std::vector<std::string> taps, shifted = pause;
  for (int f = 100; f < frames; f += 37) {
    const std::string at = ",\"tap\":[960,540]}";
    taps.push_back("{\"frame\":" + std::to_string(f) + at);
    shifted.push_back("{\"frame\":" + std::to_string(f > 300 ? f + shift : f) + at);
  }
  const auto plain =
      Events(run + " --frames " + std::to_string(frames) + " --input " + Script("taps.jsonl", taps),
             "plain");
  const auto tapped = Events(run + " --frames " + std::to_string(frames + shift) + " --input " +
                                 Script("shifted.jsonl", shifted),
                             "tapped");
  // Every gameplay event, frames shifted by the pause, with the same game time.
  auto gameplay = [](const std::vector<json>& events, int shiftAfter, int by, int upTo) {
    std::vector<json> kept;
    for (json e : events) {
      if (e["type"] == "pause" || e["type"] == "ui") continue;
      if (e["type"] == "sound" && e["key"] == "SE_Transition") continue;  // the pause's own buttons
      int f = e["frame"];
      if (f > shiftAfter) f -= by;
      if (f > upTo) continue;
      e["frame"] = f;
      kept.push_back(e);
    }
    return kept;
  };
  const auto a = gameplay(plain, frames, 0, frames);
  const auto b = gameplay(tapped, 300, shift, frames);
  ASSERT_GT(a.size(), 50u);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "event " << i;
  bool jumpedAfter = false;
  for (const json& e : OfType(tapped, "jump"))
    jumpedAfter |= e["frame"].get<int>() > pauses[1]["frame"].get<int>();
  EXPECT_TRUE(jumpedAfter) << "the run went on after the pause";
}

TEST_F(HudScenarioTest, LosingTheFocusPausesAndThePanelsButtonsResumeOrLeave) {
  const std::string run = FlatRun("3");
  const std::string lost = Script("lost.jsonl", {R"({"frame":200,"focus":"lost"})"});
  const auto events = Events(run + " --frames 260 --input " + lost, "lost-events");
  const auto pauses = OfType(events, "pause");
  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_EQ(pauses[0]["paused"], true);

  // The panel's buttons, from a dump of the paused run.
  const json tree = Dump(run + " --frames 250 --input " + lost, 250);
  EXPECT_TRUE(tree["paused"].get<bool>());
  const json* resume = Find(tree, "Resume");
  const json* title = Find(tree, "Title");
  ASSERT_TRUE(resume && title);
  EXPECT_TRUE((*resume)["shown"].get<bool>());

  const auto resumed =
      Events(run + " --frames 600 --input " +
                 Script("resume.jsonl",
                        {R"({"frame":200,"focus":"lost"})", R"({"frame":220,"tap":[60,540]})",
                         Tap(260, *resume), R"({"frame":300,"tap":[60,540]})",
                         R"({"frame":500,"tap":[60,540]})"}),
             "resumed");
  const auto r = OfType(resumed, "pause");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1]["paused"], false);
  EXPECT_GT(r[1]["frame"].get<int>(), 261 + 90) << "after the count";
  const auto clicks = OfType(resumed, "ui");
  ASSERT_EQ(clicks.size(), 1u) << "the taps on the shade click nothing";
  EXPECT_EQ(clicks[0]["button"],
            "KaloUIScreenManager/screenRoot/InGameUIScreen/PauseMenu/Panel/Card/Resume");
  // Taps on the shade and during the count are no jumps; the one after the count is.
  std::vector<int> jumps;
  for (const json& e : OfType(resumed, "jump")) jumps.push_back(e["frame"]);
  EXPECT_EQ(jumps, std::vector<int>{500});

  const auto left =
      Events(run + " --frames 330 --input " +
                 Script("title.jsonl", {R"({"frame":200,"focus":"lost"})", Tap(260, *title)}),
             "left");
  const auto scenes = OfType(left, "scene");
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[1]["name"], "OutGameScene");
  EXPECT_TRUE(OfType(left, "gameover").empty()) << "back to title keeps no result";
}

TEST_F(HudScenarioTest, ATapOnThePauseButtonPausesAndNeverJumps) {
  const std::string run = FlatRun("3");
  const json tree = Dump(run + " --frames 120", 120);
  const json* pause = Find(tree, "PauseButton");
  ASSERT_NE(pause, nullptr);
  EXPECT_TRUE((*pause)["shown"].get<bool>());
  const auto events =
      Events(run + " --frames 200 --input " + Script("tap.jsonl", {Tap(150, *pause)}));
  const auto pauses = OfType(events, "pause");
  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_EQ(pauses[0]["frame"], 151) << "the release clicks";
  EXPECT_TRUE(OfType(events, "jump").empty());
}

}  // namespace

namespace {

TEST_F(HudScenarioTest, TheSoundPanelFromThePauseKeepsWhatThePlayerSets) {
  const std::string run = FlatRun("2");
  const std::vector<std::string> pause = {R"({"frame":60,"key":"Escape"})"};
  const json paused = Dump(run + " --frames 70 --input " + Script("pause.jsonl", pause), 70);
  const json* button = Find(paused, "Sound");
  ASSERT_TRUE(button);
  auto open = pause;
  open.push_back(Tap(75, *button));
  const json panel = Dump(run + " --frames 80 --input " + Script("open.jsonl", open), 80);
  const json* slider = Find(panel, "MusicSlider");
  const json* mute = Find(panel, "MuteSwitch");
  const json* close = Find(panel, "CloseButton");
  ASSERT_TRUE(slider && mute && close) << "the panel is open over the pause";

  // Drag the music from full to a third, tap the mute, close the panel and resume.
  const json& r = (*slider)["rect"];
  const int y = static_cast<int>(r[1].get<float>() + r[3].get<float>() / 2);
  const int right = static_cast<int>(r[0].get<float>() + r[2].get<float>());
  const int third = static_cast<int>(r[0].get<float>() + r[2].get<float>() / 3);
  auto use = open;
  use.push_back(R"({"frame":85,"pointer":"down","x":)" + std::to_string(right) + R"(,"y":)" +
                std::to_string(y) + "}");
  use.push_back(R"({"frame":88,"pointer":"move","x":)" + std::to_string((right + third) / 2) +
                R"(,"y":)" + std::to_string(y) + "}");
  use.push_back(R"({"frame":91,"pointer":"up","x":)" + std::to_string(third) + R"(,"y":)" +
                std::to_string(y) + "}");
  use.push_back(Tap(95, *mute));
  use.push_back(Tap(100, *close));
  use.push_back(R"({"frame":110,"key":"Escape"})");
  const auto events = Events(run + " --frames 320 --input " + Script("use.jsonl", use));
  std::vector<std::string> clicks;
  for (const json& e : OfType(events, "ui")) clicks.push_back(e["button"].get<std::string>());
  ASSERT_GE(clicks.size(), 3u);
  EXPECT_TRUE(clicks[clicks.size() - 3].ends_with("/Sound"));
  EXPECT_TRUE(clicks[clicks.size() - 2].ends_with("/MuteSwitch"));
  EXPECT_TRUE(clicks[clicks.size() - 1].ends_with("/CloseButton"));
  ASSERT_FALSE(OfType(events, "pause").empty());
  EXPECT_EQ(OfType(events, "pause").back()["paused"], false)
      << "Escape resumes once the panel is closed";

  std::ifstream in(dir.Root() / "data" / "settings.json");
  const json saved = json::parse(in);
  EXPECT_NEAR(saved["values"]["BGMVolume"]["float"].get<double>(), 1.0 / 3, 0.02);
  EXPECT_EQ(saved["values"]["SEVolume"]["float"].get<double>(), 1.0);
  EXPECT_EQ(saved["values"]["SoundMute"]["int"].get<int>(), 1);
}

}  // namespace

namespace {

TEST_F(HudScenarioTest, APauseAsTheRunIsLostIsEndedInTheLog) {
  // A run that ends in a pit (at once) and one that runs into a slime (after the death's wait).
  const struct {
    const char* name;
    testing_support::TestArea ahead;
  } cases[] = {{"pit", {"Ahead", "########          ", {}}},
               {"slime", testing_support::FlatArea("Ahead", {{"Enemy/Slime", 12, 512}})}};
  for (const auto& c : cases) {
    testing_support::WriteTestStages(game, testing_support::FlatArea("Start"), {{c.ahead}});
    const std::string run =
        "--scene ingameScene --seed 2 --frames 900 --assets " + game.Root().string();
    const auto plain = Events(run);
    ASSERT_EQ(OfType(plain, "gameover").size(), 1u) << c.name;
    const int over = OfType(plain, "gameover")[0]["frame"];
    std::vector<int> frames = {over - 1, over, over + 1};
    if (!OfType(plain, "death").empty()) {
      const int death = OfType(plain, "death")[0]["frame"];
      frames.insert(frames.end(), {death - 1, death});
    }
    for (int at : frames) {
      SCOPED_TRACE(std::string(c.name) + ", P at frame " + std::to_string(at));
      // P, and P again a while later: a pause the run was still there for is resumed then.
      const auto events =
          Events(run + " --input " +
                 Script("p.jsonl", {R"({"frame":)" + std::to_string(at) + R"(,"key":"P"})",
                                    R"({"frame":)" + std::to_string(at + 100) + R"(,"key":"P"})"}));
      const auto pauses = OfType(events, "pause");
      if (!pauses.empty()) {
        EXPECT_EQ(pauses.back()["paused"], false) << "a pause with no end";
      }
      ASSERT_FALSE(OfType(events, "gameover").empty());
      EXPECT_EQ(OfType(events, "scene").back()["name"], "OutGameScene");
    }
  }
}

}  // namespace

namespace {

TEST_F(HudScenarioTest, ThePauseKeysAndButtonDuringTheCountGoBackToThePanel) {
  const std::string run = FlatRun("5");
  const json tree = Dump(run + " --frames 150", 150);
  const json* button = Find(tree, "PauseButton");
  ASSERT_NE(button, nullptr);
  // Paused with P at 200, the count started with P at 260; during the count, at 280, one of
  // these; the count started again at 400 runs out.
  for (const std::string& during :
       {std::string(R"({"frame":280,"key":"P"})"), std::string(R"({"frame":280,"key":"Escape"})"),
        Tap(280, *button)}) {
    SCOPED_TRACE(during);
    const std::vector<std::string> script = {R"({"frame":200,"key":"P"})",
                                             R"({"frame":260,"key":"P"})", during,
                                             R"({"frame":400,"key":"P"})"};
    const auto events = Events(run + " --frames 700 --input " + Script("count.jsonl", script));
    const json back = Dump(run + " --frames 330 --input " + Script("count.jsonl", script), 330);
    EXPECT_TRUE(back["paused"].get<bool>());
    const json* resume = Find(back, "Resume");
    ASSERT_TRUE(resume);
    EXPECT_TRUE((*resume)["shown"].get<bool>()) << "the panel is back";
    // One pause, ended only by the second count.
    const auto pauses = OfType(events, "pause");
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[0]["frame"], 200);
    EXPECT_EQ(pauses[1]["paused"], false);
    EXPECT_GT(pauses[1]["frame"].get<int>(), 400 + 90);
  }
}

}  // namespace

TEST_F(HudScenarioTest, ARunStartedOnAScreenHeldUprightStandsBehindTheNotice) {
  // A phone held upright: the narrow view must not put the start's ground or the crushing zone
  // where the character is. The run's start plays; once the run moves, it stands behind the
  // notice for as long as the screen stays upright.
  const std::string run = FlatRun("3") + " --size 1080x1920 --frames 900";
  const auto events = Events(run);
  EXPECT_TRUE(OfType(events, "zone").empty()) << OfType(events, "zone").front().dump();
  EXPECT_TRUE(OfType(events, "death").empty());
  EXPECT_TRUE(OfType(events, "gameover").empty());
  ASSERT_EQ(OfType(events, "runstart").size(), 1u);
  const auto pauses = OfType(events, "pause");
  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_TRUE(pauses[0]["paused"].get<bool>());
  EXPECT_LE(pauses[0]["frame"].get<int>() - OfType(events, "runstart")[0]["frame"].get<int>(), 2);
  EXPECT_TRUE(OfType(events, "pickup").empty()) << "the character stood still";
  const json tree = Dump(run, 800);
  const json* notice = Find(tree, "PortraitNotice");
  ASSERT_TRUE(notice);
  EXPECT_TRUE((*notice)["shown"].get<bool>());
  // Sideways, the same run goes on and takes the start's stars.
  const auto sideways = Events(FlatRun("3") + " --size 1920x1080 --frames 900", "sideways");
  EXPECT_FALSE(OfType(sideways, "pickup").empty());
  EXPECT_TRUE(OfType(sideways, "pause").empty());
}
