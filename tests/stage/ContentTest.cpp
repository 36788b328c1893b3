// Checks of the authored content itself: every area loads, is wide enough, starts and ends with
// ground so that areas join, every stage table can fill its batches, and every picture named is
// there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/TileMap.h"
#include "platform/ui/Canvas.h"
#include "stage/AreaBehaviour.h"
#include "stage/StageData.h"
#include "stage/StageManager.h"
#include "stage/StageScrollBehaviour.h"
#include "support/TestRuntime.h"

namespace {

class ContentTest : public ::testing::Test {
 protected:
  testing_support::TestRuntime rt{MIRO_ASSET_DIR};
  const GameStageSettingData& Settings() {
    miro::DataRef<GameStageSettingData> ref;
    miro::ReadValue(nlohmann::json("Stage/GameStageSettingData"), ref,
                    miro::FieldContext{"test", "", &rt->Templates(), nullptr});
    settings = ref;
    return *settings.Get();
  }
  miro::DataRef<GameStageSettingData> settings;
};

TEST_F(ContentTest, StagesAreSafeAndUseSeveralRowsAndWeights) {
  const GameStageSettingData& s = Settings();
  EXPECT_GE(s.StageDatas.size(), 3u);
  miro::LogCapture log;
  EXPECT_TRUE(StageManager::IsStageDataSafety(s));
  std::set<int> weights;
  for (const auto& stage : s.StageDatas) {
    EXPECT_GE(stage->AreaSelectDatas.size(), 2u);
    for (const auto& row : stage->AreaSelectDatas) weights.insert(row.RateSelect);
  }
  EXPECT_GE(weights.size(), 3u);
}

TEST_F(ContentTest, EveryAreaIsWideEnoughAndJoinsItsNeighbours) {
  const GameStageSettingData& s = Settings();
  std::set<std::string> areas{s.AreaPrefabDataStart.Path()};
  for (const auto& stage : s.StageDatas) {
    for (const auto& row : stage->AreaSelectDatas) {
      for (const auto& t : row.AreaPrefabData->ListAreaPrefabs) areas.insert(t.Path());
    }
  }
  EXPECT_GE(areas.size(), 13u);  // twelve areas and the start
  for (const std::string& path : areas) {
    auto t = rt->Templates().Load(path);
    ASSERT_TRUE(t) << path;
    miro::Object* area = rt->Instantiate(*t);
    AreaBehaviour* behaviour = area->GetComponent<AreaBehaviour>();
    ASSERT_TRUE(behaviour) << path;
    const miro::Vec3 size = behaviour->GetSizeTilemap();
    // Wider than the widest landscape view (21:9 is 25.2 units), so five slots always do.
    EXPECT_GE(size.x, 25.2f) << path;
    const miro::TileMap* floor = behaviour->tilemapFloor.Get();
    EXPECT_EQ(floor->Bounds().column, 0) << path;
    // The bottom row runs from edge to edge or at least touches both: areas meet on ground.
    const int bottom = floor->height - 1;
    EXPECT_NE(floor->At(0, bottom), 0) << path;
    EXPECT_NE(floor->At(floor->width - 1, bottom), 0) << path;
    rt->Destroy(*area);
  }
  rt.Frames(1);
}

TEST_F(ContentTest, TheStartAreaIsFlatAndSafe) {
  auto t = rt->Templates().Load(Settings().AreaPrefabDataStart.Path());
  miro::Object* area = rt->Instantiate(*t);
  const miro::TileMap* floor = area->GetComponent<AreaBehaviour>()->tilemapFloor.Get();
  int top = -1;
  for (int c = 0; c < floor->width; ++c) {
    int r = 0;
    while (r < floor->height && floor->At(c, r) == 0) ++r;
    if (top < 0) top = r;
    EXPECT_EQ(r, top) << "column " << c;  // one ground height, no gaps or steps
  }
}

TEST_F(ContentTest, BackgroundPicturesShareOneAspectRatio) {
  auto t = rt->Templates().Load("Stage/StageScroll");
  ASSERT_TRUE(t);
  miro::Object* o = rt->Instantiate(*t);
  const auto& pictures = o->GetComponent<StageScrollBehaviour>()->spritesBackground;
  ASSERT_GE(pictures.size(), 3u);
  const miro::Vec2 first = miro::PictureSize(pictures[0]);
  ASSERT_GT(first.y, 0);
  for (const auto& p : pictures) {
    const miro::Vec2 size = miro::PictureSize(p);
    EXPECT_NEAR(size.x / size.y, first.x / first.y, 1e-3) << p;
  }
}

// A picture named anywhere in the content (templates, data, scenes) is one of the pictures: a
// picture renamed or removed would otherwise only show as an empty place on the screen.
TEST_F(ContentTest, EveryPictureTheContentNamesExists) {
  const std::filesystem::path assets = MIRO_ASSET_DIR;
  std::vector<std::string> missing;
  int named = 0;
  std::function<void(const nlohmann::json&, const std::string&)> walk =
      [&](const nlohmann::json& v, const std::string& file) {
        if (v.is_object() || v.is_array()) {
          for (const auto& item : v) walk(item, file);
        } else if (v.is_string()) {
          const std::string s = v.get<std::string>();
          if (!s.ends_with(".svg") && !s.ends_with(".png")) return;
          ++named;
          if (!std::filesystem::is_regular_file(assets / "pictures" / s))
            missing.push_back(file + ": " + s);
        }
      };
  for (const char* dir : {"templates", "data", "scenes"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(assets / dir)) {
      if (entry.path().extension() != ".json") continue;
      std::ifstream in(entry.path());
      walk(nlohmann::json::parse(in), std::filesystem::relative(entry.path(), assets).string());
    }
  }
  EXPECT_GT(named, 100);
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

}  // namespace
