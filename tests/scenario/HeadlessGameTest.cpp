// Whole-game scenarios: the real program, headless, read through its event log.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using nlohmann::json;

class HeadlessGameTest : public ::testing::Test {
 protected:
  testing_support::TempAssets dir;  // a scratch folder (its content is not used as assets)

  /// Runs miro-run with the arguments; returns its exit code.
  int Run(const std::string& args, std::string* errors = nullptr) {
    const auto err = dir.Root() / "stderr.txt";
    const std::string command = std::string(MIRO_RUN_BINARY) + " --headless --data-dir " +
                                (dir.Root() / "data").string() + " " + args + " 2> " + err.string();
    const int status = std::system(command.c_str());
    if (errors) {
      std::ifstream in(err);
      std::stringstream s;
      s << in.rdbuf();
      *errors = s.str();
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<json> Events(const std::string& args) {
    const auto file = dir.Root() / "events.jsonl";
    EXPECT_EQ(Run("--events " + file.string() + " " + args), 0);
    std::vector<json> events;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) events.push_back(json::parse(line));
    return events;
  }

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
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    const uint32_t p = static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF;
    SDL_FreeSurface(s);
    return p;
  }
};

TEST_F(HeadlessGameTest, StartsInTheOutGameSceneAndAsksForTheTitle) {
  const auto events = Events("--frames 5");
  const auto scenes = OfType(events, "scene");
  ASSERT_EQ(scenes.size(), 1u);
  EXPECT_EQ(scenes[0]["name"], "OutGameScene");
  bool titleMissing = false;
  for (const json& e : OfType(events, "log")) {
    if (e["level"] == "error" &&
        e["message"] == "TitleUIScreen:は存在しないのでシーンを切り替えできませんでした。") {
      titleMissing = true;
    }
  }
  EXPECT_TRUE(titleMissing);
  for (const json& e : events) {
    EXPECT_TRUE(e.contains("frame") && e.contains("time") && e.contains("type")) << e.dump();
  }
}

TEST_F(HeadlessGameTest, ARunSetsUpAndItsCoverFadesAway) {
  const auto early = dir.Root() / "early.png";
  const auto late = dir.Root() / "late.png";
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
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
  // The cover is nearly opaque black at the start and gone later, showing the background.
  auto brightness = [](uint32_t p) { return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF); };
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
  std::vector<std::string> names;
  for (const json& o : tree["objects"]) names.push_back(o["name"]);
  for (const char* wanted : {"Main Camera", "InGameEntryPoint", "KaloSceneManager",
                             "SimpleFadeManager", "KaloUIScreenManager", "screenRoot",
                             "KaloInGameManager", "inGameObjectRoot"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
  }
  const json& camera = tree["objects"][0];
  EXPECT_EQ(camera["components"], json::array({"Camera"}));
  EXPECT_EQ(camera["position"], json::array({0, 0, -10}));
  EXPECT_EQ(camera["layer"], "Default");
}

TEST_F(HeadlessGameTest, AreasStreamAndStagesRiseEveryFiveAreas) {
  const auto shot = dir.Root() / "level.png";
  const auto events = Events("--scene ingameScene --frames 3600 --seed 5 --screenshot 600:" + shot.string());
  int destroyed = 0;
  int created = 0;
  std::vector<std::pair<int, int>> stageAt;  // (stage, destroyed areas so far)
  for (const json& e : events) {
    if (e["type"] == "area" && e["action"] == "destroyed") {
      ++destroyed;
      EXPECT_LE(e["x"].get<double>(), -49.6 + 1e-3);  // past the view's left edge
    }
    if (e["type"] == "area" && e["action"] == "created") ++created;
    if (e["type"] == "stage") stageAt.emplace_back(e["num"].get<int>(), destroyed);
  }
  // 3600 frames at 10 units a second: 60 s, 600 units: 15 areas of 40 go by.
  EXPECT_GE(destroyed, 13);
  EXPECT_GE(created, destroyed + 2);
  ASSERT_GE(stageAt.size(), 2u);
  EXPECT_EQ(stageAt[0], std::make_pair(2, 6));
  EXPECT_EQ(stageAt[1], std::make_pair(3, 11));
  EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST_F(HeadlessGameTest, TheStartAreaFollowsTheScreensWidth) {
  for (const auto& [size, x] : {std::pair{"1920x1080", 0.0}, std::pair{"2400x1080", -2.4}}) {
    const auto file = dir.Root() / "tree.json";
    ASSERT_EQ(Run(std::string("--scene ingameScene --frames 1 --size ") + size + " --dump 1:" + file.string()), 0);
    std::ifstream in(file);
    const json tree = json::parse(in);
    bool found = false;
    auto walk = [&](auto& self, const json& o) -> void {
      if (o["name"] == "AreaStart") {
        EXPECT_NEAR(o["position"][0].get<double>(), x, 1e-4) << size;
        found = true;
      }
      for (const json& c : o["children"]) self(self, c);
    };
    for (const json& o : tree["objects"]) walk(walk, o);
    EXPECT_TRUE(found) << size;
  }
}

TEST_F(HeadlessGameTest, BadCommandLinesAndScriptsAreRefusedPlainly) {
  std::string errors;
  EXPECT_EQ(Run("--frames nine", &errors), 2);
  EXPECT_NE(errors.find("--frames needs a whole number"), std::string::npos) << errors;
  dir.Write("bad.jsonl", "{\"frame\":1,\"tap\":[1]}\n");
  EXPECT_EQ(Run("--frames 3 --input " + (dir.Root() / "bad.jsonl").string(), &errors), 1);
  EXPECT_NE(errors.find("bad.jsonl:1: \"tap\" needs [x, y]"), std::string::npos) << errors;
}

TEST_F(HeadlessGameTest, HelpListsEveryFlag) {
  const std::string out = (dir.Root() / "help.txt").string();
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
  auto strip = [](std::vector<json> events) { return json(events).dump(); };
  const auto a = strip(Events("--scene ingameScene --frames 90 --seed 3"));
  const auto b = strip(Events("--scene ingameScene --frames 90 --seed 3"));
  EXPECT_EQ(a, b);
}

}  // namespace
