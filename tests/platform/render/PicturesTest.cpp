/*
 * Checks how a picture's natural size is taken from SVG text and from an SVG file. A table pairs
 * each text with the size it must give, or nullopt where the opening tag settles none, and one
 * loop runs them all. A second test reads a real asset and a path that does not exist.
 */
#include <gtest/gtest.h>

#include "platform/render/Pictures.h"

namespace {

TEST(PicturesTest, AnSvgSaysItsSizeInItsRootElement) {
  struct Case {
    const char* text;
    std::optional<miro::Vec2> size;
  };
  const Case cases[] = {
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="2048" height="1024" viewBox="0 0 2048 1024">)",
       miro::Vec2{2048, 1024}},
      {R"(<?xml version="1.0"?><!-- art --><svg width='64px' height='32px'><rect/></svg>)",
       miro::Vec2{64, 32}},
      {"<svg\n  viewBox=\"0, 0, 120 80\">", miro::Vec2{120, 80}},
      // Units other than pixels, or half a size: the rasteriser has to say.
      {R"(<svg width="10mm" height="20mm">)", std::nullopt},
      {R"(<svg width="100%" height="100%" viewBox="0 0 10 10">)", std::nullopt},
      {R"(<svg width="64">)", std::nullopt},
      // Not a size at all.
      {R"(<svg width="-3" height="4">)", std::nullopt},
      {R"(<svg width="1e9" height="4">)", std::nullopt},
      {R"(<svg viewBox="0 0 0 10">)", std::nullopt},
      {R"(<svgx width="5" height="5"><svg width="7" height="8">)", miro::Vec2{7, 8}},
      {R"(<svg data-width="5" height="5">)", std::nullopt},
      {"<svg width=\"5\" height=\"5\"", std::nullopt},
      {"no picture here", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto size = miro::SvgNaturalSize(c.text);
    // Must be an assert: c.size is dereferenced below, which is undefined when it holds nothing. A
    // failure leaves the whole test, so later cases do not run.
    ASSERT_EQ(size.has_value(), c.size.has_value());
    if (size) {
      EXPECT_EQ(size->x, c.size->x);
      EXPECT_EQ(size->y, c.size->y);
    }
  }
}

TEST(PicturesTest, TheGamesBackgroundsAreReadWithoutRasterising) {
  const auto size =
      miro::SvgFileSize(std::string(MIRO_ASSET_DIR) + "/pictures/backgrounds/meadow.svg");
  // Stops here if the asset gives no size, because the next lines dereference it.
  ASSERT_TRUE(size);
  EXPECT_EQ(size->x, 2048);
  EXPECT_EQ(size->y, 1024);
  EXPECT_FALSE(miro::SvgFileSize("/no/such/picture.svg"));
}

}  // namespace
