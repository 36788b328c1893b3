/*
 * Checks two layout components on a test runtime: one slides an element between named points, the
 * other fits a rectangle to the screen's safe area. The slide tests write a template, spawn it and
 * step the animation routine frame by frame, comparing the element's x with times and distances
 * known in advance. The padding tests build their objects in code and compare anchors after the
 * screen, safe area or device orientation changes.
 */
#include <gtest/gtest.h>

#include "platform/core/Object.h"
#include "platform/ui/Canvas.h"
#include "screens/SafeAreaPadding.h"
#include "screens/SlideAnimation.h"
#include "support/TestRuntime.h"

using testing_support::TempAssets;
using testing_support::TestRuntime;

namespace {

// A canvas with a sliding element and its points at canvas x = 0, 100, 200 (and a stop at 500
// when asked).
std::string SlideTemplate(const std::string& stops, const std::string& eases) {
  auto point = [](const char* name, int x) {
    return std::string(R"({"name":")") + name +
           R"(","components":[{"type":"RectTransform","anchorMin":[0,0],)" +
           R"("anchorMax":[0,0],"anchoredPosition":[)" + std::to_string(x) + R"(,0]}]})";
  };
  // stops and eases are pasted between the array brackets, so they must be quoted JSON strings, or
  // empty for an empty array. Element is authored at 900, away from the points, so a test can tell
  // that the component placed it.
  return R"({"name":"Canvas","components":[{"type":"Canvas"},
      {"type":"SlideAnimation","target":"Element","startPos":"Start","pos":[)" +
         stops + R"(],"ease":[)" + eases +
         R"(],"endPos":"End"}],"children":[
      {"name":"Element","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[0,0],
        "anchoredPosition":[900,0]}]},)" +
         point("Start", 0) + "," + point("Stop", 100) + "," + point("End", 200) + "," +
         point("Far", 500) + "]}";
}

class SlideTest : public ::testing::Test {
 protected:
  void Make(const std::string& stops, const std::string& eases) {
    assets.Write("templates/Test/Slide.json", SlideTemplate(stops, eases));
    root = rt.Spawn("Test/Slide");
    slide = root->GetComponent<SlideAnimation>();
    element = root->Find("Element")->GetComponent<miro::RectTransform>();
  }
  /// Frames until the routine ends.
  int Play() {
    running = slide->StartRoutine(slide->StartAnimation());
    int frames = 0;
    // The cap ends the loop if the routine never finishes, so the caller's frame check fails
    // instead of hanging.
    while (running.IsRunning() && frames < 1000) {
      rt.Frames(1);
      ++frames;
    }
    return frames;
  }
  float X() const { return element->Position().x; }

  TempAssets assets;
  // Declared after assets because it is built from the assets' root, and so it is also destroyed
  // first.
  TestRuntime rt{assets.Root()};
  miro::Object* root = nullptr;
  SlideAnimation* slide = nullptr;
  miro::RectTransform* element = nullptr;
  miro::RoutineHandle running;
};

TEST_F(SlideTest, TheElementWaitsAtTheStartUntilPlayed) {
  Make("", "");
  EXPECT_EQ(X(), 0);
}

TEST_F(SlideTest, WithoutStopsItMovesStraightToTheEndInTheMoveTime) {
  Make("", "");
  // At 60 frames a second, 0.5 s is 30 frames, plus one.
  EXPECT_NEAR(Play(), 31, 1);  // 0.5 s, and the frame that sees the leg done
  EXPECT_NEAR(X(), 200, 1e-3f);
}

TEST_F(SlideTest, OneStopMovesWaitsAndMovesOn) {
  Make(R"("Stop")", R"("Linear")");
  running = slide->StartRoutine(slide->StartAnimation());
  // Half of a 30-frame linear leg from 0 to 100, hence 50.
  rt.Frames(15);
  EXPECT_NEAR(X(), 50, 1);
  rt.Frames(15);
  EXPECT_NEAR(X(), 100, 1e-3f);
  // The 0.2 s pause lasts about 12 frames, so after 10 the element must still be at the stop.
  rt.Frames(10);
  EXPECT_NEAR(X(), 100, 1e-3f) << "the pause at the stop";
  int more = 0;
  while (running.IsRunning() && more < 200) {
    rt.Frames(1);
    ++more;
  }
  // 0.5 s, 0.2 s, 0.5 s in all, give or take a frame at each wait.
  EXPECT_NEAR(40 + more, 72, 2);
  EXPECT_NEAR(X(), 200, 1e-3f);
}

TEST_F(SlideTest, AStopMovedDuringALegChangesOnlyTheNextLeg) {
  Make(R"("Stop")", R"("Linear")");
  running = slide->StartRoutine(slide->StartAnimation());
  rt.Frames(10);
  // The end point moves while the first leg runs: the first leg still ends at the stop.
  root->Find("End")->GetComponent<miro::RectTransform>()->anchoredPosition = {400, 0};
  // Completes the first leg's 30 frames. The second leg then ends at 400, so End is read no
  // earlier than that leg's start.
  rt.Frames(20);
  EXPECT_NEAR(X(), 100, 1e-3f);
  while (running.IsRunning()) rt.Frames(1);
  EXPECT_NEAR(X(), 400, 1e-3f);
}

class PaddingTest : public ::testing::Test {
 protected:
  void Make() {
    miro::Object& canvas = rt->CreateObject("canvas");
    canvas.AddComponent<miro::Canvas>();
    miro::Object& o = rt->CreateObject("safe", &canvas);
    rect = &o.AddComponent<miro::RectTransform>();
    // A size other than zero, so the test can see the fit reset it.
    rect->sizeDelta = {30, 30};
    padding = &o.AddComponent<SafeAreaPadding>();
  }
  TempAssets assets;
  TestRuntime rt{assets.Root()};
  miro::RectTransform* rect = nullptr;
  SafeAreaPadding* padding = nullptr;
};

TEST_F(PaddingTest, WithoutANotchTheRectangleCoversTheScreen) {
  Make();
  rt.Frames(1);
  EXPECT_EQ(rect->anchorMin, (miro::Vec2{0, 0}));
  EXPECT_EQ(rect->anchorMax, (miro::Vec2{1, 1}));
  EXPECT_EQ(rect->sizeDelta, (miro::Vec2{0, 0}));
  EXPECT_EQ(padding->PostOrientation(), miro::ScreenOrientation::LandscapeLeft);
}

TEST_F(PaddingTest, ItRefitsOnATurnAndNotWhileTheDeviceIsStill) {
  // Screen, safe area and orientation are set before Make, so the first fit already uses them.
  rt->SetScreenSize({2000, 1000});
  rt->SetSafeArea({100, 0, 100, 50});
  rt->SetDeviceOrientation(miro::ScreenOrientation::LandscapeLeft);
  Make();
  rt.Frames(1);
  // Insets become fractions of the screen: 100/2000 on the left and 50/1000 at the bottom are both
  // 0.05, and the right edge is 1 - 100/2000 = 0.95.
  EXPECT_EQ(rect->anchorMin, (miro::Vec2{0.05f, 0.05f}));
  EXPECT_EQ(rect->anchorMax, (miro::Vec2{0.95f, 1}));
  // The notch moves to the other side; held still, nothing is refitted.
  rt->SetSafeArea({0, 0, 200, 0});
  rt.Frames(5);
  EXPECT_EQ(rect->anchorMin, (miro::Vec2{0.05f, 0.05f}));
  // The orientation change triggers the refit: the left inset is now 0, and the right edge is 1 -
  // 200/2000 = 0.9.
  rt->SetDeviceOrientation(miro::ScreenOrientation::LandscapeRight);
  rt.Frames(1);
  EXPECT_EQ(rect->anchorMin, (miro::Vec2{0, 0}));
  EXPECT_EQ(rect->anchorMax, (miro::Vec2{0.9f, 1}));
}

}  // namespace
