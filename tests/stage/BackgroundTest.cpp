/*
 * Builds a scroll canvas from temporary pictures and a template, then checks its row of three
 * background panels: their size, the wrap past the left edge, the choice of pictures and the
 * cross-fade. Make() spawns the canvas and initialises it for stage 1. The tests then call
 * UpdateBackgrounds() themselves, and a changed stage number is what brings a new picture and its
 * fade. Movement and fade advance by the length of the runtime's latest frame, so a frame has to
 * be run before an update can move anything by a known amount.
 */
#include <SDL.h>
#include <SDL_image.h>

#include "stage/StageFixture.h"
#include "stage/StageScrollBehaviour.h"

using stage_test::StageFixture;

namespace {

class BackgroundTest : public StageFixture {
 protected:
  BackgroundTest() {
    // Three pictures of aspect 2: the panels are 2560 × 1280 on a 1920 × 1080 screen.
    for (const char* name : {"a", "b", "c"}) {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_ARGB8888);
      std::filesystem::create_directories(assets.Root() / "pictures");
      IMG_SavePNG(s, (assets.Root() / "pictures" / (std::string(name) + ".png")).string().c_str());
      SDL_FreeSurface(s);
    }
    // Panels and rows are built side by side because a row finds its panel by name, as in
    // `P0#RectTransform` and `P0/L0#Image`. Two image layers a panel let one picture fade out
    // while the other fades in.
    std::string panels, rows;
    for (int i = 0; i < 3; ++i) {
      const std::string p = "P" + std::to_string(i);
      panels += std::string(i ? "," : "") + R"({"name":")" + p +
                R"(","components":[{"type":"RectTransform"}],"children":[
                 {"name":"L0","components":[{"type":"RectTransform"},{"type":"Image"}]},
                 {"name":"L1","components":[{"type":"RectTransform"},{"type":"Image"}]}]})";
      rows += std::string(i ? "," : "") + R"({"rectTrans":")" + p +
              R"(#RectTransform","images":[")" + p + R"(/L0#Image",")" + p + R"(/L1#Image"]})";
    }
    assets.Write("templates/Scroll.json",
                 R"({"name":"Scroll","components":[{"type":"Canvas","renderMode":"Camera"},
        {"type":"StageScrollBehaviour","spritesBackground":["a.png","b.png","c.png"],"backgrounds":[)" +
                     rows + "]}],\"children\":[" + panels + "]}");
  }
  StageScrollBehaviour& Make() {
    auto& rt = Start();
    StageScrollBehaviour& s = *rt.Spawn("Scroll")->GetComponent<StageScrollBehaviour>();
    s.Initalize(1);
    return s;
  }
};

TEST_F(BackgroundTest, PanelsCoverTheScreenWithTheMargin) {
  const miro::Vec2 screen{1920, 1080};
  // The picture keeps its aspect and must cover the screen plus 100 on each side, that is 2120 ×
  // 1280. At aspect 2 a width of 2120 would be only 1060 high, so the height decides: 2560 × 1280.
  // At aspect 4:3 the width decides: 2120 × 1590.
  EXPECT_EQ(StageScrollBehaviour::calcSizeBackground({2000, 1000}, 100, screen),
            (miro::Vec2{2560, 1280}));
  EXPECT_EQ(StageScrollBehaviour::calcSizeBackground({1600, 1200}, 100, screen),
            (miro::Vec2{2120, 1590}));
  StageScrollBehaviour& s = Make();
  EXPECT_EQ(s.SizeBackground(), (miro::Vec2{2560, 1280}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.backgrounds[i].GetPos(), (miro::Vec2{2560.0f * i, 0}));
    EXPECT_EQ(s.backgrounds[i].rectTrans->sizeDelta, (miro::Vec2{2560, 1280}));
  }
}

TEST_F(BackgroundTest, APanelPastTheLeftEdgeWrapsToTheEnd) {
  StageScrollBehaviour& s = Make();
  s.SpeedBackgroundMove = 60 * 100;  // 100 canvas units a frame
  s.TypeBackgroundMove = StageDefine::StageMoveType::Move;
  runtime->Frames(1);  // every update below moves by this frame's 1/60 s
  // No frames are run in between, so each update reuses the same frame length and moves by 100.
  for (int i = 0; i < 25; ++i) s.UpdateBackgrounds(1);
  EXPECT_NEAR(s.backgrounds[0].GetPos().x, -2500, 0.5);
  s.UpdateBackgrounds(1);  // x passes -2560: the panel jumps by 3 × 2560
  // After 26 steps the first panel lands at 5080, which is the right end of the third: 2520 +
  // 2560. The row stays closed.
  EXPECT_NEAR(s.backgrounds[0].GetPos().x, -2600 + 7680, 0.5);
  EXPECT_NEAR(s.backgrounds[1].GetPos().x, 2560 - 2600, 0.5);
  EXPECT_NEAR(s.backgrounds[2].GetPos().x, 5120 - 2600, 0.5);
}

TEST_F(BackgroundTest, PicturesComeOncePerCycleAndNeverTwiceInARow) {
  StageScrollBehaviour& s = Make();
  // The picture for stage 1 belongs to the first cycle. With stages 2 to 31 there are 31 pictures:
  // ten full cycles and one over.
  std::vector<std::string> shown{s.CurrentSprite()};
  for (int stage = 2; stage <= 31; ++stage) {
    s.UpdateBackgrounds(stage);
    shown.push_back(s.CurrentSprite());
  }
  // Matters most where two cycles meet: each may hold all three pictures and still repeat one
  // across the join.
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]) << i;
  for (size_t cycle = 0; cycle + 3 <= shown.size(); cycle += 3) {
    std::set<std::string> one(shown.begin() + cycle, shown.begin() + cycle + 3);
    EXPECT_EQ(one.size(), 3u) << cycle;
  }
}

TEST_F(BackgroundTest, AStageChangeStartsOneCrossFadeThatCompletesEvenWhenStopped) {
  StageScrollBehaviour& s = Make();
  auto& panel = s.backgrounds[0];
  EXPECT_EQ(panel.images[0]->color.a, 1);
  EXPECT_EQ(panel.images[1]->color.a, 0);
  s.UpdateBackgrounds(4);
  EXPECT_EQ(panel.indexDraw, 1);
  EXPECT_EQ(panel.images[1]->sprite, s.CurrentSprite());
  s.UpdateBackgrounds(4);  // the same number: no second fade
  // With two layers, another fade would have switched `indexDraw` back to 0.
  EXPECT_EQ(panel.indexDraw, 1);
  const miro::Vec2 pos = panel.GetPos();
  // The fade takes a second: half way at half a second, not over before the second is.
  for (int i = 1; i <= 70; ++i) {
    // Each frame supplies 1/60 s: 30 frames are half the fade, 58 are 0.97 s and so just short of
    // its end, and 70 leave ten to spare.
    runtime->Frames(1);
    s.UpdateBackgrounds(4);
    if (i == 30) {
      EXPECT_NEAR(panel.images[1]->color.a, 0.5, 0.02);
      EXPECT_NEAR(panel.images[0]->color.a, 0.5, 0.02);
    }
    if (i == 58) {
      EXPECT_LT(panel.images[1]->color.a, 1);
    }
  }
  EXPECT_EQ(panel.GetPos(), pos);  // stopped: it stands still
  EXPECT_EQ(panel.images[1]->color.a, 1);
  EXPECT_EQ(panel.images[0]->color.a, 0);
}

TEST_F(BackgroundTest, AResizeLaysTheRowOutAgain) {
  StageScrollBehaviour& s = Make();
  (*runtime)->SetScreenSize({2400, 1080});
  // The stage number is unchanged, so the update has to notice the new screen by itself. The width
  // now decides: 2400 + 200 = 2600, and half of that is 1300.
  s.UpdateBackgrounds(1);
  EXPECT_EQ(s.SizeBackground(), (miro::Vec2{2600, 1300}));
  EXPECT_EQ(s.backgrounds[2].GetPos(), (miro::Vec2{5200, 0}));
}

}  // namespace
