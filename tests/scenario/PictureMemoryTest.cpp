// The pictures' memory on large screens and across a background cross-fade: the game's own
// content drawn every frame, as a window draws it.
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/runtime/Graphics.h"
#include "stage/StageManager.h"
#include "stage/StageScrollBehaviour.h"
#include "support/TestRuntime.h"
#include "support/TestStage.h"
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

struct FadeCase {
  int width;
  int height;
  bool whole;  // the budget holds the fade's pictures at their whole size
};
void PrintTo(const FadeCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height;
}

class CrossFadeMemoryTest : public testing_support::VideoTest,
                            public testing::WithParamInterface<FadeCase> {};

TEST_P(CrossFadeMemoryTest, EveryFrameOfABackgroundCrossFadeIsDrawnWithItsPictures) {
  // A run on flat ground to its stage changes, every frame of the backgrounds' cross-fades
  // drawn: held sideways at the phones' sizes, whose budget holds both backgrounds at their
  // whole size (and the next fade's third background takes the place of the first), and turned
  // upright as the fade begins (the run waits; the two backgrounds stay on screen), where the
  // panels are four screens wide and two backgrounds do not fit whole.
  testing_support::TempAssets assets;
  testing_support::WriteTestStages(assets, testing_support::FlatArea("Start"),
                                   {{testing_support::FlatArea("Ground")}});
  const FadeCase c = GetParam();
  testing_support::TestRuntime rt(assets.Root(), 5);
  rt->SetScreenSize({static_cast<float>(std::max(c.width, c.height)),
                     static_cast<float>(std::min(c.width, c.height))});
  rt->LoadScene("ingameScene");
  const auto managers = rt->FindComponents<StageManager>();
  ASSERT_EQ(managers.size(), 1u);
  const StageManager& stages = *managers.front();
  const StageScrollBehaviour* back = stages.Background();
  ASSERT_TRUE(back);
  auto display = miro::Display::OpenHeadless(c.width, c.height);
  miro::Graphics graphics(*display, rt->AssetRoot() / "pictures");
  miro::LogCapture log;
  // Every panel's outgoing and incoming pictures on screen.
  auto shown = [&] {
    int n = 0;
    for (const auto& panel : back->backgrounds) {
      for (const auto& image : panel.images) n += image && image->color.a > 0 ? 1 : 0;
    }
    return n;
  };
  for (const int stage : {2, 3}) {
    if (stage == 3 && !c.whole) break;  // upright, the run waits
    SCOPED_TRACE("stage " + std::to_string(stage));
    rt->SetRenderer(nullptr);  // the frames up to it are not drawn
    for (int frame = 0; frame < 6000 && stages.GetNoStage() < stage; ++frame) rt.Frames(1);
    ASSERT_EQ(stages.GetNoStage(), stage) << "the run reaches the stage";
    rt->SetScreenSize(display->Size());
    rt->SetRenderer(&graphics);
    for (int frame = 0; frame < 90; ++frame) {
      rt.Frames(1);
      EXPECT_EQ(graphics.Stats().picturesLeftOut, 0) << "frame " << frame << " of the fade";
      if (frame == 30) {
        EXPECT_EQ(shown(), 6) << "the fade is under way";
      }
    }
    if (!c.whole) {
      EXPECT_EQ(shown(), 6) << "upright, the fade waits with the run";
    }
    EXPECT_EQ(log.Count(miro::LogLevel::Warning, "left out"), 0);
    if (c.whole) {
      EXPECT_EQ(graphics.LargeScale(), 1.0f) << "both backgrounds at their whole size";
    } else {
      EXPECT_LT(graphics.LargeScale(), 1.0f);
      EXPECT_GE(graphics.LargeScale(), 0.5f);
    }
    const size_t bytes = graphics.Atlas().Bytes() + graphics.LargeAtlas().Bytes();
    EXPECT_EQ(miro::Graphics::PictureBudget(display->Size()), 96u << 20);
    EXPECT_LE(bytes, 96u << 20) << "within the phones' picture memory";
    std::printf("%dx%d, stage %d: %.1f MB of pictures (%.1f MB large, at %.0f%%)\n", c.width,
                c.height, stage, static_cast<double>(bytes) / (1 << 20),
                static_cast<double>(graphics.LargeAtlas().Bytes()) / (1 << 20),
                graphics.LargeScale() * 100);
  }
}

// Held sideways: the phones from the smallest to the largest, and a wide one; then upright.
INSTANTIATE_TEST_SUITE_P(Sizes, CrossFadeMemoryTest,
                         testing::Values(FadeCase{2400, 1080, true}, FadeCase{1334, 750, true},
                                         FadeCase{2778, 1284, true}, FadeCase{2532, 1170, true},
                                         FadeCase{1080, 1920, false}),
                         [](const testing::TestParamInfo<FadeCase>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
