#include "player/RayLauncher.h"

#include <gtest/gtest.h>

#include "platform/core/Object.h"
#include "support/TestRuntime.h"

namespace {

class RayLauncherTest : public ::testing::Test {
 protected:
  miro::BoxCollider& Box(float x, float y = 0, int layer = 0) {
    miro::Object& o = rt->CreateObject("box" + std::to_string(static_cast<int>(x)));
    o.SetLocalPosition({x, y, 0});
    o.SetLayer(layer);
    return o.AddComponent<miro::BoxCollider>();
  }
  testing_support::TempAssets assets;
  testing_support::TestRuntime rt{assets.Root()};
  RayLauncher ray;
};

TEST_F(RayLauncherTest, CastAllYieldsTheFiveNearestAndCanBeWalkedAgain) {
  for (int i = 1; i <= 7; ++i) Box(2.0f * i);
  const RayLauncher::Hits hits = ray.CircleCastAll({0, 0}, 0.3f, {1, 0}, 30, ~0u);
  std::vector<std::string> first, second;
  for (miro::Collider* c : hits) first.push_back(c->GetObject().Name());
  for (miro::Collider* c : hits) second.push_back(c->GetObject().Name());
  EXPECT_EQ(first, (std::vector<std::string>{"box2", "box4", "box6", "box8", "box10"}));
  EXPECT_EQ(first, second);
}

TEST_F(RayLauncherTest, NothingOnThePathIsAnEmptySequence) {
  Box(5, 10);
  EXPECT_TRUE(ray.CircleCastAll({0, 0}, 0.3f, {1, 0}, 30, ~0u).empty());
  EXPECT_EQ(ray.CircleCast({0, 0}, 0.3f, {1, 0}, 30, ~0u), nullptr);
  EXPECT_EQ(ray.RayShot({0, 0}, {1, 0}, 30, ~0u, {1, 0, 0, 1}), nullptr);
}

TEST_F(RayLauncherTest, ACircleStartingInsideAColliderReportsIt) {
  miro::BoxCollider& ground = Box(0);
  EXPECT_EQ(ray.CircleCast({0, 0.2f}, 0.25f, {0, -1}, 0.1f, ~0u), &ground);
  const uint32_t withoutDefault = ~1u;
  EXPECT_EQ(ray.CircleCast({0, 0.2f}, 0.25f, {0, -1}, 0.1f, withoutDefault), nullptr);
}

TEST_F(RayLauncherTest, NoUiIsUnderThePointerYet) { EXPECT_FALSE(ray.IsUiTouch()); }

}  // namespace
