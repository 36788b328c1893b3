// `miro-run --check-content`, the real program: the shipped content passes, and a copy with a
// mistake of every kind seeded in it gets every one reported (not only the first) and fails.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/TestRuntime.h"

namespace {

using nlohmann::json;

/// Runs the check on an assets folder; its exit code, and what it printed.
int Check(const std::filesystem::path& assets, std::string& output) {
  testing_support::TempAssets scratch;
  const auto out = scratch.Root() / "out.txt";
  const std::string command = std::string(MIRO_RUN_BINARY) + " --check-content --assets " +
                              assets.string() + " > " + out.string() + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  output = s.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

json ReadJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  return json::parse(in);
}
void WriteJson(const std::filesystem::path& file, const json& j) {
  std::ofstream(file) << j.dump(1);
}
json& Layer(json& map, const std::string& name) {
  for (json& l : map["layers"]) {
    if (l["name"] == name) return l;
  }
  throw std::runtime_error("no layer " + name);
}

TEST(ContentCheckTest, TheShippedContentPasses) {
  std::string output;
  EXPECT_EQ(Check(MIRO_ASSET_DIR, output), 0) << output;
  EXPECT_NE(output.find("check-content: 0 errors"), std::string::npos) << output;
}

TEST(ContentCheckTest, EverySeededMistakeIsReportedAndTheCheckFails) {
  testing_support::TempAssets copy;
  copy.CopyGameContent();
  const auto& root = copy.Root();
  // A pit no jump clears, and a star pushed off the map's right edge.
  json area02 = ReadJson(root / "maps/Area02.tmj");
  json& floor = Layer(area02, "Floor");
  const int width = area02["width"];
  for (int r = 0; r < area02["height"]; ++r) {
    for (int c = 8; c < 30; ++c) floor["data"][static_cast<size_t>(r * width + c)] = 0;
  }
  Layer(area02, "Objects")["objects"][0]["x"] = 3000;
  WriteJson(root / "maps/Area02.tmj", area02);
  // An object naming no template.
  json area03 = ReadJson(root / "maps/Area03.tmj");
  json& object = Layer(area03, "Objects")["objects"][1];
  object["type"] = "Item/Starr";
  WriteJson(root / "maps/Area03.tmj", area03);
  // The floor layer misnamed.
  json area04 = ReadJson(root / "maps/Area04.tmj");
  Layer(area04, "Floor")["name"] = "Ground";
  WriteJson(root / "maps/Area04.tmj", area04);
  // A mistyped field, a missing picture, a stage whose weights add up to nothing, a stray map.
  json star = ReadJson(root / "templates/Item/Star.json");
  for (json& c : star["components"]) {
    if (c["type"] == "ItemStar") c["basicPointz"] = 3;
  }
  WriteJson(root / "templates/Item/Star.json", star);
  json slime = ReadJson(root / "templates/Enemy/Slime.json");
  for (json& c : slime["components"]) {
    if (c["type"] == "SpriteRenderer") c["sprite"] = "enemies/slimy.svg";
  }
  WriteJson(root / "templates/Enemy/Slime.json", slime);
  json stage = ReadJson(root / "data/Stage/StageData02.json");
  for (json& row : stage["AreaSelectDatas"]) row["RateSelect"] = 0;
  WriteJson(root / "data/Stage/StageData02.json", stage);
  std::filesystem::copy_file(root / "maps/Area05.tmj", root / "maps/Spare.tmj");

  std::string output;
  EXPECT_EQ(Check(root, output), 1) << output;
  const std::string expected[] = {
      "warning: " + (root / "maps/Area02.tmj").string() +
          ": layer \"Floor\", column 8: the runner cannot get past column 8",
      "maps/Area02.tmj: layer \"Objects\", object 1: stands outside the map",
      "error: " + (root / "maps/Area03.tmj").string() + ": layer \"Objects\", object " +
          std::to_string(object["id"].get<int>()) + ", its class (the template it places): " +
          "no template \"Item/Starr\" (the templates in Item/: Item/BlockBlue",
      "error: " + (root / "maps/Area04.tmj").string() +
          ": the map: has no floor layer, so the area would have no ground (its tile layers: "
          "Decor, Ground): name the floor layer \"Floor\"",
      "templates/Item/Star.json: components[1](ItemStar).basicPointz: unknown field (the fields: "
      "basicPoint",
      "templates/Enemy/Slime.json: components[4](SpriteRenderer).sprite: no picture "
      "\"enemies/slimy.svg\" in pictures/ (beside it: enemies/",
      "stage 2 (Stage/StageData02): the weights of its rows (RateSelect) add up to 0",
      "warning: " + (root / "maps/Spare.tmj").string() + ": no template uses this map",
  };
  for (const std::string& e : expected) {
    EXPECT_NE(output.find(e), std::string::npos) << "not reported: " << e << "\n" << output;
  }
}

}  // namespace
