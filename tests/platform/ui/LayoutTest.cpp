/*
 * Checks where UI rectangles land: from anchors, pivot, offset and size to canvas units, from
 * there to screen pixels, and from screen margins to the safe area. The fixture has a 1920x1080
 * screen and a canvas that scales with it, at factor 1, so units and pixels agree in size until a
 * test changes the screen. Canvas rectangles have y up and screen rectangles y down. Tests set
 * fields and read the results at once, without running a frame, so a change must show without one.
 */
#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"
#include "support/TestRuntime.h"

using miro::Rect;
using miro::RectTransform;
using miro::Vec2;
using testing_support::TempAssets;
using testing_support::TestRuntime;

namespace {

class LayoutTest : public ::testing::Test {
 protected:
  LayoutTest() {
    canvas.scaleWithScreen = true;
    rt->SetScreenSize({1920, 1080});
  }
  // Goes directly under the canvas unless a parent is given. Fields a test leaves alone keep the
  // defaults of RectTransform.
  RectTransform& Element(miro::Object* parent = nullptr) {
    return rt->CreateObject("e", parent ? parent : &canvasObject).AddComponent<RectTransform>();
  }

  // The order matters: each member below is made from the one before it, and the constructor's
  // body needs them all.
  TempAssets assets;
  TestRuntime rt{assets.Root()};
  miro::Object& canvasObject = rt->CreateObject("canvas");
  miro::Canvas& canvas = canvasObject.AddComponent<miro::Canvas>();
};

struct LayoutCase {
  const char* what;
  Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Rect expected;  // canvas units, y up
};

TEST_F(LayoutTest, AnchorsPivotsAndOffsetsPlaceTheRectangle) {
  // The size is the span between the anchors plus sizeDelta, and the pivot's share of it is taken
  // off the anchored point. For the top right case the point is (1920 - 20, 1080 - 10) = (1900,
  // 1070), and a pivot of 1 takes off the full 200x80, giving (1700, 990). Stretched with a
  // margin, the size is 1920 - 40 by 1080 - 40.
  const LayoutCase cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {910, 515, 100, 50}},
      {"top right corner, pivot at its corner",
       {1, 1},
       {1, 1},
       {1, 1},
       {-20, -10},
       {200, 80},
       {1700, 990, 200, 80}},
      {"bottom left, pivot at the centre",
       {0, 0},
       {0, 0},
       {0.5f, 0.5f},
       {100, 100},
       {50, 50},
       {75, 75, 50, 50}},
      {"stretched over the whole canvas less a margin",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {-40, -40},
       {20, 20, 1880, 1040}},
      {"stretched along the top, 100 high",
       {0, 1},
       {1, 1},
       {0.5f, 1},
       {0, 0},
       {0, 100},
       {0, 980, 1920, 100}},
  };
  for (const LayoutCase& c : cases) {
    RectTransform& r = Element();
    r.anchorMin = c.anchorMin;
    r.anchorMax = c.anchorMax;
    r.pivot = c.pivot;
    r.anchoredPosition = c.anchoredPosition;
    r.sizeDelta = c.sizeDelta;
    EXPECT_EQ(r.WorldRect(), c.expected) << c.what;
  }
}

TEST_F(LayoutTest, ChildrenAreLaidOutInTheirParentsRectangle) {
  RectTransform& panel = Element();
  panel.anchorMin = panel.anchorMax = {0, 0};
  panel.pivot = {0, 0};
  panel.anchoredPosition = {100, 200};
  panel.sizeDelta = {400, 300};
  RectTransform& child = Element(&panel.GetObject());
  child.anchorMin = {0, 0};
  child.anchorMax = {1, 0.5f};
  // With nothing added the child is exactly its anchors' span, 400 by half of 300, and its pivot,
  // left unset, makes no difference.
  child.sizeDelta = {0, 0};
  EXPECT_EQ(child.WorldRect(), (Rect{100, 200, 400, 150}));
  // The screen rectangle has y down from the top, in pixels.
  rt->SetScreenSize({960, 540});
  // The scale is now 0.5. The child's top edge, at 200 + 150 = 350 units, is 175 pixels above the
  // bottom, and its distance from the top is what counts here.
  EXPECT_EQ(child.ScreenRect(), (Rect{50, 540 - 175, 200, 75}));
}

TEST_F(LayoutTest, SizeAndPositionCanBeSetWhateverTheAnchors) {
  RectTransform& r = Element();
  r.anchorMin = {0.25f, 0};
  r.anchorMax = {0.75f, 1};
  r.sizeDelta = {0, 0};
  r.SetSize({200, 100});
  EXPECT_EQ(r.Size(), (Vec2{200, 100}));
  // The anchors span half of 1920 and all of 1080, so sizeDelta has to go negative to bring
  // 960x1080 down to 200x100.
  EXPECT_EQ(r.sizeDelta, (Vec2{200 - 960, 100 - 1080}));
  r.SetPosition({300, 400});
  EXPECT_EQ(r.Position(), (Vec2{300, 400}));
}

struct ScaleCase {
  Vec2 screen;
  float match;
  float scale;
};

TEST_F(LayoutTest, TheCanvasScalesFromItsReferenceResolution) {
  // A match of 0 follows the width's ratio to 1920, 1 the height's to 1080. In between the ratios
  // blend as powers, not as an average: 3840x1080 has ratios 2 and 1, and a match of 0.5 gives the
  // square root of 2 where an average would give 1.5.
  const ScaleCase cases[] = {
      {{1920, 1080}, 1, 1},       {{1334, 750}, 1, 750.0f / 1080}, {{2400, 1080}, 1, 1},
      {{960, 540}, 1, 0.5f},      {{2400, 1080}, 0, 1.25f},        {{3840, 1080}, 0.5f, 1.4142135f},
      {{1080, 1920}, 0, 0.5625f},
  };
  for (const ScaleCase& c : cases) {
    canvas.match = c.match;
    EXPECT_NEAR(canvas.ScaleFactor(c.screen), c.scale, 1e-5f) << c.screen.x << "x" << c.screen.y;
  }
  canvas.match = 1;
  rt->SetScreenSize({2400, 1080});
  // Matched on height the scale stays 1, so a wider screen gives the canvas more units across, not
  // larger ones.
  EXPECT_EQ(canvas.RootRect(rt->ScreenSize()), (Rect{0, 0, 2400, 1080}));
  canvas.scaleWithScreen = false;
  EXPECT_EQ(canvas.ScaleFactor({1334, 750}), 1);
  canvas.scaleWithScreen = true;
  // Dividing by this size would give no usable factor, so it counts as no scaling.
  canvas.referenceResolution = {0, 0};
  EXPECT_EQ(canvas.ScaleFactor({1334, 750}), 1) << "a broken reference scales nothing";
}

TEST_F(LayoutTest, MasksClipWhatTheirChildrenShow) {
  RectTransform& maskRect = Element();
  maskRect.anchorMin = maskRect.anchorMax = {0, 0};
  maskRect.pivot = {0, 0};
  maskRect.sizeDelta = {100, 100};
  maskRect.GetObject().AddComponent<miro::Mask>();
  RectTransform& inside = Element(&maskRect.GetObject());
  inside.sizeDelta = {50, 50};
  RectTransform& outside = Element(&maskRect.GetObject());
  outside.anchoredPosition = {500, 0};
  outside.sizeDelta = {50, 50};
  EXPECT_TRUE(miro::IsShown(inside));
  EXPECT_FALSE(miro::IsShown(outside));
  // The clip is in screen pixels with y down: the mask's top is 100 above the bottom, at 1080 -
  // 100 = 980.
  EXPECT_EQ(miro::ClipRectOf(inside), (Rect{0, 980, 100, 100}));
  // A mask of no height hides everything in it: a gauge that has run out.
  maskRect.SetSize({100, 0});
  EXPECT_FALSE(miro::IsShown(inside));
  // Each cause of hiding is undone before the next is tried, so no check passes because of an
  // earlier one.
  maskRect.SetSize({100, 100});
  inside.GetObject().SetActive(false);
  EXPECT_FALSE(miro::IsShown(inside));
  inside.GetObject().SetActive(true);
  auto& image = inside.GetObject().AddComponent<miro::Image>();
  image.color.a = 0;
  EXPECT_FALSE(miro::IsShown(inside)) << "a fully transparent image does not show";
  image.color.a = 1;
  canvas.SetEnabled(false);
  EXPECT_FALSE(miro::IsShown(inside));
}

struct InsetCase {
  Vec2 screen;
  miro::SafeAreaInsets insets;
  Rect area;  // y up from the bottom
};

TEST(ScreenTest, TheSafeAreaIsTheScreenLessItsMargins) {
  // The insets run left, top, right, bottom. In the second case x is 132, y is the bottom's 63,
  // the width 2400 - 264 = 2136 and the height 1080 - 63 = 1017. In the last, 800 - 1400 is held
  // at 0 and not left negative.
  const InsetCase cases[] = {
      {{1920, 1080}, {}, {0, 0, 1920, 1080}},
      {{2400, 1080}, {132, 0, 132, 63}, {132, 63, 2136, 1017}},
      {{1334, 750}, {0, 20, 0, 0}, {0, 0, 1334, 730}},
      {{800, 600}, {700, 0, 700, 0}, {700, 0, 0, 600}},  // margins that do not fit leave nothing
  };
  for (const InsetCase& c : cases) EXPECT_EQ(miro::SafeAreaFromInsets(c.screen, c.insets), c.area);
}

TEST(ScreenTest, AWindowTellsItsOrientationByItsShape) {
  EXPECT_EQ(miro::OrientationFromShape({1920, 1080}), miro::ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(miro::OrientationFromShape({1080, 1920}), miro::ScreenOrientation::Portrait);
  EXPECT_EQ(miro::OrientationFromShape({0, 0}), miro::ScreenOrientation::Unknown);
  TempAssets assets;
  // The Screen functions take no runtime, yet answer from this one, so it has to be alive while
  // they are called.
  TestRuntime rt{assets.Root()};
  rt->SetScreenSize({750, 1334});
  EXPECT_EQ(miro::Screen::Orientation(), miro::ScreenOrientation::Portrait);
  rt->SetDeviceOrientation(miro::ScreenOrientation::LandscapeRight);
  EXPECT_EQ(miro::Screen::Orientation(), miro::ScreenOrientation::LandscapeRight)
      << "a device that tells wins";
  rt->SetSafeArea({10, 20, 30, 40});
  // From the 750x1334 screen: 750 - 10 - 30 = 710 across and 1334 - 20 - 40 = 1274 up, starting 40
  // above the bottom.
  EXPECT_EQ(miro::Screen::SafeArea(), (Rect{10, 40, 710, 1274}));
}

}  // namespace
