/*
 * Runs the game's real scenes and managers through the loop from the out-game scene into a run and
 * back. The tests follow the records handed between scenes, the managers that persist or are made
 * afresh, and the wait for a screen's exit before a scene loads. Time moves only through Frames,
 * so the frame counts in each test are part of what it checks. Expected log errors stand in for
 * screens that have no template, since the error names the screen that was asked for.
 */
#include <algorithm>

#include "frame/FrameFixture.h"
#include "frame/KaloSceneManager.h"
#include "frame/KaloUIScreenManager.h"
#include "frame/SceneTakeOverData.h"
#include "frame/SimpleFadeManager.h"
#include "ingame/KaloInGameManager.h"
#include "stage/StageManager.h"

using frame_test::FrameFixture;

namespace {

// Counts the components of type T in the runtime, which shows whether a manager was kept, made
// twice or made anew.
template <class T>
int Count(miro::Runtime& rt) {
  return static_cast<int>(rt.FindComponents<T>().size());
}

class SceneFlowTest : public FrameFixture {};

// The two records behave differently when taken: the result stays held until another replaces it,
// while the in-game record is given out once. Taking the result also drops a waiting in-game
// record.
TEST_F(SceneFlowTest, TakingTheResultLeavesItHeldAndClearsTheInGameRecord) {
  // The data is reached through a static accessor and not through the fixture, so it is reset
  // before the first check for null.
  SceneTakeOverData::ResetForTests();
  auto& data = SceneTakeOverData::GetInstance();
  EXPECT_EQ(data.PopResultToTakeOverData(), nullptr);
  auto first = std::make_shared<ResultToTakeOverData>();
  first->finishScore = 10;
  data.SetResultToTakeOverData(first);
  data.SetInGameToTakeOverData(std::make_shared<InGameToTakeOverData>());
  EXPECT_EQ(data.PopResultToTakeOverData(), first);
  EXPECT_EQ(data.PopResultToTakeOverData(), first);
  // Null although a record was set above and not yet taken: popping the result cleared it.
  EXPECT_EQ(data.PopInGameToTakeOverData(), nullptr);
  auto second = std::make_shared<ResultToTakeOverData>();
  data.SetResultToTakeOverData(second);
  EXPECT_EQ(data.PopResultToTakeOverData(), second);
  data.SetInGameToTakeOverData(std::make_shared<InGameToTakeOverData>());
  EXPECT_NE(data.PopInGameToTakeOverData(), nullptr);
  EXPECT_EQ(data.PopInGameToTakeOverData(), nullptr);
}

TEST_F(SceneFlowTest, OutGameEntryMakesThePersistentManagersAndAsksForTheTitle) {
  miro::LogCapture log;
  auto& rt = Start("OutGameScene");
  EXPECT_EQ(Count<KaloSceneManager>(*rt), 1);
  EXPECT_EQ(Count<SimpleFadeManager>(*rt), 1);
  EXPECT_EQ(Count<KaloUIScreenManager>(*rt), 1);
  EXPECT_EQ(rt->TargetFrameRate(), 60);
  EXPECT_EQ(log.Count(miro::LogLevel::Error,
                      "TitleUIScreen:は存在しないのでシーンを切り替えできませんでした。"), 1);
}

TEST_F(SceneFlowTest, ARunSetsUpInOrderAndGameOverReturnsWithTheResult) {
  auto& rt = Start("OutGameScene");
  miro::Handle<KaloSceneManager> sceneManager(KaloSceneManager::GetInstance());
  // Moved away from 60 so that the check after the game over shows the out-game entry setting the
  // rate again.
  rt->SetTargetFrameRate(30);

  miro::LogCapture log;
  KaloSceneManager::GetInstance()->TransitionInGame();
  rt.Frames(1);  // no screen up: the scene loads at the end of this frame
  EXPECT_EQ(rt->SceneName(), "ingameScene");
  ASSERT_EQ(Count<KaloInGameManager>(*rt), 1);
  EXPECT_EQ(Count<KaloSceneManager>(*rt), 1);  // persistent, not made again
  EXPECT_EQ(KaloSceneManager::GetInstance(), sceneManager.Get());

  // The set-up steps in order, then the start routine.
  std::vector<std::string> steps;
  // Each character of the prefix takes 3 bytes in UTF-8, 12 in all, so 15 bytes keep the prefix
  // and the 3 bytes after it. Sorting on those bytes compares the steps by what follows the
  // prefix.
  for (const auto& e : log.Entries()) {
    if (e.message.starts_with("ラン準備")) steps.push_back(e.message.substr(0, 15));
  }
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end())) << steps.size();
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "「StageManager」がアタッチされていません"), 0);
  KaloInGameManager* manager = rt->FindComponents<KaloInGameManager>().front();
  EXPECT_NE(manager->InGameObjectRoot(), nullptr);
  ASSERT_NE(manager->Stage(), nullptr);
  // The basic form's speeds are set, but the stage stands until the start sequence moves it.
  EXPECT_EQ(manager->Stage()->Areas()->TypeAreaMove, StageDefine::StageMoveType::Stop);

  // The start routine fades the cover away first.
  rt.Frames(1);
  // One frame into the fade the cover is still nearly opaque; the 60 frames after it bring the
  // alpha to exactly 0.
  EXPECT_GT(SimpleFadeManager::GetInstance()->FadeAlpha(), 0.8f);
  rt.Frames(60);
  EXPECT_EQ(SimpleFadeManager::GetInstance()->FadeAlpha(), 0);
  ASSERT_NE(KaloUIScreenManager::GetInstance()->CurrentUiScreen(), nullptr);
  EXPECT_EQ(KaloUIScreenManager::GetInstance()->CurrentUiScreen()->TypeName(), "InGameUIScreen");
  EXPECT_EQ(log.Count(miro::LogLevel::Warning, "InGameUIScreen"), 0);
  // After the HUD's slide-in the start sequence set the start speeds and let the stage move.
  rt.Frames(40);
  EXPECT_EQ(manager->Stage()->Areas()->SpeedAreaMove, 10);
  EXPECT_EQ(manager->Stage()->Areas()->TypeAreaMove, StageDefine::StageMoveType::Move);
  EXPECT_EQ(manager->GetResultData().finishStageNum, 1);

  // A handle and not a plain pointer, because the manager is destroyed with its scene and the
  // handle then tests false.
  miro::Handle<KaloInGameManager> run(KaloInGameManager::GetInstance());
  // A raised scale makes the reset visible: GameOver must bring 1.15 back to 1 at once, before a
  // frame passes.
  rt->SetTimeScale(1.15f);
  run->GameOver();
  EXPECT_EQ(rt->TimeScale(), 1.0f);
  rt.Frames(1);
  EXPECT_EQ(rt->SceneName(), "OutGameScene");
  EXPECT_FALSE(run);
  EXPECT_NE(SceneTakeOverData::GetInstance().PopResultToTakeOverData(), nullptr);
  EXPECT_EQ(rt->TargetFrameRate(), 60);  // set again on every out-game entry
  // With a result held, the entry asks for the result screen, where the first entry asked for the
  // title.
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "ResultUIScreen:は存在しない"), 1);

  // A second run makes fresh scene-local managers.
  KaloSceneManager::GetInstance()->TransitionInGame();
  rt.Frames(1);
  EXPECT_EQ(Count<KaloInGameManager>(*rt), 1);
  EXPECT_NE(KaloInGameManager::GetInstance(), nullptr);
  EXPECT_EQ(Count<KaloUIScreenManager>(*rt), 1);
}

// SlowScreen's exit waits 3 frames. After 2 the old scene is still loaded, and the third ends the
// exit and loads the run's scene.
TEST_F(SceneFlowTest, TransitionWaitsForTheScreenExit) {
  auto& rt = Start("OutGameScene");
  struct Holder final : miro::Component {};
  auto& holder = rt->CreateObject("holder").AddComponent<Holder>();
  // ChangeScreen returns a routine that needs a component to run it, which is all the holder is
  // for.
  holder.StartRoutine(KaloUIScreenManager::GetInstance()->ChangeScreen("SlowScreen", nullptr));
  KaloSceneManager::GetInstance()->TransitionInGame();
  rt.Frames(2);
  EXPECT_EQ(rt->SceneName(), "OutGameScene");
  rt.Frames(1);
  EXPECT_EQ(rt->SceneName(), "ingameScene");
  // The slow screen is gone; the run has asked for its HUD.
  UIScreenBase* now = KaloUIScreenManager::GetInstance()->CurrentUiScreen();
  EXPECT_TRUE(now == nullptr || now->TypeName() == "InGameUIScreen");
}

// The two template paths differ only in their folder, and both end in KaloSceneManager. The entry
// point is given both, yet one manager exists afterwards.
TEST_F(SceneFlowTest, TwoTemplatesWithOneNameShareOneRegistryEntry) {
  assets.Write("templates/Other/KaloSceneManager.json",
               R"({"name":"Second","components":[{"type":"KaloSceneManager"}]})");
  assets.Write("scenes/Twice.json", R"({"objects":[{"components":[{"type":"OutGameEntryPoint",
      "managerPrefabs":["Manager/KaloSceneManager","Other/KaloSceneManager",
                        "Manager/KaloUIScreenManager"]}]}]})");
  auto& rt = Start("Twice");
  EXPECT_EQ(Count<KaloSceneManager>(*rt), 1);
}

TEST_F(SceneFlowTest, TimeScaleStepsUpToTheCeiling) {
  auto& rt = Start("ingameScene");
  KaloInGameManager* run = KaloInGameManager::GetInstance();
  ASSERT_NE(run, nullptr);
  std::vector<float> seen;
  for (int i = 0; i < 6; ++i) {
    run->TimeScaleAdd();
    seen.push_back(rt->TimeScale());
  }
  // Each call adds 0.05 to a scale that begins at 1, so the fourth reaches 1.2 and the fifth and
  // sixth change nothing.
  const std::vector<float> expected{1.05f, 1.1f, 1.15f, 1.2f, 1.2f, 1.2f};
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-5) << i;
  // The ceiling itself at the fourth step, not a hair below it until the fifth.
  EXPECT_EQ(seen[3], 1.2f);
}

}  // namespace
