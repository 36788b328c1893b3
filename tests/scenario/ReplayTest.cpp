// Runs recorded as replays and played again: the real program, headless, --record, --verify and
// --replay, and the replays the game keeps in its data folder.
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/AtomicFile.h"
#include "replay/Replay.h"
#include "support/KnownCourse.h"
#include "support/TestRuntime.h"

extern char** environ;

namespace {

using nlohmann::json;

class ReplayTest : public ::testing::Test {
 protected:
  ReplayTest() { testing_support::WriteKnownCourse(game.Root()); }

  /// Runs miro-run with the arguments; its exit code. Its standard output is kept in `out`.
  int Run(const std::string& args) {
    const auto outFile = dir.Root() / "stdout.txt";
    const std::string command = std::string(MIRO_RUN_BINARY) + " --data-dir " +
                                (dir.Root() / "data").string() + " " + args + " > " +
                                outFile.string() + " 2> " + (dir.Root() / "stderr.txt").string();
    const int status = std::system(command.c_str());
    out = miro::ReadWholeFile(outFile).value_or("");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  /// --verify of a replay file: its exit code, and the line of findings in `found`.
  int Verify(const std::filesystem::path& file, const std::string& more = "") {
    const int code = Run("--verify " + file.string() + " " + more);
    found = json::parse(out, nullptr, false);
    EXPECT_TRUE(found.is_object()) << out;
    return code;
  }
  std::string Assets() const { return " --assets " + game.Root().string() + " "; }
  /// A script of taps at the frames given, at the middle of the screen.
  std::string Taps(const std::vector<int>& frames) {
    std::string text;
    for (int f : frames) text += "{\"frame\":" + std::to_string(f) + ",\"tap\":[960,540]}\n";
    dir.Write("taps.jsonl", text);
    return " --input " + (dir.Root() / "taps.jsonl").string() + " ";
  }
  Replay Read(const std::filesystem::path& file) {
    return DecodeReplay(miro::ReadWholeFile(file).value());
  }
  std::filesystem::path Write(const std::string& name, const Replay& r) {
    const auto file = dir.Root() / name;
    miro::WriteWholeFile(file, EncodeReplay(r));
    return file;
  }

  testing_support::TempAssets game;
  testing_support::TempAssets dir;
  std::string out;
  json found;
};

// A run that the player started from the title, and the demo's autopilot playing, both verify:
// every input, the autopilot's taps and crafts included, goes in where a replay puts it back.
TEST_F(ReplayTest, PlayersAndDemoRunsVerify) {
  struct Case {
    const char* what;
    std::string args;
    bool finished;
  };
  const Case cases[] = {
      {"a run from the title, jumping, that ends at the slime",
       Assets() + "--frames 900 --seed 3" + Taps({10, 130, 139, 160, 171, 190, 220, 223}), true},
      {"the demo, crafting, stopped by --frames", "--scene ingameDemoScene --seed 4 --frames 3000",
       false},
      {"the demo at a phone's size and safe area",
       "--scene ingameDemoScene --seed 7 --frames 1800 --size 2400x1080 --safe-area 100,0,80,20",
       false},
  };
  for (const Case& c : cases) {
    const auto file = dir.Root() / "run.mrr";
    std::filesystem::remove(file);
    ASSERT_EQ(Run("--headless --record " + file.string() + " " + c.args), 0) << c.what;
    const Replay r = Read(file);
    EXPECT_EQ(r.finished, c.finished) << c.what;
    EXPECT_GT(r.frames, 300u) << c.what;
    EXPECT_EQ(r.hashes.size(), r.frames / 60) << c.what;
    const std::string assets = c.finished ? Assets() : "";
    EXPECT_EQ(Verify(file, assets), 0) << c.what << ": " << out;
    EXPECT_EQ(found["reproduced"], true) << c.what;
    EXPECT_EQ(found["firstDifferentFrame"], nullptr) << c.what;
    EXPECT_EQ(found["frames"], r.frames) << c.what;
    EXPECT_EQ(found["score"], r.result.finishScore) << c.what;
    EXPECT_EQ(found["finished"], c.finished) << c.what;
  }
}

// A new player's first run starts on the first run's own areas: its replay says it was a first
// run and is played again as one; the same replay played as an ordinary run goes another way.
TEST_F(ReplayTest, ANewPlayersFirstRunReplaysAsOne) {
  const auto file = dir.Root() / "first.mrr";
  ASSERT_EQ(Run("--headless --frames 400 --seed 5 --record " + file.string() + Taps({10})), 0);
  Replay r = Read(file);
  EXPECT_TRUE(r.firstRun);
  ASSERT_GE(r.frames, 60u);
  EXPECT_EQ(Verify(file), 0) << out;
  r.firstRun = false;
  EXPECT_EQ(Verify(Write("ordinary.mrr", r)), 1) << out;
  EXPECT_GT(found["firstDifferentFrame"].get<int>(), 0) << out;
}

// Watching a new player's first run shows its hints but teaches the watcher nothing: no hint is
// kept as shown or learnt in the watcher's settings, so their own first run still has them all.
TEST_F(ReplayTest, APlayedBackFirstRunKeepsNoHintInTheWatchersSettings) {
  const auto file = dir.Root() / "first.mrr";
  const auto settings = dir.Root() / "data" / "settings.json";
  auto hintKeys = [&] {
    std::ifstream in(settings);
    if (!in) return 0;
    const nlohmann::json kept = nlohmann::json::parse(in);
    int n = 0;
    for (const auto& [key, value] : kept["values"].items()) n += key.starts_with("hint.") ? 1 : 0;
    return n;
  };
  ASSERT_EQ(Run("--headless --frames 600 --seed 5 --record " + file.string() + Taps({10, 200})), 0);
  ASSERT_TRUE(Read(file).firstRun);
  ASSERT_GT(hintKeys(), 0) << "the player's own first run keeps the hints it showed";
  std::filesystem::remove_all(dir.Root() / "data");
  ASSERT_EQ(Run("--headless --replay " + file.string() + " --frames 600"), 0) << out;
  EXPECT_EQ(hintKeys(), 0);
}

// A replay whose inputs, seed, checks or claimed result were changed, or that is played against
// other content, is refused, naming the first frame that differed.
TEST_F(ReplayTest, AChangedReplayIsRefusedAtTheFirstFrameThatDiffers) {
  const auto file = dir.Root() / "run.mrr";
  ASSERT_EQ(Run("--headless --record " + file.string() + Assets() + "--frames 900 --seed 3" +
                Taps({10, 200, 260})),
            0);
  const Replay run = Read(file);
  ASSERT_TRUE(run.finished);
  // The first jump: its press and its release.
  auto jump = std::find_if(run.inputs.begin() + 1, run.inputs.end(),
                           [](const Replay::Frame& f) { return f.input.pointerDown; });
  ASSERT_NE(jump, run.inputs.end());
  const uint32_t jumpFrame = jump->frame;
  const uint32_t nextCheck = (jumpFrame / 60 + 1) * 60;
  struct Case {
    const char* what;
    std::function<void(Replay&)> change;
    std::string assets;  // a content folder of its own, or the one recorded with
    uint32_t frame;      // the first frame that differs (0: any)
    const char* difference;
  };
  testing_support::TempAssets other;
  other.CopyGameContent();
  for (const char* file :
       {"maps/Scenario.tmj", "templates/Area/Scenario.json", "data/Stage/ScenarioList.json",
        "data/Stage/ScenarioStage.json", "data/Stage/GameStageSettingData.json"}) {
    other.Write(file, miro::ReadWholeFile(game.Root() / file).value());
  }
  json map = json::parse(std::ifstream(other.Root() / "maps" / "Scenario.tmj"));
  map["layers"][2]["objects"][0]["x"] = 20.5 * 64;  // the slime ten columns earlier
  other.Write("maps/Scenario.tmj", map.dump());
  const Case cases[] = {
      {"the first jump left out",
       [&](Replay& r) {
         std::erase_if(r.inputs, [&](const Replay::Frame& f) {
           return f.frame == jumpFrame || f.frame == jumpFrame + 1;
         });
       },
       Assets(), nextCheck, "the state"},
      {"the first jump a frame later",
       [&](Replay& r) {
         for (Replay::Frame& f : r.inputs) {
           if (f.frame == jumpFrame || f.frame == jumpFrame + 1) ++f.frame;
         }
       },
       Assets(), nextCheck, "the state"},
      {"another seed", [](Replay& r) { r.seed ^= 1; }, Assets(), 60, "the state"},
      {"a state hash", [](Replay& r) { r.hashes[3] ^= 1; }, Assets(), 240, "the state"},
      {"a higher score claimed", [](Replay& r) { r.result.finishScore += 1000; }, Assets(),
       run.frames, "the result is not the one recorded"},
      {"more stars claimed", [](Replay& r) { r.result.getScoreNum += 1; }, Assets(), run.frames,
       "the result is not the one recorded"},
      {"played against other content", [](Replay&) {}, " --assets " + other.Root().string(), 0, ""},
  };
  for (const Case& c : cases) {
    Replay changed = run;
    c.change(changed);
    EXPECT_EQ(Verify(Write("changed.mrr", changed), c.assets), 1) << c.what;
    EXPECT_EQ(found["reproduced"], false) << c.what;
    if (c.frame != 0) {
      EXPECT_EQ(found["firstDifferentFrame"], c.frame) << c.what << ": " << out;
      EXPECT_EQ(found["difference"], c.difference) << c.what;
    } else {
      EXPECT_EQ(found["contentMatches"], false) << c.what;
      EXPECT_EQ(found["difference"], "the content") << c.what;
      EXPECT_GT(found["firstDifferentFrame"].get<int>(), 0) << c.what << ": " << out;
    }
  }
  // What the re-play itself came to is reported, not what was claimed.
  Replay higher = run;
  higher.result.finishScore += 1000;
  Verify(Write("higher.mrr", higher), Assets());
  EXPECT_EQ(found["score"], run.result.finishScore);
  EXPECT_EQ(found["claimedScore"], run.result.finishScore + 1000);
}

// A tap on a button names the button: a replay whose taps hit other buttons than the ones it
// names is refused at that very frame.
TEST_F(ReplayTest, ATapIsCheckedAgainstTheButtonItNames) {
  const auto file = dir.Root() / "demo.mrr";
  // The demo's autopilot crafts by tapping the craft button (seed 4 crafts by frame 900).
  ASSERT_EQ(Run("--headless --record " + file.string() +
                " --scene ingameDemoScene --seed 4 --frames 1200"),
            0);
  const Replay run = Read(file);
  auto craft = std::find_if(run.inputs.begin(), run.inputs.end(),
                            [](const Replay::Frame& f) { return !f.clicked.empty(); });
  ASSERT_NE(craft, run.inputs.end()) << "the demo crafted nothing";
  EXPECT_NE(craft->clicked[0].find("CraftButton"), std::string::npos) << craft->clicked[0];
  EXPECT_EQ(craft->pressed, craft->clicked[0]);
  Replay renamed = run;
  for (Replay::Frame& f : renamed.inputs) {
    if (f.frame == craft->frame) f.pressed = "KaloUIScreenManager/screenRoot/Elsewhere";
  }
  EXPECT_EQ(Verify(Write("renamed.mrr", renamed)), 1);
  EXPECT_EQ(found["firstDifferentFrame"], craft->frame) << out;
  EXPECT_NE(found["difference"].get<std::string>().find("Elsewhere"), std::string::npos) << out;
}

// A replay file that is not whole is refused before anything is played, saying why.
TEST_F(ReplayTest, ADamagedReplayIsRefusedUnplayed) {
  const auto file = dir.Root() / "demo.mrr";
  ASSERT_EQ(Run("--headless --record " + file.string() +
                " --scene ingameDemoScene --seed 2 --frames 300"),
            0);
  const std::string bytes = miro::ReadWholeFile(file).value();
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  };
  std::string flipped = bytes;
  flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x20);
  const Case cases[] = {
      {"a byte changed", flipped, "damaged"},
      {"cut short", bytes.substr(0, bytes.size() - 9), "damaged"},
      {"not a replay", "{\"frame\":1}", "not a replay"},
      {"empty", "", "not a replay"},
  };
  for (const Case& c : cases) {
    miro::WriteWholeFile(dir.Root() / "bad.mrr", c.bytes);
    EXPECT_EQ(Verify(dir.Root() / "bad.mrr"), 1) << c.what;
    EXPECT_EQ(found["reproduced"], false) << c.what;
    EXPECT_NE(found["error"].get<std::string>().find(c.says), std::string::npos)
        << c.what << ": " << out;
  }
  EXPECT_EQ(Verify(dir.Root() / "missing.mrr"), 1);
  EXPECT_NE(found["error"].get<std::string>().find("missing.mrr"), std::string::npos) << out;
}

// A run stopped before it ends (a signal here) is written unfinished and verifies up to the last
// frame it played.
TEST_F(ReplayTest, ARunStoppedBySIGTERMIsWrittenUnfinishedAndVerifies) {
  const auto file = dir.Root() / "stopped.mrr";
  const auto events = dir.Root() / "events.jsonl";
  const std::string data = (dir.Root() / "data").string();
  // The demo runs until stopped: no --frames.
  std::vector<std::string> args = {
      MIRO_RUN_BINARY, "--headless", "--data-dir", data,          "--scene",  "ingameDemoScene",
      "--seed",        "6",          "--record",   file.string(), "--events", events.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&quiet);
  // Until the run is under way: its first jump.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (miro::ReadWholeFile(events).value_or("").find("\"jump\"") == std::string::npos &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const Replay r = Read(file);
  EXPECT_GT(r.frames, 0u);
  EXPECT_EQ(Verify(file), 0) << out;
  EXPECT_EQ(found["frames"], r.frames);
  // Unless the demo's run happened to end before the signal, it was cut off.
  if (!r.finished) {
    EXPECT_EQ(found["finished"], false);
    EXPECT_EQ(found["score"], r.result.finishScore);
  }
}

// The game keeps the last run and the best in its data folder; a damaged kept run is moved aside
// and replaced, as the other saved files are.
TEST_F(ReplayTest, TheLastAndTheBestRunAreKept) {
  const auto kept = dir.Root() / "data" / "replays";
  // A run that ends at the slime without a jump, and one that jumps on the way first.
  ASSERT_EQ(Run("--headless" + Assets() + "--frames 700 --seed 3" + Taps({10})), 0);
  const Replay first = Read(kept / "last.mrr");
  ASSERT_TRUE(first.finished);
  EXPECT_EQ(Read(kept / "best.mrr"), first);
  // A damaged best: moved aside, said so, and the next run kept in its place.
  miro::WriteWholeFile(kept / "best.mrr", "MRREPLAY\x01garbage");
  ASSERT_EQ(Run("--headless" + Assets() + "--frames 700 --seed 3" + Taps({10, 200})), 0);
  const Replay second = Read(kept / "last.mrr");
  EXPECT_NE(second, first);
  EXPECT_EQ(Read(kept / "best.mrr"), second);
  EXPECT_TRUE(std::filesystem::exists(kept / "best.mrr.damaged-1"));
  EXPECT_NE(
      miro::ReadWholeFile(dir.Root() / "stderr.txt")->find("best.mrr: the kept run is damaged"),
      std::string::npos);
  // A lower score is the last run, not the best.
  Replay best = Read(kept / "best.mrr");
  best.result.finishScore = 1000000;
  miro::WriteWholeFile(kept / "best.mrr", EncodeReplay(best));
  ASSERT_EQ(Run("--headless" + Assets() + "--frames 700 --seed 3" + Taps({10})), 0);
  EXPECT_EQ(Read(kept / "last.mrr"), first);
  EXPECT_EQ(Read(kept / "best.mrr"), best);
}

// --replay plays a replay back on screen: what it shows is what the run showed, frame for frame,
// under the HUD's "REPLAY" mark.
TEST_F(ReplayTest, APlayedBackRunLooksAsItDid) {
  const auto file = dir.Root() / "demo.mrr";
  const auto live = dir.Root() / "live.png";
  const auto back = dir.Root() / "back.png";
  const auto tree = dir.Root() / "back.json";
  ASSERT_EQ(
      Run("--headless --record " + file.string() +
          " --scene ingameDemoScene --seed 4 --frames 900 --size 2400x1080 --screenshot 880:" +
          live.string()),
      0);
  // Played back at the screen it was recorded at (the size is the replay's).
  ASSERT_EQ(Run("--headless --replay " + file.string() +
                " --frames 880 --screenshot 880:" + back.string() + " --dump 880:" + tree.string()),
            0);
  std::ifstream in(tree);
  const json dump = json::parse(in);
  json mark;
  std::function<void(const json&)> find = [&](const json& n) {
    if (n["name"] == "ReplayMark") mark = n;
    for (const json& c : n["children"]) find(c);
  };
  for (const json& o : dump["objects"]) find(o);
  ASSERT_TRUE(mark.contains("rect"));
  ASSERT_TRUE(mark["shown"].get<bool>());
  SDL_Surface* a = IMG_Load(live.string().c_str());
  SDL_Surface* b = IMG_Load(back.string().c_str());
  ASSERT_TRUE(a && b);
  SDL_Surface* one = SDL_ConvertSurfaceFormat(a, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_Surface* two = SDL_ConvertSurfaceFormat(b, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(a);
  SDL_FreeSurface(b);
  ASSERT_TRUE(one && two);
  ASSERT_EQ(one->w, two->w);
  ASSERT_EQ(one->h, two->h);
  const int left = static_cast<int>(mark["rect"][0].get<double>()) - 1;
  const int top = static_cast<int>(mark["rect"][1].get<double>()) - 1;
  const int right = left + static_cast<int>(mark["rect"][2].get<double>()) + 3;
  const int bottom = top + static_cast<int>(mark["rect"][3].get<double>()) + 3;
  int outside = 0;
  int inside = 0;
  for (int y = 0; y < one->h; ++y) {
    const auto* p = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(one->pixels) +
                                                      y * one->pitch);
    const auto* q = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(two->pixels) +
                                                      y * two->pitch);
    for (int x = 0; x < one->w; ++x) {
      if (p[x] == q[x]) continue;
      (x >= left && x < right && y >= top && y < bottom ? inside : outside) += 1;
    }
  }
  SDL_FreeSurface(one);
  SDL_FreeSurface(two);
  EXPECT_EQ(outside, 0) << "pixels that differ outside the mark";
  EXPECT_GT(inside, 500) << "the mark is drawn";
}

}  // namespace
