// `miro-run --check-content`, the real program: the shipped content passes, and a copy with a
// mistake of every kind seeded in it gets every one reported (not only the first) and fails;
// moving platforms and springs count in the runner's way across an area.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/TestRuntime.h"
#include "support/TestStage.h"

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
  EXPECT_NE(output.find("check-content: 0 errors, 0 warnings"), std::string::npos) << output;
}

/// A moving platform or a spring in a fixture area: where it stands (its centre's column, the
/// height its object stands at) and the fields its properties set.
struct Ride {
  const char* type;
  float column;
  int height;
  json properties = json::array();
};

/// An area of fourteen rows whose floor stands `heights[c]` cells high in column c (0: a pit),
/// with rides placed in it.
struct RideCase {
  const char* name;
  std::vector<int> heights;
  std::vector<Ride> rides;
  const char* warning;  // words of the crossing's warning, or "" for none
};

/// Fifty columns of ground three cells high, changed to `height` in columns [from, to).
std::vector<int> Floor(std::vector<std::tuple<int, int, int>> changes) {
  std::vector<int> heights(50, 3);
  for (auto [from, to, height] : changes) {
    for (int c = from; c < to; ++c) heights[static_cast<size_t>(c)] = height;
  }
  return heights;
}

json Float(const char* name, float value) {
  return {{"name", name}, {"type", "float"}, {"value", value}};
}

const RideCase kRideCases[] = {
    // A platform carried from column 12 to column 24 over a pit of 37: gaps of 5.5, 9, 16.5.
    {"APlatformThatBridgesAPit",
     Floor({{5, 42, 0}}),
     {{"Gimmick/MovingPlatform", 12, 3,
       json::array({Float("PathMover.travelX", 12), Float("PathMover.travelY", 0)})}},
     ""},
    // Carried only to column 18: from its far end the other side is 22.5 cells on.
    {"APlatformTooShortForThePit",
     Floor({{5, 42, 0}}),
     {{"Gimmick/MovingPlatform", 12, 3,
       json::array({Float("PathMover.travelX", 6), Float("PathMover.travelY", 0)})}},
     "column 19.5: the runner cannot get past column 19.5: the next ground starts 22.5 cells"},
    // A wall ten cells high; a lift whose top goes up six cells before it.
    {"ALiftBeforeAHighWall",
     Floor({{20, 50, 13}}),
     {{"Gimmick/MovingPlatform", 17, 3,
       json::array({Float("PathMover.travelX", 0), Float("PathMover.travelY", 6)})}},
     ""},
    {"AHighWallWithoutItsLift",
     Floor({{20, 50, 13}}),
     {},
     "column 20: the runner cannot get past column 20: the next ground starts 0 cells further on, "
     "10 higher"},
    // A step eight cells high, and the template's own spring in a hole before it, flush.
    {"ASpringBeforeAHighStep",
     Floor({{12, 13, 2}, {16, 50, 11}}),
     {{"Gimmick/Spring", 12.5f, 2}},
     ""},
    {"AWeakSpringBeforeAHighStep",
     Floor({{12, 13, 2}, {16, 50, 11}}),
     {{"Gimmick/Spring", 12.5f, 2, json::array({Float("Spring.pushPower", 300)})}},
     "column 16: the runner cannot get past column 16: the next ground starts 0 cells further "
     "on, 8 higher"},
};

TEST(ContentCheckTest, WhatCarriesOrThrowsTheRunnerCountsInItsCrossing) {
  testing_support::TempAssets copy;
  copy.CopyGameContent();
  const auto& root = copy.Root();
  // The runner's form as the cases are worked out for: two jumps, ten cells a second.
  testing_support::PinFormParam(copy, "MiroRun", {{"jumpNum", 2}, {"stageSpeed", 10}});
  const json shipped = ReadJson(root / "maps/Area23.tmj");  // for its tileset
  const json area = ReadJson(root / "templates/Area/Area23.json");
  for (const RideCase& c : kRideCases) {
    const int rows = 14, columns = static_cast<int>(c.heights.size());
    json map = shipped;
    map["width"] = columns;
    map["height"] = rows;
    json data = json::array();
    for (int r = 0; r < rows; ++r) {
      for (int col = 0; col < columns; ++col) {
        data.push_back(r >= rows - c.heights[static_cast<size_t>(col)] ? 1 : 0);
      }
    }
    json objects = json::array();
    for (const Ride& ride : c.rides) {
      objects.push_back({{"id", objects.size() + 1},
                         {"name", ""},
                         {"type", ride.type},
                         {"point", true},
                         {"x", ride.column * 64},
                         {"y", (rows - ride.height) * 64},
                         {"properties", ride.properties}});
    }
    map["layers"] = json::array(
        {{{"type", "tilelayer"},
          {"id", 1},
          {"name", "Floor"},
          {"width", columns},
          {"height", rows},
          {"x", 0},
          {"y", 0},
          {"visible", true},
          {"opacity", 1},
          {"data", data}},
         {{"type", "objectgroup"}, {"id", 2}, {"name", "Objects"}, {"objects", objects}}});
    WriteJson(root / "maps" / (std::string(c.name) + ".tmj"), map);
    json uses = area;
    uses["name"] = c.name;
    uses["map"]["file"] = std::string(c.name) + ".tmj";
    WriteJson(root / "templates/Area" / (std::string(c.name) + ".json"), uses);
  }

  std::string output;
  EXPECT_EQ(Check(root, output), 0) << output;
  for (const RideCase& c : kRideCases) {
    const std::string crossing =
        "warning: " + (root / "maps" / (std::string(c.name) + ".tmj")).string() +
        ": layer \"Floor\", ";
    const size_t at = output.find(crossing);
    if (std::string(c.warning).empty()) {
      EXPECT_EQ(at, std::string::npos) << c.name << "\n" << output;
    } else {
      EXPECT_NE(output.find(crossing + c.warning), std::string::npos)
          << c.name << ": not reported: " << c.warning << "\n"
          << output;
    }
  }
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
