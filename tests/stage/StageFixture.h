#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/TestRuntime.h"

namespace stage_test {

/// Content for the stage tests: areas of a given width (a one-row floor), stage tables, the
/// streamer and scroller templates, and background pictures.
class StageFixture : public ::testing::Test {
 protected:
  StageFixture() {
    assets.Write("scenes/Run.json", R"({"objects":[
        {"name":"Main Camera","components":[{"type":"Camera"}]}]})");
    assets.Write("templates/Stage/AreaManager.json",
                 R"({"name":"AreaManager","components":[{"type":"AreaManager"}]})");
  }

  /// An area template "Area/<name>" whose floor is `width` cells wide.
  void Area(const std::string& name, int width) {
    std::string cells;
    for (int i = 0; i < width; ++i) cells += (i ? ",1" : "1");
    assets.Write("templates/Area/" + name + ".json",
                 R"({"name":")" + name +
                     R"(","components":[{"type":"AreaBehaviour","tilemapFloor":"Floor#TileMap"}],
                  "children":[{"name":"Floor","components":[{"type":"TileMap","width":)" +
                     std::to_string(width) + R"(,"height":1,"cells":[)" + cells + "]}]}]}");
  }
  void List(const std::string& name, const std::string& areas) {
    assets.Write("data/" + name + ".json", R"({"ListAreaPrefabs":[)" + areas + "]}");
  }
  void Stage(const std::string& name, const std::string& rows) {
    assets.Write("data/" + name + ".json", R"({"AreaSelectDatas":[)" + rows + "]}");
  }
  void Settings(const std::string& stages, const std::string& start = "Area/Start") {
    assets.Write("data/Settings.json",
                 R"({"AreaPrefabDataStart":")" + start + R"(","StageDatas":[)" + stages + "]}");
  }
  /// The stage manager's object, with the given settings and no background.
  void Manager(bool withBackground = false) {
    assets.Write("templates/StageManager.json",
                 std::string(R"({"name":"Stage","components":[{"type":"StageManager",
                   "prefabAreaManager":"Stage/AreaManager",)") +
                     (withBackground ? R"("prefabStageScroll":"Stage/Scroll",)" : "") +
                     R"("gameStageSettingData":"Settings"}]})");
  }

  testing_support::TempAssets assets;
  std::unique_ptr<testing_support::TestRuntime> runtime;

  testing_support::TestRuntime& Start(miro::Vec2 screen = {1920, 1080}) {
    runtime = std::make_unique<testing_support::TestRuntime>(assets.Root());
    (*runtime)->SetScreenSize(screen);
    (*runtime)->LoadScene("Run");
    return *runtime;
  }
};

}  // namespace stage_test
