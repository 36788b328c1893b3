// The in-game HUD screen on the game's own template, in a real run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/KaloUIScreenManager.h"
#include "ingame/KaloInGameManager.h"
#include "ingame/ScoreManager.h"
#include "ingame/ScorePop.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "player/RunFixture.h"
#include "screens/HudPanelFade.h"
#include "screens/InGameUIScreen.h"

namespace {

// Drives the in-game HUD inside a live run and reads the result back from the screen's own
// objects: label texts, active flags, rectangles and alpha. The fixture takes the HUD from the
// screen manager and calls StopStage before the test body starts. Changes then go in through the
// score manager, the game manager, the runtime or player taps, and Frames advances the run where
// the result needs time to appear. hud is null when the current screen is of another type, so each
// test asserts it before using the helpers. Objects are looked up by path, which ties the tests to
// the names in the template.
class HudTest : public run_test::RunFixture {
 protected:
  HudTest() {
    hud = dynamic_cast<InGameUIScreen*>(KaloUIScreenManager::GetInstance()->CurrentUiScreen());
    StopStage();
  }
  // The path must exist under the HUD and carry a Text, as neither lookup is checked.
  miro::Text& Label(const char* path) {
    return *hud->GetObject().Find(path)->GetComponent<miro::Text>();
  }
  miro::Object& ScoreUp() { return *hud->GetObject().Find("SafeArea/Hud/ScorePanel/ScoreUp"); }

  InGameUIScreen* hud = nullptr;
};

TEST_F(HudTest, ANewHudReadsZeroAndOneWhateverItsLabelsSaid) {
  ASSERT_NE(hud, nullptr);
  // Both texts differ from what a boot should show, so a boot that left the labels alone would
  // fail.
  Label("SafeArea/Hud/ScorePanel/ScoreNum").SetText("1234");
  Label("SafeArea/Hud/StagePanel/StageNum").SetText("9");
  hud->StartRoutine(hud->OnBoot());
  EXPECT_EQ(Label("SafeArea/Hud/ScorePanel/ScoreNum").text, "0");
  EXPECT_EQ(Label("SafeArea/Hud/StagePanel/StageNum").text, "1");
}

TEST_F(HudTest, TheScoreLabelFollowsEveryChangeInPlainDigits) {
  ASSERT_NE(hud, nullptr);
  ScoreManager* score = KaloInGameManager::GetInstance()->Score();
  // A second boot replaces the handler: the label is still written (once) per change.
  hud->StartRoutine(hud->OnBoot());
  score->AddScoreScoreItem(1234);
  // Compared with the manager's own total rather than with 1234, so the test does not depend on
  // how the points are counted up.
  EXPECT_EQ(Label("SafeArea/Hud/ScorePanel/ScoreNum").text, std::to_string(score->Score()));
  // 1234 is large enough for a thousands separator to show, as in 1,234.
  EXPECT_EQ(Label("SafeArea/Hud/ScorePanel/ScoreNum").text.find(','), std::string::npos);
}

TEST_F(HudTest, TheStageLabelFollowsTheRunAndNothingHappensWithoutTheHud) {
  ASSERT_NE(hud, nullptr);
  KaloInGameManager::GetInstance()->UpdateStageNum(4);
  EXPECT_EQ(Label("SafeArea/Hud/StagePanel/StageNum").text, "4");
  (*rt)->Destroy(hud->GetObject());
  // hud must not be used from here on, since its object has been destroyed; the rest goes through
  // the managers.
  Frames(1);
  ASSERT_EQ(KaloUIScreenManager::GetInstance()->CurrentUiScreen(), nullptr);
  KaloInGameManager::GetInstance()->UpdateStageNum(5);  // no HUD: nothing happens
  EXPECT_EQ(KaloUIScreenManager::GetInstance()->CurrentUiScreen(), nullptr);
}

TEST_F(HudTest, TheScoreUpIndicatorShowsWhileAMultiplierIsAboveOne) {
  ASSERT_NE(hud, nullptr);
  EXPECT_FALSE(ScoreUp().ActiveSelf());
  ScoreManager* score = KaloInGameManager::GetInstance()->Score();
  score->SetToyBlockBonusMagnification(1.5f);
  EXPECT_TRUE(ScoreUp().ActiveSelf());
  score->SetToyBlockBonusMagnification(1.0f);
  EXPECT_FALSE(ScoreUp().ActiveSelf());
  // The same switch called directly on the screen, without a change of multiplier.
  hud->SetScoreUpImage(true);
  hud->SetScoreUpImage(false);
  EXPECT_FALSE(ScoreUp().ActiveSelf());
}

TEST_F(HudTest, EveryElementSitsInsideTheSafeArea) {
  ASSERT_NE(hud, nullptr);
  for (const miro::Vec2 screen :
       {miro::Vec2{1920, 1080}, miro::Vec2{2400, 1080}, miro::Vec2{1334, 750}}) {
    (*rt)->SetScreenSize(screen);
    (*rt)->SetSafeArea(screen.x == 2400 ? miro::SafeAreaInsets{132, 0, 96, 63}
                                        : miro::SafeAreaInsets{});
    (*rt)->SetDeviceOrientation(
        miro::ScreenOrientation::LandscapeRight);  // a turn: the padding refits
    Frames(1);
    (*rt)->SetDeviceOrientation(miro::ScreenOrientation::LandscapeLeft);
    Frames(1);
    const miro::Rect area = miro::Screen::SafeArea();
    // The safe area is measured from the bottom of the screen and ScreenRect from the top, so its
    // upper edge is flipped. On a height of 1080, an area with y 63 and height 1017 has YMax 1080,
    // which gives y 0 here and a lower edge at 1017, leaving the 63 pixels at the bottom outside.
    const miro::Rect safe{area.x, screen.y - area.YMax(), area.width, area.height};  // y down
    for (const char* path :
         {"SafeArea/Hud/ScorePanel", "SafeArea/Hud/StagePanel", "SafeArea/Hud/PauseButton",
          "SafeArea/Hud/Blocks", "SafeArea/Hud/Recipe", "SafeArea/Hud/CraftButton"}) {
      const miro::Rect r =
          hud->GetObject().Find(path)->GetComponent<miro::RectTransform>()->ScreenRect();
      // Half a pixel of slack absorbs rounding in the layout.
      EXPECT_GE(r.x, safe.x - 0.5f) << path << " at " << screen.x;
      EXPECT_GE(r.y, safe.y - 0.5f) << path << " at " << screen.x;
      EXPECT_LE(r.XMax(), safe.XMax() + 0.5f) << path << " at " << screen.x;
      EXPECT_LE(r.YMax(), safe.YMax() + 0.5f) << path << " at " << screen.x;
    }
  }
}

TEST_F(HudTest, TheScorePanelFadesWhileTheCharacterIsBehindItAtTheTopOfADoubleJump) {
  ASSERT_NE(hud, nullptr);
  miro::Object& panel = *hud->GetObject().Find("SafeArea/Hud/ScorePanel");
  const HudPanelFade* fade = panel.GetComponent<HudPanelFade>();
  ASSERT_NE(fade, nullptr);
  const miro::Camera* camera = miro::Camera::Main();
  const miro::Vec2 screen = (*rt)->ScreenSize();
  // Whether the character's body is under the panel, in screen pixels.
  auto behind = [&] {
    // The corners are picked crosswise because world y points up and screen y down: min x with max
    // y becomes the upper left on screen, max x with min y the lower right. The two boxes overlap
    // when each begins before the other ends on both axes.
    const miro::Bounds b = player->PlayerBounds();
    const miro::Vec2 top = camera->WorldToScreen({b.min.x, b.max.y}, screen);
    const miro::Vec2 low = camera->WorldToScreen({b.max.x, b.min.y}, screen);
    const miro::Rect r = panel.GetComponent<miro::RectTransform>()->ScreenRect();
    return top.x < r.x + r.width && low.x > r.x && top.y < r.y + r.height && low.y > r.y;
  };
  EXPECT_EQ(fade->Alpha(), 1.0f);
  // The highest double jump: the second tap at the top of the first.
  TapNow();
  Frames(2);
  // Rises until the upward speed is used up, for 120 frames at most. The two frames before it give
  // the tap time to lift the character; with no upward speed yet, the loop would end at once.
  for (int i = 0; i < 120 && player->Velocity().y > 0; ++i) Frames(1);
  TapNow();
  // under counts frames behind the panel in a row and restarts when the character leaves it, while
  // everUnder counts them all. The first 8 frames of a stretch are allowed for the fade; from the
  // ninth on, an alpha above 0.5 counts as hidden.
  int under = 0, hiddenUnder = 0, everUnder = 0;
  for (int i = 0; i < 200 && Of("land").empty(); ++i) {
    Frames(1);
    if (behind()) {
      ++everUnder;
      // Once it has had its fade's time, the panel lets the character through.
      if (++under > 8 && fade->Alpha() > 0.5f) ++hiddenUnder;
    } else {
      under = 0;
    }
  }
  EXPECT_EQ(Of("jump").size(), 2u);
  // Without this, a jump that missed the panel would pass the next check with nothing tested.
  EXPECT_GT(everUnder, 8) << "the jump did not reach the panel";
  EXPECT_EQ(hiddenUnder, 0) << "frames the character spent under an opaque panel";
  ASSERT_FALSE(Of("land").empty());
  Frames(20);
  EXPECT_EQ(fade->Alpha(), 1.0f) << "back once the character has come down";
  // The labels are back as authored.
  EXPECT_EQ(Label("SafeArea/Hud/ScorePanel/ScoreNum").color.a, 1.0f);
}

TEST_F(HudTest, PointsWonTogetherStackTheirPopsInsteadOfCoveringEachOther) {
  ASSERT_NE(hud, nullptr);
  // A star, a block and a slime at the same place within a few frames, and two at once.
  const miro::Vec2 at{-4, 0};
  // The pops start at frames 0, 2, 2 and 5, so both staggered and simultaneous ones have to be
  // kept apart.
  ScorePop::Show(10, at);
  Frames(2);
  ScorePop::Show(22, at);
  ScorePop::Show(30, at);
  Frames(3);
  ScorePop::Show(100, {at.x + 0.3f, at.y});
  for (int frame = 0; frame < 30; ++frame) {
    std::vector<miro::Rect> labels;
    for (ScorePop* pop : (*rt)->FindComponents<ScorePop>()) {
      const miro::Object* label = pop->GetObject().Find("Label");
      labels.push_back(label->GetComponent<miro::RectTransform>()->ScreenRect());
    }
    // All four must still exist on every pass: the oldest is 5 frames old at the first check and
    // 34 at the last.
    ASSERT_EQ(labels.size(), 4u);
    // The text of a pop fills about half its label's height: centres that far apart read apart.
    for (size_t i = 0; i < labels.size(); ++i) {
      for (size_t j = i + 1; j < labels.size(); ++j) {
        // Only the vertical distance counts, so the fourth pop's shift of 0.3 sideways does not
        // excuse an overlap. With labels 40 high, centres must lie at least 20 apart.
        const float dy =
            std::abs((labels[i].y + labels[i].height / 2) - (labels[j].y + labels[j].height / 2));
        EXPECT_GE(dy, labels[i].height * 0.5f) << "frame " << frame << ": pops " << i << ", " << j;
      }
    }
    Frames(1);
  }
}

}  // namespace
