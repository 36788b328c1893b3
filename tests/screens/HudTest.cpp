// The in-game HUD screen on the game's own template, in a real run.
#include <gtest/gtest.h>

#include "frame/KaloUIScreenManager.h"
#include "ingame/KaloInGameManager.h"
#include "ingame/ScoreManager.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "player/RunFixture.h"
#include "screens/InGameUIScreen.h"

namespace {

class HudTest : public run_test::RunFixture {
 protected:
  HudTest() {
    hud = dynamic_cast<InGameUIScreen*>(KaloUIScreenManager::GetInstance()->CurrentUiScreen());
    StopStage();
  }
  miro::Text& Label(const char* path) {
    return *hud->GetObject().Find(path)->GetComponent<miro::Text>();
  }
  miro::Object& ScoreUp() { return *hud->GetObject().Find("SafeArea/Hud/ScorePanel/ScoreUp"); }

  InGameUIScreen* hud = nullptr;
};

TEST_F(HudTest, ANewHudReadsZeroAndOneWhateverItsLabelsSaid) {
  ASSERT_NE(hud, nullptr);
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
  EXPECT_EQ(Label("SafeArea/Hud/ScorePanel/ScoreNum").text, std::to_string(score->Score()));
  EXPECT_EQ(Label("SafeArea/Hud/ScorePanel/ScoreNum").text.find(','), std::string::npos);
}

TEST_F(HudTest, TheStageLabelFollowsTheRunAndNothingHappensWithoutTheHud) {
  ASSERT_NE(hud, nullptr);
  KaloInGameManager::GetInstance()->UpdateStageNum(4);
  EXPECT_EQ(Label("SafeArea/Hud/StagePanel/StageNum").text, "4");
  (*rt)->Destroy(hud->GetObject());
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
    const miro::Rect safe{area.x, screen.y - area.YMax(), area.width, area.height};  // y down
    for (const char* path :
         {"SafeArea/Hud/ScorePanel", "SafeArea/Hud/StagePanel", "SafeArea/Hud/PauseButton",
          "SafeArea/Hud/Blocks", "SafeArea/Hud/Recipe", "SafeArea/Hud/CraftButton"}) {
      const miro::Rect r =
          hud->GetObject().Find(path)->GetComponent<miro::RectTransform>()->ScreenRect();
      EXPECT_GE(r.x, safe.x - 0.5f) << path << " at " << screen.x;
      EXPECT_GE(r.y, safe.y - 0.5f) << path << " at " << screen.x;
      EXPECT_LE(r.XMax(), safe.XMax() + 0.5f) << path << " at " << screen.x;
      EXPECT_LE(r.YMax(), safe.YMax() + 0.5f) << path << " at " << screen.x;
    }
  }
}

}  // namespace
