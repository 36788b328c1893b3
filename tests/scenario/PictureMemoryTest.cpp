// The pictures' memory on large screens: the game's own content drawn every frame, as a window
// draws it, at 4K and wider.
#include <gtest/gtest.h>

#include "platform/runtime/Graphics.h"
#include "support/TestRuntime.h"
#include "support/VideoTest.h"

namespace {

class PictureMemoryTest : public testing_support::VideoTest {};

TEST_F(PictureMemoryTest, LargeScreensKeepTheirPicturesFromFrameToFrame) {
  for (const auto& [w, h] : {std::pair{3840, 2160}, std::pair{4400, 1800}}) {
    testing_support::TestRuntime rt(MIRO_ASSET_DIR, 4);
    auto display = miro::Display::OpenHeadless(w, h);
    miro::Graphics graphics(*display, rt->AssetRoot() / "pictures");
    rt->SetScreenSize(display->Size());
    rt->SetRenderer(&graphics);
    rt->LoadScene("ingameDemoScene");
    rt.Frames(10);  // the first pictures of the run are made
    const uint64_t before = graphics.Rasterised();
    rt.Frames(20);
    // A few new pictures as the run goes on (a new area, a pop), never all of them again.
    EXPECT_LT(graphics.Rasterised() - before, 20u) << w << "x" << h;
    EXPECT_FALSE(graphics.Atlas().Full() || graphics.LargeAtlas().Full()) << w << "x" << h;
    const size_t bytes = graphics.Atlas().Bytes() + graphics.LargeAtlas().Bytes();
    std::printf("%dx%d: %.1f MB of pictures\n", w, h, static_cast<double>(bytes) / (1 << 20));
  }
}

}  // namespace
