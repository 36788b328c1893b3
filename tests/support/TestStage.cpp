/*
 * Generates small stages on top of a copy of the game's content. Each area becomes a Tiled map
 * plus a template that points to it; each stage becomes an area list plus a one-row table, and the
 * settings file ties the stages together. The helpers at the end make common areas and change a
 * player form's parameters.
 */
#include "support/TestStage.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

namespace testing_support {

namespace {

using nlohmann::json;

constexpr int kColumns = 40;
constexpr int kRows = 11;
constexpr int kGroundTop = 8;  // the row the ground's top tiles are in
// Tiles of the game's ground tileset: the grassy top and the earth under it.
constexpr int kTopTile = 2;
constexpr int kEarthTile = 6;

// Each character of the area's floor string describes one column: '#' is ground from row 8 down,
// '|' is earth from top to bottom, and a space is a gap. The cells are stored row by row, so
// column 3 of row 8 is at 8 * 40 + 3 = 323.
json Map(const TestArea& area) {
  std::vector<int> floor(kColumns * kRows, 0);
  for (int c = 0; c < kColumns; ++c) {
    // Columns past the end of the string count as ground, so "# " gives a gap at column 1 only and
    // an empty string gives flat ground.
    const char kind = c < static_cast<int>(area.floor.size()) ? area.floor[c] : '#';
    for (int r = 0; r < kRows; ++r) {
      int tile = 0;
      if (kind == '|') tile = kEarthTile;
      if (kind == '#' && r >= kGroundTop) tile = r == kGroundTop ? kTopTile : kEarthTile;
      floor[static_cast<size_t>(r * kColumns + c)] = tile;
    }
    // A gap in the first or last column still gets one earth tile in row 0, so neither edge column
    // is ever wholly empty.
    if (kind == ' ' && (c == 0 || c == kColumns - 1)) floor[static_cast<size_t>(c)] = kEarthTile;
  }
  json objects = json::array();
  int id = 0;
  for (const Placed& p : area.objects) {
    ++id;
    // The column is counted in tiles and moved to its middle, so column 3 gives 3.5 * 64 = 224,
    // while y is taken as it is, in pixels.
    objects.push_back({{"id", id},
                       {"name", "Placed" + std::to_string(id)},
                       {"type", p.type},
                       {"point", true},
                       {"x", (p.column + 0.5) * 64},
                       {"y", p.y},
                       {"width", 0},
                       {"height", 0}});
  }
  auto layer = [](int id, const char* name) {
    return json{{"id", id},        {"name", name}, {"type", "tilelayer"},
                {"x", 0},          {"y", 0},       {"width", kColumns},
                {"height", kRows}, {"opacity", 1}, {"visible", true}};
  };
  json decor = layer(1, "Decor");
  decor["data"] = std::vector<int>(kColumns * kRows, 0);
  json ground = layer(2, "Floor");
  ground["data"] = floor;
  return {{"type", "map"},
          {"version", "1.8"},
          {"orientation", "orthogonal"},
          {"renderorder", "right-down"},
          {"width", kColumns},
          {"height", kRows},
          {"tilewidth", 64},
          {"tileheight", 64},
          {"infinite", false},
          {"nextlayerid", 4},
          {"nextobjectid", id + 1},
          {"tilesets", json::array({{{"firstgid", 1}, {"source", "ground.tsj"}}})},
          {"layers", json::array({decor,
                                  ground,
                                  {{"id", 3},
                                   {"name", "Objects"},
                                   {"type", "objectgroup"},
                                   {"x", 0},
                                   {"y", 0},
                                   {"opacity", 1},
                                   {"visible", true},
                                   {"draworder", "topdown"},
                                   {"objects", objects}}})}};
}

void WriteArea(TempAssets& game, const TestArea& area) {
  game.Write("maps/" + area.name + ".tmj", Map(area).dump());
  game.Write("templates/Area/" + area.name + ".json",
             json{{"name", area.name},
                  {"components",
                   json::array({{{"type", "AreaBehaviour"}, {"tilemapFloor", "Floor#TileMap"}}})},
                  {"map", {{"file", area.name + ".tmj"}, {"origin", {-9.6, -5.4}}}}}
                 .dump());
}

}  // namespace

void WriteTestStages(TempAssets& game, const TestArea& start,
                     const std::vector<std::vector<TestArea>>& stages) {
  // Must come first, as the copy would overwrite the stage settings written below.
  game.CopyGameContent();
  std::set<std::string> written;
  auto write = [&](const TestArea& area) {
    // An area may be used in many places but is written once. The name alone decides, so a second
    // area with the same name and other content is ignored.
    if (written.insert(area.name).second) WriteArea(game, area);
  };
  write(start);
  json stageFiles = json::array();
  for (size_t s = 0; s < stages.size(); ++s) {
    const std::string name = "TestStage" + std::to_string(s + 1);
    json list = json::array();
    for (size_t i = 0; i < 5; ++i) {
      // Repeats the given areas until there are five: two areas a and b give a, b, a, b, a. A
      // stage must name at least one area, or the remainder would divide by zero.
      const TestArea& area = stages[s][i % stages[s].size()];
      write(area);
      list.push_back("Area/" + area.name);
    }
    game.Write("data/Stage/" + name + "List.json", json{{"ListAreaPrefabs", list}}.dump());
    game.Write(
        "data/Stage/" + name + ".json",
        json{{"AreaSelectDatas",
              json::array({{{"RateSelect", 1}, {"AreaPrefabData", "Stage/" + name + "List"}}})}}
            .dump());
    stageFiles.push_back("Stage/" + name);
  }
  game.Write(
      "data/Stage/GameStageSettingData.json",
      json{{"AreaPrefabDataStart", "Area/" + start.name}, {"StageDatas", stageFiles}}.dump());
}

// The parameter file must already be there, for example from WriteTestStages. Given fields replace
// those of the same name and the rest keep their values.
void PinFormParam(TempAssets& game, const std::string& form, const nlohmann::json& fields) {
  const auto file = game.Root() / "data" / "Player" / (form + "Param.json");
  json param = json::parse(std::ifstream(file));
  param.update(fields);
  std::ofstream(file) << param.dump();
}

TestArea FlatArea(const std::string& name, std::vector<Placed> objects) {
  return {name, "", std::move(objects)};
}

TestArea Abyss() {
  // All 40 columns need a space here, because a shorter string would leave ground at the right
  // end.
  return {"Abyss", std::string(40, ' '), {}};
}

}  // namespace testing_support
