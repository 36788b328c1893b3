#pragma once

// The Tiled fixture maps (tests/platform/content/tiled/), copied into a test's assets and built
// the way an area's map is, from the .tmx or the .tmj (the test's parameter).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/content/TiledMap.h"
#include "platform/core/ContentError.h"
#include "platform/core/Fields.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "platform/render/TileMap.h"
#include "support/TestRuntime.h"

namespace tiled_test {

/// What the fixtures' template "Thing" carries: fields that map properties set.
struct FixtureMarker final : miro::Component {
  int points = 1;
  std::string picture;
  void Describe(miro::FieldReader& f) override {
    f.Field("points", points, 0, 1000);
    f.Field("picture", picture);
  }
};

/// A component that needs the map's floor layer, as an area's does.
struct FloorUser final : miro::Component {
  miro::Handle<miro::TileMap> floor;
  void Describe(miro::FieldReader& f) override { f.Field("floor", floor); }
};

class TiledFixtureTest : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    testing_support::Registry().Add<FixtureMarker>("FixtureMarker");
    testing_support::Registry().Add<FloorUser>("FloorUser");
  }

  /// The fixtures and the template "Thing" in the test's assets.
  TiledFixtureTest();
  /// The fixture folder (maps/, pictures/, rendered/).
  static std::filesystem::path Fixtures();

  /// ".tmx" or ".tmj".
  std::string Format() const { return GetParam(); }

  /// An area built from the map (named without its extension), its grid's bottom-left corner
  /// at `origin`.
  miro::Object* Area(const std::string& map, miro::Vec2 origin = {0, 0}) {
    // One template for each map (and origin): templates are read once and kept.
    const std::string name = "Area/" + map + std::to_string(origin.x) + std::to_string(origin.y);
    assets.Write("templates/" + name + ".json",
                 R"({"name":"Area","map":{"file":")" + map + Format() + R"(","origin":[)" +
                     std::to_string(origin.x) + "," + std::to_string(origin.y) + "]}}");
    return rt->Spawn(name);
  }
  /// The error that building the map is, or "" when it builds.
  std::string Error(const std::string& map) {
    assets.Write("templates/Bad.json",
                 R"({"name":"Bad","map":{"file":")" + map + Format() + R"("}})");
    testing_support::TestRuntime fresh(assets.Root());
    try {
      fresh->Templates().Load("Bad");
    } catch (const miro::ContentError& e) {
      return e.what();
    }
    return "";
  }
  std::vector<miro::Object*> Things(miro::Object& area) {
    std::vector<miro::Object*> found;
    for (miro::Object* child : area.Children()) {
      if (child->GetComponent<FixtureMarker>()) found.push_back(child);
    }
    return found;
  }

  testing_support::TempAssets assets;
  std::unique_ptr<testing_support::TestRuntime> rt =
      std::make_unique<testing_support::TestRuntime>(assets.Root());
};

}  // namespace tiled_test
