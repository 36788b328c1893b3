/*
 * Builds a copy of the game's content whose stages all use one authored area. The copy comes
 * first, because the later writes derive the area's map from a copied one and replace the copied
 * stage settings.
 */
#include "support/KnownCourse.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/store/AtomicFile.h"

namespace testing_support {

void WriteKnownCourse(const std::filesystem::path& root) {
  using nlohmann::json;
  const std::filesystem::path game = MIRO_ASSET_DIR;
  std::filesystem::create_directories(root);
  for (const char* dir :
       {"settings", "templates", "scenes", "data", "maps", "pictures", "fonts", "sounds"}) {
    std::filesystem::copy(game / dir, root / dir,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
  }
  json map = json::parse(std::ifstream(root / "maps" / "AreaStart.tmj"));
  // Zero is the empty tile, so this clears all 440 cells of the first layer; the second layer is
  // kept from AreaStart.
  map["layers"][0]["data"] = std::vector<int>(440, 0);
  // The slime replaces all of the map's own objects. Its x is 30.5 * 64 = 1952, the middle of
  // column 30, and its y is 8 * 64 = 512, the top edge of row 8, both counted from 0.
  map["layers"][2]["objects"] = json::array({{{"id", 30},
                                              {"name", "Slime"},
                                              {"type", "Enemy/Slime"},
                                              {"point", true},
                                              {"x", 30.5 * 64},
                                              {"y", 8 * 64},
                                              {"width", 0},
                                              {"height", 0}}});
  auto write = [&](const char* file, const std::string& text) {
    miro::WriteWholeFile(root / file, text);
  };
  write("maps/Scenario.tmj", map.dump());
  write("templates/Area/Scenario.json",
        R"({"name":"Scenario","components":[{"type":"AreaBehaviour",
        "tilemapFloor":"Floor#TileMap"}],"map":{"file":"Scenario.tmj","origin":[-9.6,-5.4]}})");
  // The area is listed five times to fill a whole stage without start areas in between.
  write("data/Stage/ScenarioList.json", R"({"ListAreaPrefabs":["Area/Scenario","Area/Scenario",
        "Area/Scenario","Area/Scenario","Area/Scenario"]})");
  write("data/Stage/ScenarioStage.json",
        R"({"AreaSelectDatas":[{"RateSelect":1,"AreaPrefabData":"Stage/ScenarioList"}]})");
  write("data/Stage/GameStageSettingData.json", R"({"AreaPrefabDataStart":"Area/AreaStart",
        "StageDatas":["Stage/ScenarioStage","Stage/ScenarioStage","Stage/ScenarioStage"]})");
}

}  // namespace testing_support
