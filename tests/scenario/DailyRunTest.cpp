// The daily run, its ghosts and watching a run again: the real program, headless, through taps
// on the title's and the result's buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/store/AtomicFile.h"
#include "replay/DailyRun.h"
#include "replay/Replay.h"
#include "scenario/ScreensFixture.h"
#include "support/HeadlessGame.h"
#include "support/TestStage.h"

namespace {

using nlohmann::json;
using testing_support::HeadlessGame;

/// A tap at the middle of a UI element of a dump.
json TapOn(int frame, const json& element) {
  return {{"frame", frame}, {"tap", screens_test::Middle(element)}};
}

class DailyRunTest : public ::testing::Test {
 protected:
  json Dump(HeadlessGame& game, const std::string& args, int frame) {
    const auto file = game.Root() / ("dump" + std::to_string(frame) + ".json");
    EXPECT_EQ(game.Run(args + " --frames " + std::to_string(frame) + " --dump " +
                       std::to_string(frame) + ":" + file.string()),
              0)
        << game.Errors();
    return json::parse(std::ifstream(file));
  }
  /// The title's DAILY button, tapped in frame 10.
  json TapDaily(HeadlessGame& game, const std::string& size = "1920x1080") {
    const json title = Dump(game, "--size " + size, 3);
    const json* daily = screens_test::Named(title, "DailyButton");
    EXPECT_NE(daily, nullptr);
    return daily ? TapOn(10, *daily) : json();
  }
  static Replay Read(const std::filesystem::path& file) {
    return DecodeReplay(miro::ReadWholeFile(file).value());
  }
  static std::vector<std::string> AreasMade(const std::vector<json>& events) {
    std::vector<std::string> made;
    for (const json& e : HeadlessGame::OfType(events, "area")) {
      if (e["action"] == "created") made.push_back(e["name"]);
    }
    return made;
  }
};

// Every player's daily run of a day is the same course, from the day's seed, whatever their
// own generator; another day is another course, and a run tapped from the title is no daily run.
TEST_F(DailyRunTest, TheDailyButtonStartsTheDaysCourseForEveryone) {
  // Flat areas all the way, in an order the run's generator shuffles.
  testing_support::TempAssets course;
  std::vector<testing_support::TestArea> areas;
  for (int i = 0; i < 5; ++i) {
    areas.push_back(
        testing_support::FlatArea("Flat" + std::to_string(i), {{"Item/Star", 5.0 + i}}));
  }
  testing_support::WriteTestStages(course, testing_support::FlatArea("Start"), {areas});
  HeadlessGame one, two, other;
  const std::string day =
      " --date 2025-03-14 --frames 1500 --assets " + course.Root().string() + " ";
  const auto a = one.Events("--seed 1" + day + "--record " + (one.Root() / "a.mrr").string() +
                            " --input " + one.Script("a.jsonl", {TapDaily(one)}));
  const auto b = two.Events("--seed 99" + day + "--record " + (two.Root() / "b.mrr").string() +
                            " --input " + two.Script("b.jsonl", {TapDaily(two)}));
  const Replay ra = Read(one.Root() / "a.mrr");
  const Replay rb = Read(two.Root() / "b.mrr");
  EXPECT_EQ(ra.dailyDate, 20250314u);
  EXPECT_EQ(rb.dailyDate, 20250314u);
  EXPECT_EQ(ra.seed, DailyRun::Seed(20250314));
  EXPECT_EQ(ra.seed, rb.seed);
  EXPECT_EQ(ra.draws, 0u);
  ASSERT_GE(AreasMade(a).size(), 5u);
  EXPECT_EQ(AreasMade(a), AreasMade(b));
  EXPECT_FALSE(ra.firstRun) << "a new player's daily run is everyone's course, not a first run";
  EXPECT_EQ(one.Run("--assets " + course.Root().string() + " --verify " +
                    (one.Root() / "a.mrr").string()),
            0)
      << one.Errors();
  // Another day starts from another seed.
  EXPECT_NE(DailyRun::Seed(20250315), ra.seed);
  // Tap to start: an ordinary run, from the player's own generator, another course.
  const auto c =
      other.Events("--seed 99" + day + "--record " + (other.Root() / "c.mrr").string() +
                   " --input " + other.Script("c.jsonl", {{{"frame", 10}, {"tap", {960, 400}}}}));
  EXPECT_EQ(Read(other.Root() / "c.mrr").dailyDate, 0u);
  EXPECT_NE(AreasMade(c), AreasMade(b));
}

// After the day's course, the player's own generator goes on from where it stood: the next run
// from the title is the player's own, not one every player of the day gets too.
TEST_F(DailyRunTest, AfterTheDaysCourseThePlayersOwnGeneratorGoesOn) {
  testing_support::TempAssets course;
  testing_support::WriteTestStages(course, testing_support::FlatArea("Start"),
                                   {{testing_support::Abyss()}});
  HeadlessGame game;
  const std::string args = " --seed 99 --date 2025-03-14 --assets " + course.Root().string() + " ";
  const json daily = TapDaily(game);
  const auto first = game.Events(args + "--frames 900 --input " + game.Script("d.jsonl", {daily}));
  const auto over = HeadlessGame::OfType(first, "gameover");
  ASSERT_EQ(over.size(), 1u);
  const int atResult = over[0]["frame"].get<int>() + 60;
  const json result = Dump(game, args + "--input " + game.Script("d.jsonl", {daily}), atResult);
  const json* title = screens_test::Named(result, "TitleButton");
  ASSERT_NE(title, nullptr);
  const std::vector<json> taps = {
      daily, TapOn(atResult, *title), {{"frame", atResult + 150}, {"tap", {960, 400}}}};
  const auto file = game.Root() / "next.mrr";
  const auto events =
      game.Events(args + "--frames " + std::to_string(atResult + 400) + " --record " +
                  file.string() + " --input " + game.Script("t.jsonl", taps));
  const auto scenes = HeadlessGame::OfType(events, "scene");
  ASSERT_EQ(scenes.size(), 4u)
      << "the title, the daily run, its result and the title, the next run";
  const Replay next = Read(file);
  EXPECT_EQ(next.dailyDate, 0u);
  EXPECT_EQ(next.seed, 99u);
  EXPECT_EQ(game.Run("--assets " + course.Root().string() + " --verify " + file.string()), 0)
      << game.Errors();
}

// A daily run's result says it was the day's run, and the board it offers is the day's board; an
// ordinary run's is the result and the board of all days.
TEST_F(DailyRunTest, ADailyRunsResultAndBoardAreTheDays) {
  testing_support::TempAssets course;
  testing_support::WriteTestStages(course, testing_support::FlatArea("Start", {{"Item/Star", 12}}),
                                   {{testing_support::Abyss()}});
  const std::string args = " --date 2025-03-14 --assets " + course.Root().string() + " ";
  struct Case {
    const char* what;
    bool daily;
    int board;
    const char* heading;
    const char* boardHeading;
  };
  for (const Case& c :
       {Case{"the daily run", true, 20250314, "DAILY 2025-03-14", "DAILY 2025-03-14"},
        Case{"a run tapped to start", false, 0, "RESULT", "RANKING"}}) {
    HeadlessGame game;
    const json tap = c.daily ? TapDaily(game) : json{{"frame", 10}, {"tap", {960, 400}}};
    const std::string script = " --input " + game.Script("s.jsonl", {tap});
    const auto events = game.Events(args + "--frames 1200" + script);
    const auto boards = HeadlessGame::OfType(events, "ranking");
    ASSERT_FALSE(boards.empty()) << c.what << ": the board did not open for a first score";
    EXPECT_EQ(boards[0]["board"], c.board) << c.what;
    const json at = Dump(game, args + script, boards[0]["frame"].get<int>() + 2);
    const json* result = screens_test::Named(at, "ResultUIScreen");
    const json* board = screens_test::Named(at, "RankingBoard");
    ASSERT_TRUE(result && board) << c.what;
    EXPECT_EQ((*screens_test::Named(*result, "Title"))["text"], c.heading) << c.what;
    EXPECT_EQ((*screens_test::Named(*board, "Title"))["text"], c.boardHeading) << c.what;
  }
}

// The player's best run of the day runs beside the live one as a translucent ghost, where the
// runner of that run was, frame for frame; it touches nothing: the live run goes exactly as it
// goes without it. A raced run (--race) is a second ghost.
TEST_F(DailyRunTest, TheDaysBestRunsBesideAsAGhostAndTouchesNothing) {
  using testing_support::FlatArea;
  testing_support::TempAssets course;
  testing_support::WriteTestStages(course, FlatArea("Start"), {{testing_support::Abyss()}});
  HeadlessGame withBest, fresh;
  const std::string args = " --date 2025-03-14 --assets " + course.Root().string() + " ";
  const json daily = TapDaily(withBest);
  // The day's best: a run that never jumps, to the abyss.
  withBest.Events(args + "--frames 900 --input " + withBest.Script("first.jsonl", {daily}));
  const auto best = withBest.Root() / "data" / "replays" / "daily-20250314.mrr";
  ASSERT_TRUE(std::filesystem::exists(best));
  const json firstAt = Dump(withBest,
                            args + "--data-dir " + (withBest.Root() / "again").string() +
                                " --input " + withBest.Script("first.jsonl", {daily}),
                            168);
  // Now with a jump in the middle of it; at frame 168 (a frame the path has) the ghost is where
  // the first run's runner was, and the live runner is up in the air.
  const std::vector<json> jumping = {daily, {{"frame", 150}, {"tap", {960, 540}}}};
  const std::string script = " --input " + withBest.Script("jump.jsonl", jumping);
  const json at = Dump(withBest, args + script, 168);
  const json* ghost = screens_test::Named(at, "Ghost");
  const json* live = screens_test::Named(at, "Miro");
  const json* before = screens_test::Named(firstAt, "Miro");
  ASSERT_TRUE(ghost && live && before);
  for (int axis : {0, 1}) {
    EXPECT_NEAR((*ghost)["position"][axis].get<float>(), (*before)["position"][axis].get<float>(),
                Replay::kTrackUnit)
        << axis;
  }
  EXPECT_GT((*live)["position"][1].get<float>(), (*ghost)["position"][1].get<float>() + 0.5f);
  // The same run without the ghost: the same events, frame for frame.
  const auto ghosted = withBest.Events(args + "--frames 900" + script);
  const auto alone =
      fresh.Events(args + "--frames 900 --input " + fresh.Script("jump.jsonl", jumping));
  ASSERT_FALSE(HeadlessGame::OfType(ghosted, "gameover").empty());
  EXPECT_EQ(HeadlessGame::OfType(ghosted, "gameover"), HeadlessGame::OfType(alone, "gameover"));
  EXPECT_EQ(HeadlessGame::OfType(ghosted, "jump"), HeadlessGame::OfType(alone, "jump"));
  EXPECT_EQ(HeadlessGame::OfType(ghosted, "area"), HeadlessGame::OfType(alone, "area"));
  // A downloaded run of the day, raced: a second ghost.
  const json raced = Dump(withBest, args + script + " --race " + best.string(), 168);
  int ghosts = 0;
  for (const json& child : (*screens_test::Named(raced, "inGameObjectRoot"))["children"])
    ghosts += child["name"] == "Ghost";
  EXPECT_EQ(ghosts, 2);
  EXPECT_NE(withBest.Run(args + "--frames 5 --race " + (withBest.Root() / "none.mrr").string()), 0);
}

// The result screen plays the run back: the same run, to the same result, counted towards no
// mission, then the title (no result and no board again); a tap while it plays goes to the title
// at once.
TEST_F(DailyRunTest, TheResultOffersToWatchTheRunAgain) {
  using testing_support::FlatArea;
  testing_support::TempAssets course;
  testing_support::WriteTestStages(course, FlatArea("Start", {{"Item/Star", 20}}),
                                   {{testing_support::Abyss()}});
  HeadlessGame game;
  const std::string args = " --assets " + course.Root().string() + " ";
  const std::vector<json> start = {{{"frame", 10}, {"tap", {960, 400}}}};
  const auto first = game.Events(args + "--frames 1500 --input " + game.Script("s.jsonl", start));
  const auto over = HeadlessGame::OfType(first, "gameover");
  ASSERT_EQ(over.size(), 1u);
  // On the result, once its board has opened: the board closed, then WATCH REPLAY.
  const int shown = HeadlessGame::OfType(first, "ranking").at(0)["frame"].get<int>() + 10;
  const json result = Dump(game, args + "--input " + game.Script("s.jsonl", start), shown);
  const json* close = screens_test::Named(result, "CloseButton");
  const json* watch = screens_test::Named(result, "WatchReplayButton");
  ASSERT_TRUE(close && watch);
  EXPECT_EQ((*watch)["shown"], true);
  std::vector<json> taps = start;
  taps.push_back(TapOn(shown + 2, *close));
  taps.push_back(TapOn(shown + 30, *watch));
  const auto events = game.Events(args + "--frames " + std::to_string(shown + 1500) + " --input " +
                                  game.Script("w.jsonl", taps));
  const auto results = HeadlessGame::OfType(events, "gameover");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1]["result"], results[0]["result"]);
  // Title, the run, its result, the run played back, the title.
  const auto scenes = HeadlessGame::OfType(events, "scene");
  ASSERT_EQ(scenes.size(), 5u);
  EXPECT_EQ(scenes[3]["name"], "ingameScene");
  const int replayFrom = scenes[3]["frame"].get<int>();
  // Played back in as many frames as it took.
  EXPECT_EQ(results[1]["frame"].get<int>() - replayFrom,
            results[0]["frame"].get<int>() - scenes[1]["frame"].get<int>());
  const auto screens = HeadlessGame::OfType(events, "screen");
  EXPECT_EQ(screens.back()["name"], "TitleUIScreen");
  EXPECT_GE(screens.back()["frame"].get<int>(), results[1]["frame"].get<int>());
  for (const json& e : HeadlessGame::OfType(events, "ranking"))
    EXPECT_LT(e["frame"].get<int>(), replayFrom) << "a board after the replay";
  // The stars of the run moved a mission; the same stars watched again move none.
  const auto missions = HeadlessGame::OfType(events, "mission");
  ASSERT_FALSE(missions.empty()) << "no mission counts the course's stars";
  for (const json& e : missions) EXPECT_LT(e["frame"].get<int>(), replayFrom) << e.dump();

  // Watched, and left by a tap a second into it: the title, with no game over between.
  taps.push_back({{"frame", replayFrom + 60}, {"tap", {960, 540}}});
  const auto left = game.Events(args + "--frames " + std::to_string(replayFrom + 300) +
                                " --input " + game.Script("l.jsonl", taps));
  EXPECT_EQ(HeadlessGame::OfType(left, "gameover").size(), 1u);
  const auto leftScenes = HeadlessGame::OfType(left, "scene");
  ASSERT_EQ(leftScenes.size(), 5u);
  EXPECT_EQ(leftScenes[4]["name"], "OutGameScene");
  EXPECT_GE(leftScenes[4]["frame"].get<int>(), replayFrom + 60);
  EXPECT_LT(leftScenes[4]["frame"].get<int>(), results[1]["frame"].get<int>())
      << "left at the tap, before the run played back would have ended";
  EXPECT_EQ(HeadlessGame::OfType(left, "screen").back()["name"], "TitleUIScreen");
}

}  // namespace
