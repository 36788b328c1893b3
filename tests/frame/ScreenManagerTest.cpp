/*
 * Exercises the change and removal of UI screens, mostly by comparing the trace of the test
 * screens with an expected order. A change exits the current screen, waits for that exit, then
 * makes the new one, calls the callback, boots it and initializes it. Routines run at once up to
 * their first wait, so many checks need no frame to pass. A name that gives no screen leaves the
 * current one alone.
 */
#include "frame/FrameFixture.h"
#include "frame/KaloUIScreenManager.h"
#include "platform/core/EventLog.h"

using frame_test::FrameFixture;
using frame_test::TestScreen;
using Trace = std::vector<std::string>;

namespace {

class ScreenManagerTest : public FrameFixture {
 protected:
  // OutGameScene brings the screen manager with it. The trace is cleared last, so each test begins
  // with an empty one.
  void SetUp() override {
    Start("OutGameScene");
    screens = KaloUIScreenManager::GetInstance();
    ASSERT_NE(screens, nullptr);
    // Hosts the routines that Change starts. It is kept across scene loads, so the pointer stays
    // good when a test loads another scene.
    holder = &(*runtime)->CreateObject("holder").AddComponent<Holder>();
    (*runtime)->DontDestroyOnLoad(holder->GetObject());
    trace.clear();
  }
  struct Holder final : miro::Component {};

  void Change(const std::string& name, KaloUIScreenManager::CreateCallback cb = nullptr) {
    holder->StartRoutine(screens->ChangeScreen(name, std::move(cb)));
  }
  // Null when no screen is up and also when the current screen is not a TestScreen.
  TestScreen* Current() { return dynamic_cast<TestScreen*>(screens->CurrentUiScreen()); }

  KaloUIScreenManager* screens = nullptr;
  Holder* holder = nullptr;
};

// Initialize does not wait for the boot routine to end: it runs while boot is held at its first
// wait, and boot-resumed follows a frame later.
TEST_F(ScreenManagerTest, NewScreenSeesCallbackThenBootThenInitialize) {
  Change("FirstScreen", [&](UIScreenBase* s) {
    ASSERT_TRUE(dynamic_cast<TestScreen*>(s));
    trace.push_back("callback");
  });
  EXPECT_EQ(trace, (Trace{"callback", "first.boot", "first.initialize"}));
  ASSERT_TRUE(Current());
  EXPECT_EQ(Current()->GetObject().Parent()->Name(), "screenRoot");
  runtime->Frames(1);
  EXPECT_EQ(trace.back(), "first.boot-resumed");
}

TEST_F(ScreenManagerTest, ShowingAScreenIsAnEvent) {
  std::vector<nlohmann::json> events;
  miro::EventLog log([&](const nlohmann::json& e) { events.push_back(e); });
  miro::EventLog::SetCurrent(&log);
  Change("FirstScreen");
  Change("NoSuchScreen");
  // Unset before the local log and the vector it fills go out of scope. The failed change above
  // adds no event, hence the single entry.
  miro::EventLog::SetCurrent(nullptr);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["type"], "screen");
  EXPECT_EQ(events[0]["name"], "FirstScreen");
}

TEST_F(ScreenManagerTest, ChangingToTheSameScreenMakesAFreshCopy) {
  Change("FirstScreen");
  // The handle tells when the old copy is really gone: the manager already holds the new one, but
  // the old object goes only with the next frame.
  miro::Handle<TestScreen> old(Current());
  runtime->Frames(1);
  trace.clear();
  Change("FirstScreen");
  EXPECT_EQ(trace, (Trace{"first.exit", "first.exit-done", "first.boot", "first.initialize"}));
  EXPECT_NE(Current(), old.Get());
  runtime->Frames(1);
  EXPECT_FALSE(old);
  EXPECT_TRUE(Current());
}

TEST_F(ScreenManagerTest, AMissingScreenIsLoggedAndTheCurrentOneStays) {
  Change("FirstScreen");
  TestScreen* before = Current();
  trace.clear();
  miro::LogCapture log;
  bool called = false;
  Change("NoSuchScreen", [&](UIScreenBase*) { called = true; });
  // This template exists but has no screen component, and it ends in the same error as a name with
  // no template.
  Change("NotAScreen");
  EXPECT_EQ(log.Count(miro::LogLevel::Error,
                      "NoSuchScreen:は存在しないのでシーンを切り替えできませんでした。"),
            1);
  EXPECT_EQ(log.Count(miro::LogLevel::Error,
                      "NotAScreen:は存在しないのでシーンを切り替えできませんでした。"),
            1);
  EXPECT_FALSE(called);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(Current(), before);
}

TEST_F(ScreenManagerTest, ASlowExitKeepsTheOldScreenUntilItEnds) {
  Change("SlowScreen");
  miro::Handle<TestScreen> slow(Current());
  trace.clear();
  Change("FirstScreen");
  EXPECT_EQ(trace, Trace{"slow.exit"});
  runtime->Frames(2);
  EXPECT_TRUE(slow);
  EXPECT_EQ(Current(), slow.Get());
  runtime->Frames(1);
  // The slow screen was asked to leave before its first frame, so its boot resumes in the middle
  // of its exit. The third frame ends the exit and also makes the new screen.
  EXPECT_EQ(trace, (Trace{"slow.exit", "slow.boot-resumed", "slow.exit-done", "first.boot",
                          "first.initialize"}));
  EXPECT_FALSE(slow);  // removed at the end of the frame that made its replacement
  EXPECT_EQ(Current()->label, "first");
}

TEST_F(ScreenManagerTest, DestroyWithNoScreenFinishesInTheSameStep) {
  bool finished = false;
  holder->StartRoutine(screens->DestroyUIScreenAsync([&] { finished = true; }));
  EXPECT_TRUE(finished);
}

TEST_F(ScreenManagerTest, DestroyExitsThenLeavesNoScreen) {
  Change("SlowScreen");
  bool finished = false;
  // Called directly and not through the holder. The callback comes only after the exit's 3 frames,
  // and the current screen is null by then.
  screens->DestroyUIScreen([&] { finished = true; });
  runtime->Frames(2);
  EXPECT_FALSE(finished);
  runtime->Frames(1);
  EXPECT_TRUE(finished);
  EXPECT_EQ(screens->CurrentUiScreen(), nullptr);
  trace.clear();
  Change("FirstScreen");  // no exit step for the removed screen
  EXPECT_EQ(trace, (Trace{"first.boot", "first.initialize"}));
}

TEST_F(ScreenManagerTest, ScreensStayUpAcrossASceneLoadUntilRemoved) {
  // Without the HUD's template the in-game manager's request for it fails, so the screen stays.
  std::filesystem::remove(assets.Root() / "templates" / "Screen" / "InGameUIScreen.json");
  Change("FirstScreen");
  (*runtime)->LoadScene("ingameScene");
  ASSERT_TRUE(Current());
  EXPECT_EQ(Current()->label, "first");
}

}  // namespace
