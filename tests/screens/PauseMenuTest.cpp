// The pause panel's rules, in a real run: what pauses, what resumes, and what the count does.
#include <gtest/gtest.h>

#include "frame/KaloUIScreenManager.h"
#include "ingame/GameOverCollider.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "player/RunFixture.h"
#include "screens/InGameUIScreen.h"
#include "screens/PauseMenu.h"

namespace {

// Keys and focus loss reach the game through presses.press during a single frame; button clicks
// are called directly, so the menu's state can be checked without running a frame.
class PauseMenuTest : public run_test::RunFixture {
 protected:
  // menu stays null when the current screen is not an InGameUIScreen, so the tests assert it
  // before they use hud, which PanelShown and Count dereference.
  PauseMenuTest() {
    hud = dynamic_cast<InGameUIScreen*>(KaloUIScreenManager::GetInstance()->CurrentUiScreen());
    menu = hud ? hud->GetObject().Find("PauseMenu")->GetComponent<PauseMenu>() : nullptr;
  }
  // The callback is cleared after its one frame; left in place, it would press the key again in
  // later frames and could undo the pause it had just made.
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
  // The menu's state is checked right after the key's frame, the runtime's pause one frame later.
  // The clock is read only then, so time is the value it stopped at.
  Frames(1);
  EXPECT_TRUE((*rt)->Paused());
  const double time = (*rt)->GameTime();
  Key("Escape");
  EXPECT_EQ(menu->GetState(), PauseMenu::State::Counting);
  EXPECT_FALSE(PanelShown());
  std::string seen;
  for (int i = 0; i < 200 && menu->GetState() == PauseMenu::State::Counting; ++i) {
    // A digit stays up for several frames, so it is added only when it differs from the last one
    // kept: 3, 3, 2, 2, 1 gives "321". The empty check comes first because back() on an empty
    // string is undefined.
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
  // This is longer than the 200 frames allowed for a count above, so a count that started by
  // itself would have ended and the run would no longer be paused.
  Frames(300);
  EXPECT_TRUE((*rt)->Paused()) << "the panel waits for the player";
}

TEST_F(PauseMenuTest, TurnedUprightTheRunStandsBehindTheNoticeAndGoesOnTurnedBack) {
  ASSERT_NE(menu, nullptr);
  miro::Object* notice = hud->GetObject().Find("PauseMenu/PortraitNotice");
  ASSERT_NE(notice, nullptr);
  auto* zone = (*rt)->FindComponents<CrushingGameOverCollider>().at(0);
  const float zoneX = zone->GetObject().Position().x;
  struct Turn {
    miro::Vec2 screen;
    bool playersPause;  // the player paused before turning it
  } turns[] = {{{1080, 1920}, false}, {{1170, 2532}, false}, {{1080, 1920}, true}};
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.playersPause ? "over the player's pause" : "running");
    if (t.playersPause) Key("P");
    // Drops the event of the player's own pause, so the check below counts what the turn alone
    // adds: one event in a running game, none over an existing pause.
    log.clear();
    (*rt)->SetScreenSize(t.screen);
    Frames(2);
    EXPECT_TRUE(notice->ActiveSelf());
    EXPECT_TRUE((*rt)->Paused());
    EXPECT_EQ(Of("pause").size(), t.playersPause ? 0u : 1u);
    const double time = (*rt)->GameTime();
    Key("P");  // neither the keys nor a wait go on while it is upright
    Frames(200);
    EXPECT_EQ((*rt)->GameTime(), time);
    EXPECT_EQ(menu->GetState(), PauseMenu::State::Paused);
    (*rt)->SetScreenSize({1920, 1080});
    Frames(1);
    EXPECT_FALSE(notice->ActiveSelf());
    // Turning back starts the count by itself only when the turn made the pause; the player's own
    // pause needs another P first.
    if (t.playersPause) {
      EXPECT_TRUE(PanelShown()) << "the player's pause waits for the player";
      Key("P");
    }
    EXPECT_EQ(menu->GetState(), PauseMenu::State::Counting);
    for (int i = 0; i < 200 && menu->GetState() != PauseMenu::State::Running; ++i) Frames(1);
    Frames(30);
    EXPECT_GT((*rt)->GameTime(), time);
    EXPECT_TRUE(Of("zone").empty());
    EXPECT_FLOAT_EQ(zone->GetObject().Position().x, zoneX);
  }
  // A window made narrower, still sideways: the zone keeps to the new left edge (4:3, half
  // width 7.2), and the run goes on.
  (*rt)->SetScreenSize({1440, 1080});
  Frames(2);
  EXPECT_FALSE(notice->ActiveSelf());
  EXPECT_FALSE((*rt)->Paused());
  // At 1920x1080 the half width is 5.4 * 16/9 = 9.6, so at 7.2 the left edge, and the zone with
  // it, has moved right by 2.4.
  EXPECT_NEAR(zone->GetObject().Position().x, zoneX + 9.6f - 7.2f, 1e-4);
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
