// `miro-run --watch --area`: the real program in a window on a virtual display (xvfb-run), with
// a designer's map saved while it runs: broken (the error page shows), then mended with a new
// object (the run starts again on the area, and the object is in it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/TestRuntime.h"

namespace {

std::string Text(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AreaWatchTest, ASavedMapIsReadAgainAndTheRunStartsAgainOnIt) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs xvfb-run (tools/setup.sh installs it)";
  }
  testing_support::TempAssets game;
  game.CopyGameContent();
  testing_support::TempAssets dir;
  const auto map = game.Root() / "maps/Area01.tmj";
  // The designer's two saves: an object of a template that is not there, then a star named
  // "fresh" in its place.
  nlohmann::json area = nlohmann::json::parse(Text(map));
  for (auto& layer : area["layers"]) {
    if (layer["type"] != "objectgroup") continue;
    layer["objects"][0]["type"] = "Item/Starr";
    dir.Write("broken.tmj", area.dump());
    layer["objects"][0]["type"] = "Item/Star";
    layer["objects"][0]["name"] = "fresh";
    dir.Write("mended.tmj", area.dump());
  }
  const auto events = dir.Root() / "events.jsonl";
  const auto errors = dir.Root() / "errors.txt";
  std::string dumps;
  for (int frame = 100; frame <= 340; frame += 40) {
    dumps += " --dump " + std::to_string(frame) + ":" +
             (dir.Root() / ("dump" + std::to_string(frame) + ".json")).string();
  }
  const std::string waitFor =
      R"(wait_for() { for i in $(seq 1 400); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done; return 1; }
)";
  dir.Write(
      "run.sh",
      waitFor + std::string(MIRO_RUN_BINARY) + " --assets " + game.Root().string() +
          " --watch --area Area/Area01 --scene ingameDemoScene --frames 360 --events " +
          events.string() + " --data-dir " + (dir.Root() / "data").string() + dumps +
          " >/dev/null 2>" + errors.string() + " &\ngame=$!\n" + "wait_for " + events.string() +
          " '\"runstart\"'\nsleep 0.5\ncp " + (dir.Root() / "broken.tmj").string() + " " +
          map.string() + "\nwait_for " + errors.string() + " 'bad game data'\nsleep 0.5\ncp " +
          (dir.Root() / "mended.tmj").string() + " " + map.string() + "\nwait $game\nexit 0\n");
  const std::string command = "timeout 120 xvfb-run -a -s '-screen 0 1280x720x24' bash " +
                              (dir.Root() / "run.sh").string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);

  const std::string log = Text(events);
  EXPECT_NE(log.find("watch: maps/Area01.tmj changed: the run starts again on Area/Area01"),
            std::string::npos)
      << log.substr(0, 2000);
  EXPECT_NE(Text(errors).find("Area01.tmj: layer \"Objects\", object 1, its class (the template "
                              "it places): no template \"Item/Starr\""),
            std::string::npos)
      << Text(errors);
  // Once mended, the run plays the area again with the new star in it.
  bool fresh = false;
  for (int frame = 100; frame <= 340; frame += 40) {
    fresh |= Text(dir.Root() / ("dump" + std::to_string(frame) + ".json")).find("\"fresh\"") !=
             std::string::npos;
  }
  EXPECT_TRUE(fresh) << "no dump shows the mended map's star";
}

}  // namespace
