// A replay played back says so on the HUD: the "REPLAY" mark, clear of the score, the stage and
// the pause button, readable on the smallest screen; a run played live has none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/TestRuntime.h"

namespace {

using nlohmann::json;

class ReplayMarkTest : public ::testing::Test {
 protected:
  testing_support::TempAssets dir;

  void Run(const std::string& args) {
    const std::string command = std::string(MIRO_RUN_BINARY) + " --headless --data-dir " +
                                (dir.Root() / "data").string() + " " + args + " > /dev/null 2> " +
                                (dir.Root() / "stderr.txt").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  json Tree(const std::string& name) {
    std::ifstream in(dir.Root() / name);
    return json::parse(in);
  }
  /// The HUD's element of that name, in a dump.
  static const json* Hud(const json& tree, const std::string& name) {
    const json* found = nullptr;
    std::function<void(const json&, bool)> walk = [&](const json& n, bool inHud) {
      inHud = inHud || n["name"] == "InGameUIScreen";
      if (inHud && n["name"] == name) found = &n;
      for (const json& c : n["children"]) walk(c, inHud);
    };
    for (const json& o : tree["objects"]) walk(o, false);
    return found;
  }
  static bool Overlap(const json& a, const json& b) {
    const auto& r = a["rect"];
    const auto& s = b["rect"];
    return r[0].get<double>() < s[0].get<double>() + s[2].get<double>() &&
           s[0].get<double>() < r[0].get<double>() + r[2].get<double>() &&
           r[1].get<double>() < s[1].get<double>() + s[3].get<double>() &&
           s[1].get<double>() < r[1].get<double>() + r[3].get<double>();
  }
};

TEST_F(ReplayMarkTest, ARunPlayedBackIsMarkedOnTheHudAndALiveOneIsNot) {
  for (const std::string size : {"1334x750", "915x412", "1080x1920", "2400x1080"}) {
    SCOPED_TRACE(size);
    const std::string file = (dir.Root() / ("run" + size + ".mrr")).string();
    // The demo's run, recorded; then played back at the screen it was played at.
    Run("--scene ingameDemoScene --seed 4 --frames 300 --size " + size + " --record " + file +
        " --dump 250:" + (dir.Root() / "live.json").string());
    Run("--replay " + file + " --frames 260 --screenshot 250:" +
        (dir.Root() / "back.png").string() + " --dump 250:" + (dir.Root() / "back.json").string());
    const json live = Tree("live.json");
    const json back = Tree("back.json");
    const json* liveMark = Hud(live, "ReplayMark");
    ASSERT_TRUE(liveMark);
    EXPECT_FALSE((*liveMark)["shown"].get<bool>()) << "a live run is no replay";

    const json* mark = Hud(back, "ReplayMark");
    ASSERT_TRUE(mark);
    ASSERT_TRUE((*mark)["shown"].get<bool>());
    const json* label = nullptr;
    for (const json& c : (*mark)["children"]) {
      if (c["name"] == "Label") label = &c;
    }
    ASSERT_TRUE(label);
    EXPECT_EQ((*label)["text"], "REPLAY");
    EXPECT_TRUE((*label)["shown"].get<bool>());
    if (size == "1334x750") {
      EXPECT_GE((*label)["fontPx"].get<int>(), 24) << "readable on the smallest screen";
    }
    // On the screen, and over none of the HUD's panels and buttons.
    const auto& r = (*mark)["rect"];
    const int w = std::stoi(size), h = std::stoi(size.substr(size.find('x') + 1));
    EXPECT_GE(r[0].get<double>(), 0);
    EXPECT_GE(r[1].get<double>(), 0);
    EXPECT_LE(r[0].get<double>() + r[2].get<double>(), w);
    EXPECT_LE(r[1].get<double>() + r[3].get<double>(), h);
    for (const char* other : {"ScorePanel", "StagePanel", "PauseButton", "Blocks", "CraftButton"}) {
      const json* o = Hud(back, other);
      ASSERT_TRUE(o) << other;
      EXPECT_FALSE(Overlap(*mark, *o)) << "the mark over the " << other;
    }
  }
}

}  // namespace
