#include "player/RayLauncher.h"

#include <gtest/gtest.h>

#include "platform/core/Object.h"
#include "platform/ui/Canvas.h"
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

TEST_F(RayLauncherTest, OnlyAControlOnTheButtonLayerUnderThePointerIsAUiTouch) {
  const int buttons = *rt->Settings().LayerIndex("UIButton");
  EXPECT_FALSE(ray.IsUiTouch());  // no canvas at all
  miro::Object& canvas = rt->CreateObject("Canvas");
  canvas.AddComponent<miro::Canvas>();
  canvas.AddComponent<miro::RectTransform>();
  // A picture at the bottom left, 200 x 100 pixels, and a control at the top right.
  auto element = [&](const char* name, miro::Vec2 anchor, int layer) -> miro::Object& {
    miro::Object& o = rt->CreateObject(name, &canvas);
    auto& r = o.AddComponent<miro::RectTransform>();
    r.anchorMin = r.anchorMax = r.pivot = anchor;
    r.sizeDelta = {200, 100};
    o.AddComponent<miro::Image>().sprite = "ui/panel.png";
    o.SetLayer(layer);
    return o;
  };
  element("picture", {0, 0}, 0);
  miro::Object& control = element("control", {1, 1}, buttons);
  const miro::Vec2 screen = rt->ScreenSize();
  struct Case {
    miro::Vec2 at;
    bool touch;
  };
  for (const Case& c : {Case{{50, screen.y - 50}, false},           // on the picture
                        Case{{screen.x - 50, 50}, true},            // on the control
                        Case{{screen.x - 250, 50}, false},          // just left of it
                        Case{{screen.x - 50, 150}, false},          // just below it
                        Case{{screen.x / 2, screen.y / 2}, false}}) {  // on nothing
    rt->GetInput().MovePointer(c.at);
    EXPECT_EQ(ray.IsUiTouch(), c.touch) << c.at.x << "," << c.at.y;
  }
  rt->GetInput().MovePointer({screen.x - 50, 50});
  control.SetActive(false);  // a hidden control takes no touch
  EXPECT_FALSE(ray.IsUiTouch());
}

}  // namespace
