/*
 * Draws labels without a window and judges them by the pixels that light up, and checks how UTF-8
 * is decoded, which font supplies a glyph and when glyphs are uploaded. Drawing tests change the
 * fixture's one label, run a frame and read back the bounds of what was drawn. The screen is half
 * the canvas in each direction, so expected pixels are half the canvas units, with y turned over.
 * The background is opaque black, which lets a bright pixel stand for text.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "platform/render/Camera.h"
#include "platform/runtime/Graphics.h"
#include "platform/ui/Text.h"
#include "platform/ui/detail/GlyphCache.h"
#include "support/TestRuntime.h"
#include "support/VideoTest.h"

using miro::Text;
using testing_support::TempAssets;
using testing_support::TestRuntime;

namespace {

TEST(Utf8Test, DecodesEveryLengthAndMarksBrokenSequences) {
  // One character each of one, two, three and four bytes.
  EXPECT_EQ(miro::DecodeUtf8("A\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80"),
            (std::u32string{U'A', U'é', U'あ', U'\U0001F600'}));
  // The two bytes are a good start of a three-byte character, so together they give one mark. In
  // the overlong and surrogate cases the first two bytes already cannot belong together, and each
  // byte gets its own.
  EXPECT_EQ(miro::DecodeUtf8("\xE3\x81"), std::u32string{U'\uFFFD'}) << "cut short";
  EXPECT_EQ(miro::DecodeUtf8("\xC0\xAF"), (std::u32string{U'\uFFFD', U'\uFFFD'})) << "overlong";
  EXPECT_EQ(miro::DecodeUtf8("\xED\xA0\x80"), (std::u32string{U'\uFFFD', U'\uFFFD', U'\uFFFD'}))
      << "surrogate";
  // The literal is in two parts because a hex escape takes in as many hex digits as follow, and
  // the letter a is one.
  EXPECT_EQ(miro::DecodeUtf8("\xFF"
                             "a"),
            (std::u32string{U'\uFFFD', U'a'}));
}

class TextTest : public testing_support::VideoTest {
 protected:
  void SetUp() override {
    assets.CopyGameContent();
    rt = std::make_unique<TestRuntime>(assets.Root());
    display = miro::Display::OpenHeadless(960, 540);
    graphics = std::make_unique<miro::Graphics>(*display, assets.Root() / "pictures");
    (*rt)->SetScreenSize(display->Size());
    (*rt)->SetRenderer(graphics.get());
    (*rt)->CreateObject("camera").AddComponent<miro::Camera>().backgroundColor = {0, 0, 0, 1};
    miro::Object& canvasObject = (*rt)->CreateObject("canvas");
    auto& canvas = canvasObject.AddComponent<miro::Canvas>();
    canvas.scaleWithScreen = true;  // 1920x1080 units on a 960x540 screen
    miro::Object& o = (*rt)->CreateObject("label", &canvasObject);
    rect = &o.AddComponent<miro::RectTransform>();
    rect->anchorMin = rect->anchorMax = rect->pivot = {0, 0};
    // Units 200 to 1000 across halve to pixels 100 to 500. Upwards 200 to 400 become 100 to 200
    // above the bottom, which is 340 to 440 down from the top of 540.
    rect->anchoredPosition = {200, 200};
    rect->sizeDelta = {800, 200};  // pixels 100..500 across, 340..440 down
    label = &o.AddComponent<Text>();
    label->fontSize = 120;
  }

  // The lit pixels' bounds in the last frame: {x0, y0, x1, y1}, or all -1.
  std::array<int, 4> LitBounds() {
    // Has the screen's size and the same format as the read below, so one pixel is one 32-bit
    // number.
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, 960, 540, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_RenderReadPixels(display->Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels,
                         shot->pitch);
    std::array<int, 4> b{-1, -1, -1, -1};
    for (int y = 0; y < 540; ++y) {
      for (int x = 0; x < 960; ++x) {
        // The pitch counts bytes, and a row may be longer than its pixels, so it is divided by 4
        // to step in whole pixels.
        const uint32_t p = static_cast<uint32_t*>(shot->pixels)[y * shot->pitch / 4 + x];
        // Half brightness is the limit, which leaves out the faint rim of smoothed glyphs.
        if (((p >> 8) & 0xFF) < 128) continue;  // the green channel of a white glyph
        if (b[0] < 0 || x < b[0]) b[0] = x;
        if (b[1] < 0 || y < b[1]) b[1] = y;
        // The far edges need no test for a first pixel, since the starting -1 loses to any
        // coordinate.
        b[2] = std::max(b[2], x);
        b[3] = std::max(b[3], y);
      }
    }
    SDL_FreeSurface(shot);
    return b;
  }

  TempAssets assets;
  std::unique_ptr<TestRuntime> rt;
  // Declared before graphics, which is built on it, and so destroyed after it.
  std::unique_ptr<miro::Display> display;
  std::unique_ptr<miro::Graphics> graphics;
  // These two point to components of objects made through rt and own nothing.
  miro::RectTransform* rect = nullptr;
  Text* label = nullptr;
};

TEST_F(TextTest, TheLabelIsDrawnInsideItsRectangleAtItsAlignment) {
  struct Case {
    Text::Alignment alignment;
    int column;  // 0 left, 1 centre, 2 right
  };
  label->text = "88";
  for (const Case& c :
       {Case{Text::Alignment::MiddleLeft, 0}, Case{Text::Alignment::MiddleCenter, 1},
        Case{Text::Alignment::MiddleRight, 2}}) {
    label->alignment = c.alignment;
    rt->Frames(1);
    const auto b = LitBounds();
    // Has to come first: with nothing drawn the bounds are -1, which would pass the upper limits
    // below.
    ASSERT_GE(b[0], 0) << "something is drawn";
    EXPECT_GE(b[0], 100);
    EXPECT_LE(b[2], 500);
    EXPECT_GE(b[1], 340);
    EXPECT_LE(b[3], 440);
    const int middle = (b[0] + b[2]) / 2;
    // The rectangle runs from 100 to 500 with its middle at 300. The slack of 15 pixels at the
    // sides and 8 in the middle leaves room for the blank space around a digit.
    if (c.column == 0) {
      EXPECT_LT(b[0], 115);
    } else if (c.column == 1) {
      EXPECT_NEAR(middle, 300, 8);
    } else {
      EXPECT_GT(b[2], 485);
    }
  }
}

TEST_F(TextTest, AMaskClipsTheLabelAndAFadedLabelDrawsNothing) {
  label->text = "8888";
  label->alignment = Text::Alignment::MiddleLeft;
  miro::Object& maskObject = (*rt)->CreateObject("mask", label->GetObject().Parent());
  auto& mr = maskObject.AddComponent<miro::RectTransform>();
  mr.anchorMin = mr.anchorMax = mr.pivot = {0, 0};
  mr.sizeDelta = {300, 1080};  // the left 150 pixels
  maskObject.AddComponent<miro::Mask>();
  // The mask starts at the canvas's corner, so the label's anchored position means the same place
  // under either parent.
  label->GetObject().SetParent(&maskObject);
  rt->Frames(1);
  const auto b = LitBounds();
  ASSERT_GE(b[0], 0);
  EXPECT_LE(b[2], 150);
  label->color.a = 0;
  rt->Frames(1);
  EXPECT_EQ(LitBounds()[0], -1);
}

TEST_F(TextTest, AScoreThatChangesEveryFrameUploadsNothingOnceItsDigitsAreCached) {
  // Outline and shadow are on from the start, so whatever glyphs they need are uploaded in the
  // warm-up as well.
  label->outlineWidth = 4;
  label->shadowOffset = {3, -3};
  for (int score = 0; score < 10; ++score) {
    label->text = std::to_string(score);
    rt->Frames(1);
  }
  const uint64_t warm = graphics->Glyphs().Uploads();
  // Shows that the counter moves at all; if it stayed at 0 the last check would prove nothing.
  EXPECT_GT(warm, 0u);
  for (int score = 10; score < 400; score += 7) {
    // Runs from 370 to 14615, so the length and the mix of digits change while each character is
    // one of the ten already drawn.
    label->text = std::to_string(score * 37);
    rt->Frames(1);
  }
  EXPECT_EQ(graphics->Glyphs().Uploads(), warm);
}

TEST_F(TextTest, GlyphsTheGameFontLacksComeFromTheFallback) {
  miro::GlyphCache& glyphs = graphics->Glyphs();
  EXPECT_EQ(glyphs.FontFor("", U'A'), "MTLmr3m.ttf");
  EXPECT_EQ(glyphs.FontFor("", U'あ'), "MTLmr3m.ttf");
  EXPECT_EQ(glyphs.FontFor("", U'漢'), "MTLmr3m.ttf");
  EXPECT_EQ(glyphs.FontFor("", U'ệ'), "Mplus1-Bold.otf") << "Vietnamese comes from the fallback";
  EXPECT_EQ(glyphs.FontFor("", U'\U0001F600'), "") << "no font has it";
  // A name in any script draws something.
  label->text = "ミロ走者ệ";
  rt->Frames(1);
  EXPECT_GE(LitBounds()[0], 0);
}

TEST_F(TextTest, AnUnknownFontFallsBackAndBadSizesDrawNothing) {
  label->text = "123";
  for (const char* font : {"../../etc/passwd", "missing.ttf", "/usr/share/fonts"}) {
    label->font = font;
    rt->Frames(1);
    EXPECT_GE(LitBounds()[0], 0) << font << ": drawn with the default font";
  }
  label->font = "";
  // Far too large to make a glyph of, so the size has to be limited before it is used.
  label->fontSize = 1e30f;  // drawn at the largest size, clipped by nothing but the screen
  rt->Frames(1);
  EXPECT_GE(LitBounds()[0], 0);
  // NaN fails every ordered comparison, so a check for sizes of 0 or less does not catch it.
  for (float size : {-5.0f, 0.0f, std::nanf("")}) {
    label->fontSize = size;
    rt->Frames(1);
    EXPECT_EQ(LitBounds()[0], -1) << size;
  }
  // A good size again after the NaN, or the rectangles below would draw nothing for the wrong
  // reason.
  label->fontSize = 120;
  for (miro::Vec2 bad : {miro::Vec2{std::nanf(""), 100},
                         miro::Vec2{1e30f, std::numeric_limits<float>::infinity()}}) {
    rect->sizeDelta = bad;
    rt->Frames(1);
    EXPECT_EQ(LitBounds()[0], -1) << "a broken rectangle draws nothing";
  }
}

}  // namespace
