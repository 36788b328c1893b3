// The pause panel's rules, in a real run: what pauses, what resumes, and what the count does.
#include <gtest/gtest.h>

#include "frame/KaloUIScreenManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "player/RunFixture.h"
#include "screens/InGameUIScreen.h"
#include "screens/PauseMenu.h"

namespace {

class PauseMenuTest : public run_test::RunFixture {
 protected:
  PauseMenuTest() {
    hud = dynamic_cast<InGameUIScreen*>(KaloUIScreenManager::GetInstance()->CurrentUiScreen());
    menu = hud ? hud->GetObject().Find("PauseMenu")->GetComponent<PauseMenu>() : nullptr;
  }
  void Key(const char* key) {
    presses.press = [key](miro::Input& in, uint64_t) { in.PressKey(key); };
    Frames(1);
    presses.press = nullptr;
  }
  void LoseFocus() {
    presses.press = [](miro::Input& in, uint64_t) { in.LoseFocus(); };
    Frames(1);
    presses.press = nullptr;
  }
  bool PanelShown() { return hud->GetObject().Find("PauseMenu/Panel")->ActiveSelf(); }
  miro::Text& Count() {
    return *hud->GetObject().Find("PauseMenu/Count")->GetComponent<miro::Text>();
  }

  InGameUIScreen* hud = nullptr;
  PauseMenu* menu = nullptr;
};

TEST_F(PauseMenuTest, EscapePausesAndTheCountGoesThreeTwoOneBeforeTheRunGoesOn) {
  ASSERT_NE(menu, nullptr);
  Key("Escape");
  EXPECT_EQ(menu->GetState(), PauseMenu::State::Paused);
  EXPECT_TRUE(PanelShown());
  Frames(1);
  EXPECT_TRUE((*rt)->Paused());
  const double time = (*rt)->GameTime();
  Key("Escape");
  EXPECT_EQ(menu->GetState(), PauseMenu::State::Counting);
  EXPECT_FALSE(PanelShown());
  std::string seen;
  for (int i = 0; i < 200 && menu->GetState() == PauseMenu::State::Counting; ++i) {
    if (Count().GetObject().ActiveSelf() && (seen.empty() || seen.back() != Count().text[0]))
      seen += Count().text;
    Frames(1);
  }
  EXPECT_EQ(seen, "321");
  EXPECT_EQ((*rt)->GameTime(), time) << "the count runs on real time, the game's clock stood still";
  Frames(1);
  EXPECT_FALSE((*rt)->Paused());
  EXPECT_GT((*rt)->GameTime(), time);
}

TEST_F(PauseMenuTest, LosingTheFocusDuringTheCountShowsThePanelAgain) {
  ASSERT_NE(menu, nullptr);
  LoseFocus();
  EXPECT_EQ(menu->GetState(), PauseMenu::State::Paused);
  hud->GetObject().Find("PauseMenu/Panel/Card/Resume")->GetComponent<miro::Button>()->Click();
  EXPECT_EQ(menu->GetState(), PauseMenu::State::Counting);
  Frames(10);
  LoseFocus();
  EXPECT_EQ(menu->GetState(), PauseMenu::State::Paused);
  EXPECT_TRUE(PanelShown());
  Frames(300);
  EXPECT_TRUE((*rt)->Paused()) << "the panel waits for the player";
}

TEST_F(PauseMenuTest, ThePauseButtonPausesAndAPauseDuringAPauseDoesNothing) {
  ASSERT_NE(menu, nullptr);
  hud->PauseButton()->Click();
  EXPECT_EQ(menu->GetState(), PauseMenu::State::Paused);
  hud->PauseButton()->Click();  // the panel covers it for taps; from code it is a no-op
  EXPECT_EQ(menu->GetState(), PauseMenu::State::Paused);
  Key("P");
  EXPECT_EQ(menu->GetState(), PauseMenu::State::Counting);
}

}  // namespace
