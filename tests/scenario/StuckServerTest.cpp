// The real program against a ranking server that drips its answer a byte at a time and never
// finishes: a headless run still ends and still stops on SIGTERM, and a window still exits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/DripServer.h"
#include "support/HeadlessGame.h"
#include "support/TestStage.h"

extern char** environ;

namespace {

using nlohmann::json;

class StuckServerTest : public ::testing::Test {
 protected:
  StuckServerTest() {
    std::filesystem::create_directories(game.Root() / "data");
    std::ofstream(game.Root() / "data" / "settings.json")
        << json{{"values", {{"ranking.serverUrl", {{"string", drip.Url()}}}}}}.dump();
  }

  /// Starts the program; the environment as given.
  pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<std::string> all = {MIRO_RUN_BINARY, "--data-dir", (game.Root() / "data").string(),
                                    "--events", events().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&quiet);
    return pid;
  }
  /// The exit code, or -1 when the program had not ended after a minute (it is then killed):
  /// a guard against a hang, not a measure of speed.
  static int Exit(pid_t pid) {
    for (int i = 0; i < 6000; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  std::filesystem::path events() const { return game.Root() / "events.jsonl"; }
  std::vector<json> Events() const {
    std::vector<json> list;
    std::ifstream in(events());
    for (std::string line; std::getline(in, line);) list.push_back(json::parse(line));
    return list;
  }
  /// A tap on the title's ranking button, as an input script.
  std::string TapRanking(int frame) {
    const auto dump = game.Root() / "title.json";
    EXPECT_EQ(game.Run("--frames 21 --dump 20:" + dump.string()), 0);
    const json tree = json::parse(std::ifstream(dump));
    std::vector<double> rect;
    auto find = [&](auto& self, const json& o) -> void {
      if (o.contains("name") && o["name"] == "RankingButton")
        rect = o["rect"].get<std::vector<double>>();
      for (const char* list : {"objects", "children"}) {
        if (o.contains(list))
          for (const json& c : o[list]) self(self, c);
      }
    };
    find(find, tree);
    EXPECT_EQ(rect.size(), 4u);
    if (rect.size() != 4) return "";
    return game.Script(
        "tap.jsonl", {{{"frame", frame}, {"tap", {rect[0] + rect[2] / 2, rect[1] + rect[3] / 2}}}});
  }

  testing_support::DripServer drip;
  testing_support::HeadlessGame game;
};

TEST_F(StuckServerTest, AHeadlessRunEndsWithTheBoardOffline) {
  const std::string script = TapRanking(30);
  const pid_t pid = Spawn({"--headless", "--frames", "60", "--input", script});
  ASSERT_EQ(Exit(pid), 0) << "the run waited on the server for ever";
  std::vector<std::string> actions;
  for (const json& e : Events()) {
    if (e["type"] == "ranking") actions.push_back(e["action"]);
  }
  EXPECT_EQ(actions, (std::vector<std::string>{"open", "failed"}));
  EXPECT_GE(drip.Connections(), 1);
}

TEST_F(StuckServerTest, AHeadlessRunWaitingOnTheServerStopsOnSigterm) {
  const std::string script = TapRanking(30);
  const pid_t pid = Spawn({"--headless", "--input", script});
  while (drip.Connections() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_EQ(Exit(pid), 0) << "SIGTERM was not honoured";
  const auto list = Events();
  ASSERT_FALSE(list.empty());
  EXPECT_TRUE(list.back()["message"].get<std::string>().starts_with("stopped by SIGTERM"))
      << list.back();
}

TEST_F(StuckServerTest, AWindowsGameExitsWithARequestInFlight) {
  // A run that takes a star and falls into a pit soon after; its result opens the board for a
  // first best, whose request drips; the frames asked for end while it does (the board opens
  // near frame 390, the request would give up some 500 frames later). A window's frames come at
  // the display's pace: each frame not needed here is a sixtieth of a second waited.
  testing_support::TempAssets assets;
  const testing_support::TestArea start{
      "Start", std::string(14, '#') + std::string(26, ' '), {{"Item/Star", 8}}};
  testing_support::WriteTestStages(assets, start, {{testing_support::Abyss()}});
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const pid_t pid = Spawn({"--assets", assets.Root().string(), "--scene", "ingameScene", "--size",
                           "640x360", "--frames", "600"});
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_EQ(Exit(pid), 0) << "the window's game waited on the server at its end";
  int opened = 0;
  for (const json& e : Events()) opened += e["type"] == "ranking" && e["action"] == "open";
  EXPECT_EQ(opened, 1);
  EXPECT_GE(drip.Connections(), 1);
}

}  // namespace
