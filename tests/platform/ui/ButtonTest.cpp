#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/core/Input.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "support/TestRuntime.h"

using miro::Button;
using miro::RectTransform;
using miro::Vec2;
using testing_support::TempAssets;
using testing_support::TestRuntime;

namespace {

/// Pointer events by frame, as the scripted input gives them.
class PointerScript final : public miro::InputSource {
 public:
  void Down(uint64_t frame, Vec2 at) {
    events[frame].push_back([at](miro::Input& i) { i.PressPointer(at); });
  }
  void Up(uint64_t frame, Vec2 at) {
    events[frame].push_back([at](miro::Input& i) { i.ReleasePointer(at); });
  }
  void On(uint64_t frame, std::function<void(miro::Input&)> what) {
    events[frame].push_back(std::move(what));
  }
  void Poll(miro::Input& input, uint64_t frame) override {
    for (auto& e : events[frame]) e(input);
  }

 private:
  std::map<uint64_t, std::vector<std::function<void(miro::Input&)>>> events;
};

/// Notes, in its every-frame hook, how many clicks the frame has seen so far.
class ClickWatcher final : public miro::Component {
 public:
  const int* clicks = nullptr;
  std::vector<int> seen;

 protected:
  void OnUpdate() override { seen.push_back(*clicks); }
};

class ButtonTest : public ::testing::Test {
 protected:
  ButtonTest() {
    rt->SetScreenSize({1920, 1080});
    rt->SetInputSource(&script);
    rt->Ui().onClick = [this](Button& b) { clicked.push_back(miro::PathOf(b.GetObject())); };
  }
  // A button of 200x100 canvas units with its bottom left at (x, y), y up.
  Button& MakeButton(const std::string& name, float x, float y, miro::Object* parent = nullptr) {
    miro::Object& o = rt->CreateObject(name, parent ? parent : &canvasObject);
    auto& r = o.AddComponent<RectTransform>();
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.anchoredPosition = {x, y};
    r.sizeDelta = {200, 100};
    o.AddComponent<miro::Image>();
    return o.AddComponent<Button>();
  }
  // Screen pixel (y down) of a canvas point (y up).
  static Vec2 At(float x, float y) { return {x, 1080 - y}; }
  void Tap(Vec2 down, Vec2 up) {
    const uint64_t f = rt->FrameCount() + 1;
    script.Down(f, down);
    script.Up(f + 1, up);
    rt.Frames(2);
  }

  TempAssets assets;
  TestRuntime rt{assets.Root()};
  PointerScript script;
  std::vector<std::string> clicked;
  miro::Object& canvasObject = rt->CreateObject("canvas");
  miro::Canvas& canvas = canvasObject.AddComponent<miro::Canvas>();
};

TEST_F(ButtonTest, APressAndAReleaseOnTheSameButtonClickIt) {
  Button& a = MakeButton("a", 100, 100);
  Button& b = MakeButton("b", 400, 100);
  int aClicks = 0;
  a.onClick.AddListener([&] { ++aClicks; });
  struct Case {
    const char* what;
    Vec2 down, up;
    int clicks;
  };
  const Case cases[] = {
      {"inside, inside", At(150, 150), At(160, 140), 1},
      {"pressed on a, released on b", At(150, 150), At(450, 150), 0},
      {"pressed outside, released on a", At(1000, 900), At(150, 150), 0},
      {"pressed on a, released outside", At(150, 150), At(1000, 900), 0},
  };
  for (const Case& c : cases) {
    aClicks = 0;
    clicked.clear();
    Tap(c.down, c.up);
    EXPECT_EQ(aClicks, c.clicks) << c.what;
    EXPECT_EQ(clicked.size(), static_cast<size_t>(c.clicks)) << c.what;
  }
  Tap(At(450, 150), At(450, 150));
  EXPECT_EQ(clicked, std::vector<std::string>{"canvas/b"});
  // Down and up within one frame: the same rules.
  for (const Case& c : cases) {
    aClicks = 0;
    script.On(rt->FrameCount() + 1, [c](miro::Input& in) {
      in.PressPointer(c.down);
      in.ReleasePointer(c.up);
    });
    rt.Frames(1);
    EXPECT_EQ(aClicks, c.clicks) << c.what << ", in one frame";
  }
  (void)b;
}

TEST_F(ButtonTest, ADisabledOrHiddenButtonDoesNotClick) {
  Button& a = MakeButton("a", 100, 100);
  int clicks = 0;
  a.onClick.AddListener([&] { ++clicks; });
  a.interactable = false;
  Tap(At(150, 150), At(150, 150));
  a.interactable = true;
  a.SetEnabled(false);
  Tap(At(150, 150), At(150, 150));
  a.SetEnabled(true);
  a.GetObject().SetActive(false);
  Tap(At(150, 150), At(150, 150));
  EXPECT_EQ(clicks, 0);
  a.GetObject().SetActive(true);
  // Disabled between press and release: the release does not click.
  script.Down(rt->FrameCount() + 1, At(150, 150));
  rt.Frames(1);
  EXPECT_TRUE(a.IsPressed());
  a.interactable = false;
  script.Up(rt->FrameCount() + 1, At(150, 150));
  rt.Frames(1);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(a.IsPressed());
}

TEST_F(ButtonTest, HandlersAddAndRemoveAndCodeCanRaiseTheClick) {
  Button& a = MakeButton("a", 100, 100);
  std::vector<int> calls;
  const int one = a.onClick.AddListener([&] { calls.push_back(1); });
  a.onClick.AddListener([&] { calls.push_back(2); });
  a.Click();
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  EXPECT_EQ(clicked, std::vector<std::string>{"canvas/a"}) << "a click from code is logged too";
  a.onClick.RemoveListener(one);
  a.Click();
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
  a.onClick.RemoveAllListeners();
  a.Click();
  EXPECT_EQ(calls.size(), 3u);
  // A handler that replaces the handlers does not run the new ones in the same click.
  a.onClick.AddListener([&] {
    a.onClick.RemoveAllListeners();
    a.onClick.AddListener([&] { calls.push_back(9); });
  });
  a.Click();
  EXPECT_EQ(calls.size(), 3u);
  a.Click();
  EXPECT_EQ(calls.back(), 9);
}

TEST_F(ButtonTest, TheRayCastListsElementsFrontToBackAcrossCanvases) {
  Button& back = MakeButton("back", 100, 100);
  back.GetObject().SetLayer(3);
  // A later sibling is drawn over the first; a label is no target unless told.
  Button& front = MakeButton("front", 150, 120);
  auto& label = rt->CreateObject("label", &front.GetObject()).AddComponent<miro::Text>();
  label.GetObject().AddComponent<RectTransform>().sizeDelta = {1000, 1000};
  // A second canvas sorted above the first.
  miro::Object& top = rt->CreateObject("top");
  top.AddComponent<miro::Canvas>().sortingOrder = 5;
  MakeButton("overlay", 120, 110, &top);

  const auto hits = rt->Ui().RaycastAll(At(170, 150));
  std::vector<std::string> names;
  for (const auto& h : hits) names.push_back(h.object->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"overlay", "front", "back"}));
  EXPECT_TRUE(rt->Ui().RaycastAll(At(1500, 900)).empty());

  // The front-most element takes the press: the overlay, not the buttons behind it.
  int frontClicks = 0;
  front.onClick.AddListener([&] { ++frontClicks; });
  Tap(At(170, 150), At(170, 150));
  EXPECT_EQ(clicked, std::vector<std::string>{"top/overlay"});
  EXPECT_EQ(frontClicks, 0);
}

TEST_F(ButtonTest, APanelInFrontBlocksAndAMaskLimitsWhereChildrenAreHit) {
  Button& a = MakeButton("a", 100, 100);
  int clicks = 0;
  a.onClick.AddListener([&] { ++clicks; });
  miro::Object& panel = rt->CreateObject("panel", &canvasObject);
  auto& pr = panel.AddComponent<RectTransform>();
  pr.anchorMin = {0, 0};
  pr.anchorMax = {1, 1};
  pr.sizeDelta = {0, 0};
  auto& cover = panel.AddComponent<miro::Image>();
  Tap(At(150, 150), At(150, 150));
  EXPECT_EQ(clicks, 0) << "the panel in front takes the tap";
  cover.raycastTarget = false;
  Tap(At(150, 150), At(150, 150));
  EXPECT_EQ(clicks, 1);

  // A mask of 100x100 at the origin: its child button sticks out of it and is hit only inside.
  miro::Object& maskObject = rt->CreateObject("mask", &canvasObject);
  auto& mr = maskObject.AddComponent<RectTransform>();
  mr.anchorMin = mr.anchorMax = mr.pivot = {0, 0};
  mr.sizeDelta = {100, 100};
  maskObject.AddComponent<miro::Mask>();
  Button& masked = MakeButton("masked", 50, 50, &maskObject);
  EXPECT_EQ(rt->Ui().RaycastAll(At(75, 75)).front().object, &masked.GetObject());
  EXPECT_TRUE(rt->Ui().RaycastAll(At(150, 75)).empty())
      << "outside the mask the button is not there";
}

// A shortcut clicks where a tap clicks, at the input step before the frame's hooks run, and only
// while a tap could click the button; not while the game is paused, unless the button's tree
// keeps running.
TEST_F(ButtonTest, ShortcutsClickAtTheInputStepWhileATapCould) {
  Button& craft = MakeButton("craft", 100, 100);
  craft.shortcuts = {"MouseRight", "LeftShift"};
  int clicks = 0;
  craft.onClick.AddListener([&] { ++clicks; });
  ClickWatcher& watcher = rt->CreateObject("watcher").AddComponent<ClickWatcher>();
  watcher.clicks = &clicks;
  rt.Frames(1);
  auto right = [](miro::Input& in) { in.PressRight(); };
  auto shift = [](miro::Input& in) { in.PressKey("LeftShift"); };
  auto space = [](miro::Input& in) { in.PressKey("Space"); };
  auto tap = [](miro::Input& in) {
    in.PressPointer(At(150, 150));
    in.ReleasePointer(At(150, 150));
  };
  struct Case {
    const char* what;
    std::function<void(miro::Input&)> input;
    std::function<void()> before;  // sets the button up
    int clicks;
  };
  const Case cases[] = {
      {"right button", right, [] {}, 1},
      {"left shift", shift, [] {}, 1},
      {"another key", space, [] {}, 0},
      {"a tap in one frame, for comparison", tap, [] {}, 1},
      {"not interactable", shift, [&] { craft.interactable = false; }, 0},
      {"hidden", right, [&] { craft.GetObject().SetActive(false); }, 0},
      {"paused", shift, [&] { rt->SetPaused(true); }, 0},
      {"paused, kept running", shift,
       [&] {
         rt->SetPaused(true);
         canvasObject.AddComponent<miro::UpdateWhenPaused>();
       },
       1},
  };
  for (const Case& c : cases) {
    craft.interactable = true;
    craft.GetObject().SetActive(true);
    rt->SetPaused(false);
    c.before();
    rt.Frames(1);  // a pause starts with the next frame
    clicks = 0;
    watcher.seen.clear();
    script.On(rt->FrameCount() + 1, c.input);
    rt.Frames(1);
    EXPECT_EQ(clicks, c.clicks) << c.what;
    if (!rt->Paused()) {
      ASSERT_EQ(watcher.seen.size(), 1u) << c.what;
      EXPECT_EQ(watcher.seen[0], c.clicks) << c.what << ": clicked before the frame's hooks";
    }
  }
  EXPECT_EQ(clicked.size(), 4u);
}

// The press is cast once: what is under it stays known for the rest of its frame.
TEST_F(ButtonTest, WhatIsUnderAPressIsKeptForItsFrame) {
  Button& a = MakeButton("a", 100, 100);
  a.GetObject().SetLayer(5);
  script.Down(rt->FrameCount() + 1, At(150, 150));
  rt.Frames(1);
  EXPECT_EQ(rt->Ui().UnderPress(), &a.GetObject());
  EXPECT_EQ(rt->Ui().LayersUnderPress(), 1u << 5);
  rt.Frames(1);
  EXPECT_EQ(rt->Ui().UnderPress(), nullptr) << "no press in this frame";
  EXPECT_EQ(rt->Ui().LayersUnderPress(), 0u);
  script.Down(rt->FrameCount() + 1, At(1500, 900));
  rt.Frames(1);
  EXPECT_EQ(rt->Ui().UnderPress(), nullptr) << "nothing under it";
}

}  // namespace
