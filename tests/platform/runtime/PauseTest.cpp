/*
 * Runs a real runtime frame by frame and checks what a pause holds back. Ticker counts updates,
 * physics steps and routine resumptions, so one copy in the game and one under an exempt panel can
 * be compared over the same frames. The second test checks that a scene load lifts the pause.
 */
#include <gtest/gtest.h>

#include "platform/physics/Physics.h"
#include "support/TestRuntime.h"

using testing_support::TempAssets;
using testing_support::TestRuntime;

namespace {

struct Ticker final : miro::Component {
  int updates = 0;
  int steps = 0;
  int routineTicks = 0;
  bool waited = false;
  void OnUpdate() override { ++updates; }
  void OnFixedUpdate() override { ++steps; }
  miro::Routine Count() {
    for (;;) {
      ++routineTicks;
      co_await miro::NextFrame();
    }
  }
  miro::Routine WaitHalfASecond() {
    co_await miro::Wait(0.5);
    waited = true;
  }
};

TEST(PauseTest, APauseHoldsTheGameButNotWhatRunsWhilePaused) {
  TempAssets assets;
  TestRuntime rt{assets.Root()};
  Ticker& game = rt->CreateObject("game").AddComponent<Ticker>();
  miro::Object& panel = rt->CreateObject("panel");
  // Put on the panel while the Ticker sits on its child, so the exemption has to reach down the
  // tree.
  panel.AddComponent<miro::UpdateWhenPaused>();
  Ticker& menu = rt->CreateObject("button", &panel).AddComponent<Ticker>();
  game.StartRoutine(game.Count());
  game.StartRoutine(game.WaitHalfASecond());
  menu.StartRoutine(menu.Count());
  rt.Frames(6);  // 0.1 s

  rt->SetPaused(true);
  EXPECT_FALSE(rt->Paused()) << "the pause starts with the next frame";
  const int updates = game.updates, steps = game.steps, ticks = game.routineTicks,
            menuUpdates = menu.updates;
  const double time = rt->GameTime();
  rt.Frames(600);
  EXPECT_TRUE(rt->Paused());
  EXPECT_EQ(game.updates, updates);
  EXPECT_EQ(game.steps, steps);
  EXPECT_EQ(game.routineTicks, ticks);
  EXPECT_FALSE(game.waited) << "ten seconds of pause do not count as game time";
  EXPECT_EQ(rt->GameTime(), time);
  EXPECT_EQ(menu.updates, menuUpdates + 600);
  // Both tickers ran the same six frames before the pause, so the game's count also serves as the
  // menu's starting point.
  EXPECT_EQ(menu.routineTicks, ticks + 600);
  EXPECT_EQ(menu.steps, steps) << "no physics step while paused";

  rt->SetPaused(false);
  rt.Frames(1);
  EXPECT_FALSE(rt->Paused());
  EXPECT_EQ(game.updates, updates + 1);
  rt.Frames(20);  // 27 frames of game time: 0.45 s
  EXPECT_FALSE(game.waited);
  // That makes 32 frames of game time, about 0.53 s, which is past the half second.
  rt.Frames(5);
  EXPECT_TRUE(game.waited);
}

TEST(PauseTest, LoadingASceneEndsThePause) {
  TempAssets assets;
  assets.Write("scenes/Empty.json", R"({"objects": []})");
  TestRuntime rt{assets.Root()};
  rt->SetPaused(true);
  rt.Frames(2);
  ASSERT_TRUE(rt->Paused());
  rt->LoadScene("Empty");
  rt.Frames(1);
  EXPECT_FALSE(rt->Paused());
}

}  // namespace
