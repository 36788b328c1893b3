/*
 * Checks which colliders a RayLauncher's circle casts and rays report, and when a pointer press
 * counts as a touch on the UI. The cast tests lay boxes in an otherwise empty runtime and cast
 * along an axis. The touch test builds a small canvas and runs one frame per pointer state,
 * because the pointer reaches the runtime only when a frame polls the input source.
 */
#include <gtest/gtest.h>

#include "platform/core/Input.h"
#include "platform/core/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "player/RayLauncher.h"
#include "support/TestRuntime.h"

namespace {

class RayLauncherTest : public ::testing::Test {
 protected:
  // The name keeps only the whole part of x, so boxes meant to be told apart by name need
  // different whole x values.
  miro::BoxCollider& Box(float x, float y = 0, int layer = 0) {
    miro::Object& o = rt->CreateObject("box" + std::to_string(static_cast<int>(x)));
    o.SetLocalPosition({x, y, 0});
    o.SetLayer(layer);
    return o.AddComponent<miro::BoxCollider>();
  }
  // Declared before the runtime, which is built from this folder's root and so must also be
  // destroyed first.
  testing_support::TempAssets assets;
  testing_support::TestRuntime rt{assets.Root()};
  RayLauncher ray;
};

TEST_F(RayLauncherTest, CastAllYieldsTheFiveNearestAndCanBeWalkedAgain) {
  // Boxes stand at x = 2, 4, ... 14, all within the cast's 30 units, so box12 and box14 are left
  // out by the limit of five and not by distance.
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
  // Clears bit 0, the bit of layer 0 on which Box() puts the ground, so the same cast now finds
  // nothing.
  const uint32_t withoutDefault = ~1u;
  EXPECT_EQ(ray.CircleCast({0, 0.2f}, 0.25f, {0, -1}, 0.1f, withoutDefault), nullptr);
}

struct PressAt final : miro::InputSource {
  miro::Vec2 at;
  bool press = true;  // else the pointer only moves there
  void Poll(miro::Input& input, uint64_t) override {
    if (press) {
      input.PressPointer(at);
    } else {
      input.MovePointer(at);
    }
  }
};

TEST_F(RayLauncherTest, APressTouchesUiOnlyOverAControlOnTheButtonLayer) {
  PressAt pointer;
  rt->SetInputSource(&pointer);
  rt->SetScreenSize({1920, 1080});
  miro::Object& canvas = rt->CreateObject("canvas");
  canvas.AddComponent<miro::Canvas>();
  // Two elements of 200x200 pixels: a plain picture on the left, a button on the right.
  auto element = [&](const char* name, float x, int layer) -> miro::Object& {
    miro::Object& o = rt->CreateObject(name, &canvas);
    auto& r = o.AddComponent<miro::RectTransform>();
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.anchoredPosition = {x, 0};
    r.sizeDelta = {200, 200};
    o.AddComponent<miro::Image>();
    o.SetLayer(layer);
    return o;
  };
  const int uiButton = *rt->Settings().LayerIndex("UIButton");
  element("picture", 0, *rt->Settings().LayerIndex("UI"));
  miro::Object& button = element("button", 400, uiButton);
  button.AddComponent<miro::Button>();
  struct Case {
    miro::Vec2 at;
    bool touch;
  };
  for (const Case& c :
       {Case{{100, 1000}, false}, Case{{500, 1000}, true}, Case{{1000, 500}, false}}) {
    // Pointer y runs down from the top while the elements are anchored at the bottom: y = 1000 on
    // a 1080-high screen is 80 pixels up, inside both 200-pixel elements. The button spans x from
    // 400 to 600, so 500 hits it.
    pointer.at = c.at;
    rt.Frames(1);
    EXPECT_EQ(ray.IsUiTouch(), c.touch) << c.at.x << "," << c.at.y;
  }
  pointer.press = false;
  pointer.at = {500, 1000};
  rt.Frames(1);
  EXPECT_FALSE(ray.IsUiTouch()) << "a pointer over the button without a press this frame";
  pointer.press = true;
  button.SetActive(false);
  pointer.at = {500, 1000};
  rt.Frames(1);
  EXPECT_FALSE(ray.IsUiTouch()) << "a hidden button is not there";
}

}  // namespace
