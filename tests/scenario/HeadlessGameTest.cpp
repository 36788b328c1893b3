// Whole-game scenarios: the real program, headless, read through its event log.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestRuntime.h"
#include "support/TestStage.h"

namespace {

using nlohmann::json;

// Runs the built program as a child process through a shell and judges it from outside, by its
// exit code, event log, object dump and screenshots. A test writes any assets or tap script first,
// then calls Run or Events, since the program is a new process that can see just what is on disk
// by then. Events is Run plus parsing of the log, and OfType picks one kind of event out of it.
// The scratch folder is shared by the runs of one test, save data included, so a later run starts
// from what an earlier one left there.
class HeadlessGameTest : public ::testing::Test {
 protected:
  /// The game's content with one known area after the start: flat ground with slimes at the
  /// given columns; the runner's jumps and speed as the scripts here are timed to.
  static void OneKnownArea(testing_support::TempAssets& game, const std::vector<int>& slimes) {
    // Row 8 of 64-pixel tiles gives y = 512. The same area fills all three stages, so the course
    // does not depend on which area the generator draws.
    std::vector<testing_support::Placed> placed;
    for (int c : slimes) placed.push_back({"Enemy/Slime", static_cast<double>(c), 8 * 64});
    const auto area = testing_support::FlatArea("Scenario", placed);
    testing_support::WriteTestStages(game, testing_support::FlatArea("Start"),
                                     {{area}, {area}, {area}});
    // Pinned so that tap frames written in the tests stay right when the game's own tuning
    // changes. Two jumps and 10 units a second are what the timings below count on.
    testing_support::PinFormParam(game, "MiroRun",
                                  {{"jumpNum", 2}, {"stageSpeed", 10}, {"backStageSpeed", 100}});
  }

  testing_support::TempAssets dir;  // a scratch folder (its content is not used as assets)

  /// Runs miro-run with the arguments; returns its exit code.
  int Run(const std::string& args, std::string* errors = nullptr) {
    // Each run overwrites this file, so the errors handed back belong to the latest run alone.
    const auto err = dir.Root() / "stderr.txt";
    // The arguments go into a shell command as they are, so callers must pass text that the shell
    // splits the way they mean.
    const std::string command = std::string(MIRO_RUN_BINARY) + " --headless --data-dir " +
                                (dir.Root() / "data").string() + " " + args + " 2> " + err.string();
    const int status = std::system(command.c_str());
    if (errors) {
      std::ifstream in(err);
      std::stringstream s;
      s << in.rdbuf();
      *errors = s.str();
    }
    // A status that is no normal exit becomes -1, which cannot be mistaken for the codes 0, 1 and
    // 2 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<json> Events(const std::string& args) {
    const auto file = dir.Root() / "events.jsonl";
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do not
    // compile in a function that returns one. After a failed run the log is still read, as far as
    // there is one.
    EXPECT_EQ(Run("--events " + file.string() + " " + args), 0);
    std::vector<json> events;
    std::ifstream in(file);
    // One JSON object a line; a line that does not parse throws and fails the test.
    for (std::string line; std::getline(in, line);) events.push_back(json::parse(line));
    return events;
  }

  // Copies the matches in log order. With no match the list is empty, so a caller checks the size
  // before it indexes.
  static std::vector<json> OfType(const std::vector<json>& events, const std::string& type) {
    std::vector<json> found;
    for (const json& e : events) {
      if (e["type"] == type) found.push_back(e);
    }
    return found;
  }

  /// The colour at a pixel of a PNG, as 0xRRGGBB.
  static uint32_t Pixel(const std::filesystem::path& png, int x, int y) {
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    EXPECT_NE(loaded, nullptr) << png;
    if (!loaded) return 0;
    // Converted so that each pixel is one 32-bit word whatever the PNG's own format. The pitch is
    // in bytes, hence the division by 4, and the mask drops the alpha.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    const uint32_t p = static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF;
    SDL_FreeSurface(s);
    return p;
  }
};

TEST_F(HeadlessGameTest, StartsInTheOutGameSceneOnTheTitleScreen) {
  const auto events = Events("--frames 5");
  const auto scenes = OfType(events, "scene");
  ASSERT_EQ(scenes.size(), 1u);
  EXPECT_EQ(scenes[0]["name"], "OutGameScene");
  const auto screens = OfType(events, "screen");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0]["name"], "TitleUIScreen");
  for (const json& e : OfType(events, "log")) EXPECT_NE(e["level"], "error") << e.dump();
  // The three fields the rest of these tests lean on must be in every event, whatever its type.
  for (const json& e : events) {
    EXPECT_TRUE(e.contains("frame") && e.contains("time") && e.contains("type")) << e.dump();
  }
}

TEST_F(HeadlessGameTest, ARunSetsUpAndItsCoverFadesAway) {
  const auto early = dir.Root() / "early.png";
  const auto late = dir.Root() / "late.png";
  // Frame 1 catches the cover before it has faded, frame 40 the view after it; 60 frames leave
  // room for both shots.
  const auto events = Events("--scene ingameScene --frames 60 --screenshot 1:" + early.string() +
                             " --screenshot 40:" + late.string());
  const auto scenes = OfType(events, "scene");
  ASSERT_EQ(scenes.size(), 1u);
  EXPECT_EQ(scenes[0]["name"], "ingameScene");
  std::vector<std::string> steps;
  for (const json& e : OfType(events, "log")) {
    const std::string m = e["message"];
    if (m.starts_with("ラン準備")) steps.push_back(m);
  }
  ASSERT_GE(steps.size(), 8u);
  // The order is checked on the text itself, so the part after the common prefix has to sort in
  // the order the steps are logged. A plain count would break this at ten, as "10" sorts before
  // "2".
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
  // The cover is nearly opaque black at the start and gone later, showing the background.
  auto brightness = [](uint32_t p) { return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF); };
  // The sum of three channels runs from 0 to 765. Below 48 is under 16 a channel on average,
  // nearly black; above 150 is over 50 a channel.
  EXPECT_LT(brightness(Pixel(early, 960, 540)), 0x30u);
  EXPECT_GT(brightness(Pixel(late, 960, 540)), 150u);
}

TEST_F(HeadlessGameTest, DumpsTheObjectTree) {
  const auto file = dir.Root() / "tree.json";
  ASSERT_EQ(Run("--scene ingameScene --frames 2 --dump 1:" + file.string()), 0);
  std::ifstream in(file);
  const json tree = json::parse(in);
  EXPECT_EQ(tree["frame"], 1);
  EXPECT_EQ(tree["scene"], "ingameScene");
  // Just the roots of the tree are collected, so these objects must stand at the top level and not
  // under a parent.
  std::vector<std::string> names;
  for (const json& o : tree["objects"]) names.push_back(o["name"]);
  for (const char* wanted :
       {"Main Camera", "InGameEntryPoint", "KaloSceneManager", "SimpleFadeManager",
        "KaloUIScreenManager", "KaloInGameManager", "inGameObjectRoot"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
  }
  // The camera is read by position, so it has to stay the first root object of the dump.
  const json& camera = tree["objects"][0];
  EXPECT_EQ(camera["components"], json::array({"Camera"}));
  EXPECT_EQ(camera["position"], json::array({0, 0, -10}));
  EXPECT_EQ(camera["layer"], "Default");
}

TEST_F(HeadlessGameTest, AreasStreamAndStagesRiseEveryFiveAreas) {
  // Flat ground, so that the run goes on for the whole minute.
  testing_support::TempAssets game;
  OneKnownArea(game, {});
  const auto shot = dir.Root() / "level.png";
  const auto events =
      Events("--assets " + game.Root().string() +
             " --scene ingameScene --frames 3600 --seed 5 --screenshot 600:" + shot.string());
  int destroyed = 0;
  int created = 0;
  // The events are walked in log order, so each stage is paired with the number of areas removed
  // before it was announced.
  std::vector<std::pair<int, int>> stageAt;  // (stage, destroyed areas so far)
  for (const json& e : events) {
    if (e["type"] == "area" && e["action"] == "destroyed") {
      ++destroyed;
      // Half of a 1920-pixel view at 100 pixels a unit is 9.6; with an area's length of 40 that
      // makes 49.6. The small slack is for rounding.
      EXPECT_LE(e["x"].get<double>(), -49.6 + 1e-3);  // past the view's left edge
    }
    if (e["type"] == "area" && e["action"] == "created") ++created;
    if (e["type"] == "stage") stageAt.emplace_back(e["num"].get<int>(), destroyed);
  }
  // 3600 frames at 10 units a second: 60 s, 600 units: 15 areas of 40 go by.
  EXPECT_GE(destroyed, 13);
  // At least two more areas made than removed by the end, so the ground ahead is laid before the
  // runner needs it.
  EXPECT_GE(created, destroyed + 2);
  ASSERT_GE(stageAt.size(), 2u);
  // Six removals before stage 2, then five more before stage 3: 6 + 5 = 11.
  EXPECT_EQ(stageAt[0], std::make_pair(2, 6));
  EXPECT_EQ(stageAt[1], std::make_pair(3, 11));
  EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST_F(HeadlessGameTest, TheStartAreaFollowsTheScreensWidth) {
  // The wider screen has 480 pixels more, 240 on each side, which is 2.4 units at 100 pixels a
  // unit; the start area moves left by that much.
  for (const auto& screen : {std::pair{"1920x1080", 0.0}, std::pair{"2400x1080", -2.4}}) {
    // Named copies: clang 14 cannot capture structured bindings in the lambda below.
    const std::string size = screen.first;
    const double x = screen.second;
    const auto file = dir.Root() / "tree.json";
    ASSERT_EQ(Run(std::string("--scene ingameScene --frames 1 --size ") + size +
                  " --dump 1:" + file.string()),
              0);
    std::ifstream in(file);
    const json tree = json::parse(in);
    bool found = false;
    // A lambda cannot call itself by name, so it is handed to itself as the first argument. The
    // return type is written out because the recursive call comes before it could be deduced.
    auto walk = [&](auto& self, const json& o) -> void {
      if (o["name"] == "AreaStart") {
        EXPECT_NEAR(o["position"][0].get<double>(), x, 1e-4) << size;
        found = true;
      }
      for (const json& c : o["children"]) self(self, c);
    };
    for (const json& o : tree["objects"]) walk(walk, o);
    // Without this, a dump that has no start area would pass, as the position check would never be
    // reached.
    EXPECT_TRUE(found) << size;
  }
}

TEST_F(HeadlessGameTest, TheCharacterJumpsLandsTramplesAndDies) {
  // One known area after the start: a slime at column 10 to come down on, one at 30 to run into.
  testing_support::TempAssets game;
  OneKnownArea(game, {10, 30});
  // Jump, double jump, a third tap in the air; later a jump timed to come down on the slime.
  // (The run starts at frame 84, after the fade and the HUD's slide-in.)
  dir.Write("taps.jsonl",
            "{\"frame\":108,\"tap\":[960,540]}\n{\"frame\":118,\"tap\":[960,540]}\n"
            "{\"frame\":123,\"tap\":[960,540]}\n{\"frame\":307,\"tap\":[960,540]}\n");
  const auto shot = dir.Root() / "jump.png";
  const auto events = Events(
      "--assets " + game.Root().string() + " --scene ingameScene --frames 700 --seed 1 --input " +
      (dir.Root() / "taps.jsonl").string() + " --screenshot 128:" + shot.string());
  // The log is boiled down to short words that carry what matters, such as "jump:JumpStart:1" for
  // a first jump with one left. Event types not picked here cannot disturb the comparison.
  std::vector<std::string> story;
  std::map<std::string, int> frameOf;
  for (const json& e : events) {
    const std::string type = e["type"];
    if (type == "jump")
      story.push_back("jump:" + e["animation"].get<std::string>() + ":" +
                      std::to_string(e["remained"].get<int>()));
    if (type == "land" || type == "damage" || type == "death" || type == "gameover" ||
        type == "runstart")
      story.push_back(type);
    if (type == "trample") story.push_back("trample:" + std::to_string(e["count"].get<int>()));
    if (type == "scene") story.push_back("scene:" + e["name"].get<std::string>());
    // Keeps the first frame of each type, so later events of the same type do not move it.
    if (!frameOf.contains(type)) frameOf[type] = e["frame"];
  }
  // Landings at area seams may come in between; the order of the rest is the story.
  std::vector<std::string> main;
  for (const auto& s : story) {
    // The first landing is kept and later ones are dropped: jump, land, land, jump becomes jump,
    // land, jump.
    if (s != "land" || std::find(main.begin(), main.end(), "land") == main.end()) main.push_back(s);
  }
  // The tap at frame 123 leaves no entry, as both jumps are spent by then. The tap at 307 counts
  // from one jump left again, which shows that landing gave the jumps back.
  const std::vector<std::string> expected = {"scene:ingameScene",
                                             "runstart",
                                             "jump:JumpStart:1",
                                             "jump:DoubleJumpStart:0",
                                             "land",
                                             "jump:JumpStart:1",
                                             "trample:1",
                                             "damage",
                                             "death",
                                             "gameover",
                                             "scene:OutGameScene"};
  EXPECT_EQ(main, expected);
  // The death animation (a second) and half a second more.
  EXPECT_NEAR(frameOf["death"] - frameOf["damage"], 90, 3);
  // The screenshot in the jump shows the character high over the ground.
  SDL_Surface* loaded = IMG_Load(shot.string().c_str());
  ASSERT_NE(loaded, nullptr);
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  int orange = 0;
  // Looks at the upper half of the picture alone, so a runner still on the ground would not count.
  // Frame 128 is 20 frames after the first tap and 10 after the second.
  for (int y = 0; y < s->h / 2; ++y) {
    for (int x = 0; x < s->w; ++x) {
      const uint32_t p = static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
      const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      orange += r > 230 && g > 140 && g < 200 && b < 110;
    }
  }
  SDL_FreeSurface(s);
  EXPECT_GT(orange, 500);
}

TEST_F(HeadlessGameTest, ARunWithoutTapsEndsInTheGameOverZoneOfWhatItMeets) {
  // After the start, a pit no runner gets over without a jump, or a wall as high as the view
  // that pushes it off the left edge.
  const struct {
    const char* floor;
    const char* zone;
  } cases[] = {{"############          ", "UnderFloorGameOverCollider"},
               {"############|", "CrushingGameOverCollider"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    testing_support::TempAssets game;
    // The flat start leads into a single area, so what ends the run is the one obstacle at the end
    // of its floor.
    testing_support::WriteTestStages(game, testing_support::FlatArea("Start"),
                                     {{{"Ahead", c.floor, {}}}});
    const auto events =
        Events("--assets " + game.Root().string() + " --scene ingameScene --frames 3000 --seed 4");
    const auto zones = OfType(events, "zone");
    // Exactly one zone may fire; a second one would mean the run was ended twice.
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0]["name"], c.zone);
    ASSERT_EQ(OfType(events, "gameover").size(), 1u);
    EXPECT_EQ(OfType(events, "scene").back()["name"], "OutGameScene");
    // These zones end the run on their own, without passing through the damage that hitting an
    // enemy gives.
    EXPECT_TRUE(OfType(events, "damage").empty());
  }
}

/// The runner's orange fur and the mean brightness (0..255) of a screenshot.
struct ShotLook {
  int orange = 0;
  double brightness = 0;
};
// An image that does not load gives zeros for both values, not a failed test, so the caller's
// comparisons have to notice it.
ShotLook LookAt(const std::filesystem::path& png) {
  ShotLook look;
  SDL_Surface* loaded = IMG_Load(png.string().c_str());
  if (!loaded) return look;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  double sum = 0;
  for (int y = 0; y < s->h; ++y) {
    for (int x = 0; x < s->w; ++x) {
      const uint32_t p = static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
      const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      // The comparison adds 1 or 0, so this counts pixels in the same orange range as the jump
      // test uses.
      look.orange += r > 230 && g > 140 && g < 200 && b < 110;
      sum += (r + g + b) / 3.0;
    }
  }
  // Widened to double before the product, so that both the count of pixels and the division are in
  // floating point.
  look.brightness = sum / (static_cast<double>(s->w) * s->h);
  SDL_FreeSurface(s);
  return look;
}

TEST_F(HeadlessGameTest, ARunEndingInAFallShowsItsBeatBeforeTheResult) {
  // The start area with a pit in it: without a tap the runner falls in.
  testing_support::TempAssets game;
  game.CopyGameContent();
  json map = json::parse(std::ifstream(game.Root() / "maps" / "AreaStart.tmj"));
  // The tiles are one row-major list, 40 to a row: row 10, column 24 is entry 424. A 0 is an empty
  // tile in Tiled's format, so clearing columns 24 to 30 in rows 0 to 10 opens a pit seven tiles
  // wide.
  for (int row = 0; row < 11; ++row) {
    for (int column = 24; column < 31; ++column) map["layers"][1]["data"][row * 40 + column] = 0;
  }
  game.Write("maps/AreaStart.tmj", map.dump());
  const std::string run = "--assets " + game.Root().string() + " --scene ingameScene --seed 2 ";
  auto events = Events(run + "--frames 700");
  // Reads whatever the event list holds at the time of the call, and gives 0 when the type is
  // absent. The frames are all taken before the list is replaced by the second run's.
  const auto frameOf = [&](const std::string& type) {
    for (const json& e : events) {
      if (e["type"] == type) return e["frame"].get<int>();
    }
    return 0;
  };
  const int fell = frameOf("zone");
  ASSERT_GT(fell, 0);
  ASSERT_EQ(OfType(events, "zone")[0]["name"], "UnderFloorGameOverCollider");
  int fallSound = 0;
  for (const json& e : OfType(events, "sound")) {
    if (e["key"] == "SE_Fall") fallSound = e["frame"];
  }
  // The sound must start in the very frame the zone fires, not when the result comes.
  EXPECT_EQ(fallSound, fell);
  const int over = frameOf("gameover");
  // The beat lasts at least 50 frames, so the pose looked at 25 frames in falls well inside it.
  EXPECT_GE(over - fell, 50);
  EXPECT_EQ(OfType(events, "death").at(0)["cause"], "fall");
  // In a fall the death is reported together with the game over, at the end of the beat, unlike a
  // death by damage, which comes first.
  EXPECT_EQ(frameOf("death"), over);

  // As the zone fires the runner is out of sight; in the beat it is back at the bottom edge;
  // just before the result the view has faded; then the result.
  const auto shot = [&](int frame) {
    return dir.Root() / ("beat" + std::to_string(frame) + ".png");
  };
  const int posed = fell + 25;
  // The same run is played a second time because the frames to photograph are known only from the
  // first. The same seed is what makes those frames fit. It stops two frames after the game over,
  // when the result screen must be up.
  events = Events(run + "--frames " + std::to_string(over + 2) + " --screenshot " +
                  std::to_string(fell) + ":" + shot(fell).string() + " --screenshot " +
                  std::to_string(posed) + ":" + shot(posed).string() + " --screenshot " +
                  std::to_string(over) + ":" + shot(over).string());
  const ShotLook gone = LookAt(shot(fell)), back = LookAt(shot(posed)), faded = LookAt(shot(over));
  // The runner's fur has to add over 1500 orange pixels; comparing with the first shot cancels out
  // orange that belongs to the scenery.
  EXPECT_GT(back.orange, gone.orange + 1500);
  EXPECT_LT(faded.brightness, back.brightness * 0.35);
  EXPECT_EQ(OfType(events, "screen").back()["name"], "ResultUIScreen");
}

TEST_F(HeadlessGameTest, TheDemoPlaysARunWhoseResultMatchesItsEvents) {
  // A stage of pits to jump, a slime, stars and blocks, then ground that ends every run.
  using testing_support::Placed;
  testing_support::TempAssets game;
  // The star at column 15 hangs over the gap in the floor, on the way of a jump, and the slime
  // stands on the ground beyond it.
  const testing_support::TestArea course{
      "Course",
      "##############   ##################",
      {Placed{"Item/Star", 6}, Placed{"Item/BlockBlue", 9}, Placed{"Item/Star", 15, 352},
       Placed{"Enemy/Slime", 26, 512}, Placed{"Item/Star", 30}, Placed{"Item/BlockRed", 33}}};
  testing_support::WriteTestStages(game, testing_support::FlatArea("Start"),
                                   {{course}, {testing_support::Abyss()}});
  const auto events = Events("--assets " + game.Root().string() +
                             " --scene ingameDemoScene --frames 8000 --seed 9");
  ASSERT_EQ(OfType(events, "gameover").size(), 1u);
  EXPECT_EQ(OfType(events, "scene").back()["name"], "OutGameScene");
  EXPECT_FALSE(OfType(events, "jump").empty());  // the autopilot taps
  // The totals are rebuilt from single events, so the result screen's numbers are checked against
  // an independent count.
  int stars = 0, blocks = 0, kills = 0, score = 0;
  for (const json& e : OfType(events, "pickup")) {
    if (e["kind"] == "star") stars += e["count"].get<int>();
    if (e["kind"] == "block") blocks += e["count"].get<int>();
  }
  // Kills of things that are no enemies are logged too and add 0 here.
  for (const json& e : OfType(events, "kill")) kills += e["isEnemy"].get<bool>();
  const auto scores = OfType(events, "score");
  // The score events carry the running total, so the last one is taken and nothing is summed; with
  // none the score stays 0.
  if (!scores.empty()) score = scores.back()["score"];
  // The first stage is not announced by an event, so the count starts at 1.
  int stage = 1;
  for (const json& e : OfType(events, "stage")) stage = e["num"];
  const json result = OfType(events, "gameover")[0]["result"];
  EXPECT_EQ(result["getScoreNum"], stars);
  EXPECT_EQ(result["getTyoBlockNum"], blocks);
  EXPECT_EQ(result["enemyKillNum"], kills);
  EXPECT_EQ(result["finishScore"], score);
  EXPECT_EQ(result["craftNum"], static_cast<int>(OfType(events, "craft").size()));
  EXPECT_EQ(result["finishStageNum"], stage);
  // Keeps the equalities above from passing on a run that collected nothing, where 0 would equal
  // 0.
  EXPECT_GT(stars + blocks, 0);
}

TEST_F(HeadlessGameTest, HeadlessNeverOpensASoundDevice) {
  // SDL's disk driver would write what it plays to this file, were any device opened.
  const auto written = dir.Root() / "device.raw";
  // Set in this process because the child inherits its environment, and removed right after the
  // run so that later tests do not get it.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", written.c_str(), 1);
  // Losing and regaining the focus is included because pausing and resuming sound must not open a
  // device either.
  dir.Write("focus.jsonl",
            "{\"frame\":20,\"focus\":\"lost\"}\n{\"frame\":40,\"focus\":\"gained\"}\n");
  const auto events =
      Events("--scene ingameScene --frames 60 --input " + (dir.Root() / "focus.jsonl").string());
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  EXPECT_FALSE(std::filesystem::exists(written));
  EXPECT_FALSE(OfType(events, "sound").empty()) << "the sounds are still asked for and timed";
  for (const json& e : OfType(events, "log")) {
    EXPECT_EQ(e["message"].get<std::string>().find("sound device"), std::string::npos)
        << "not even tried: " << e.dump();
  }
}

/// Bad data in the start area's map that stops a run from going on.
struct BrokenMap {
  const char* what;
  // Changes the parsed map in place, before it is written back for the program to read.
  std::function<void(json&)> spoil;
  const char* told;  // part of the error the player is told
};

class BrokenContentTest : public HeadlessGameTest, public ::testing::WithParamInterface<BrokenMap> {
 protected:
  // The spoiled map replaces the one in the temporary content before the test body starts the
  // program. The base class supplies the runs, the parameter what to spoil.
  void SetUp() override {
    game.CopyGameContent();
    json map = json::parse(std::ifstream(game.Root() / "maps" / "AreaStart.tmj"));
    GetParam().spoil(map);
    game.Write("maps/AreaStart.tmj", map.dump());
  }
  // Leaves out the headless flag, so that both tests can share it: Run adds the flag, the window
  // test does without.
  std::string Args() const {
    return "--scene ingameScene --frames 30 --assets " + game.Root().string();
  }
  testing_support::TempAssets game;
};

TEST_P(BrokenContentTest, AHeadlessRunEndsWithTheErrorAndAFailingExit) {
  std::string errors;
  // The message must name the kind of trouble, the file and the cause, so that whoever edits the
  // map can find it.
  EXPECT_EQ(Run(Args(), &errors), 1) << GetParam().what;
  EXPECT_NE(errors.find("bad game data"), std::string::npos) << errors;
  EXPECT_NE(errors.find("AreaStart.tmj"), std::string::npos) << errors;
  EXPECT_NE(errors.find(GetParam().told), std::string::npos) << errors;
}

TEST_P(BrokenContentTest, AWindowShowsTheErrorInPlaceOfABlackScreen) {
  const auto shot = dir.Root() / "error.png";
  const auto err = dir.Root() / "stderr.txt";
  // A window on SDL's stand-in video driver: no display is needed.
  const std::string command = std::string("SDL_VIDEODRIVER=dummy ") + MIRO_RUN_BINARY +
                              " --data-dir " + (dir.Root() / "data").string() + " --size 960x540 " +
                              Args() + " --screenshot 5:" + shot.string() + " 2> " + err.string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // Showing the error page does not turn the run into a success; the exit code is the same as
  // without a window.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  ASSERT_TRUE(std::filesystem::exists(shot));
  // Not black: the page's colour, and light text on it somewhere in the upper half.
  EXPECT_NE(Pixel(shot, 480, 500), 0u);
  SDL_Surface* loaded = IMG_Load(shot.string().c_str());
  ASSERT_NE(loaded, nullptr);
  SDL_Surface* page = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  int light = 0;
  // Sampling every second pixel both ways gives 130 rows of 470, or 61100 samples, of which more
  // than 50 must be light. The margins keep the window's edge out of it.
  for (int y = 10; y < 270; y += 2) {
    for (int x = 10; x < 950; x += 2) {
      const uint32_t p = static_cast<uint32_t*>(page->pixels)[y * (page->pitch / 4) + x];
      light += (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) > 200;
    }
  }
  SDL_FreeSurface(page);
  EXPECT_GT(light, 50);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, BrokenContentTest,
    ::testing::Values(BrokenMap{"zstd data",
                                [](json& m) {
                                  // The error has to name the compression, so this case rests on
                                  // the layer's declared format.
                                  m["layers"][0]["encoding"] = "base64";
                                  m["layers"][0]["compression"] = "zstd";
                                  m["layers"][0]["data"] = "KLUv/SAIQQAAAQAAAA==";
                                },
                                "zstd"},
                      BrokenMap{"a missing tileset",
                                [](json& m) {
                                  // The tileset becomes a reference to an outside file that is not
                                  // there, and the error must give that file's name.
                                  m["tilesets"][0] = {{"firstgid", 1}, {"source", "gone.tsj"}};
                                },
                                "gone.tsj"}),
    [](const auto& info) {
      // Test names in gtest may not hold spaces, so the descriptions cannot serve. Names must also
      // be unique, so a third case needs its own branch here.
      return info.index == 0 ? std::string("Zstd") : std::string("MissingTileset");
    });

TEST_F(HeadlessGameTest, BadCommandLinesAndScriptsAreRefusedPlainly) {
  std::string errors;
  // A command line that cannot be read exits with 2, while a bad script file exits with 1, so a
  // caller can tell the two apart.
  EXPECT_EQ(Run("--frames nine", &errors), 2);
  EXPECT_NE(errors.find("--frames needs a whole number"), std::string::npos) << errors;
  dir.Write("bad.jsonl", "{\"frame\":1,\"tap\":[1]}\n");
  EXPECT_EQ(Run("--frames 3 --input " + (dir.Root() / "bad.jsonl").string(), &errors), 1);
  EXPECT_NE(errors.find("bad.jsonl:1: \"tap\" needs [x, y]"), std::string::npos) << errors;
}

TEST_F(HeadlessGameTest, HelpListsEveryFlag) {
  const std::string out = (dir.Root() / "help.txt").string();
  // Called directly because the help goes to standard output, which Run does not catch.
  ASSERT_EQ(std::system((std::string(MIRO_RUN_BINARY) + " --help > " + out).c_str()), 0);
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  for (const char* flag : {"--headless", "--frames", "--seed", "--size", "--data-dir", "--scene",
                           "--input", "--events", "--screenshot", "--dump"}) {
    EXPECT_NE(s.str().find(flag), std::string::npos) << flag;
  }
}

TEST_F(HeadlessGameTest, TheSameSeedGivesTheSameEvents) {
  // Nothing is taken out: the list is turned into one JSON text, so any difference in a field, the
  // time included, or in the order of events fails the test.
  auto strip = [](std::vector<json> events) { return json(events).dump(); };
  const auto a = strip(Events("--scene ingameScene --frames 90 --seed 3"));
  // The second run starts with the save folder the first one left, so saved data must not change
  // these 90 frames either.
  const auto b = strip(Events("--scene ingameScene --frames 90 --seed 3"));
  EXPECT_EQ(a, b);
}

}  // namespace
