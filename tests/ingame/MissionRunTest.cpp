// Missions through real runs started as the title starts them: events counted as they happen
// (a trample through real physics, the stage's start), a finished mission announced and, at the
// run's end, replaced; the next start reads them back; a colour unlocked dresses the runner.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/SceneTakeOverData.h"
#include "ingame/KaloInGameManager.h"
#include "ingame/MissionTracker.h"
#include "platform/core/EventLog.h"
#include "platform/core/Object.h"
#include "platform/render/Animation.h"
#include "platform/store/Paths.h"
#include "platform/store/SettingsStore.h"
#include "player/Player.h"
#include "player/PlayerController.h"
#include "player/PlayerParts.h"
#include "screens/FirstRunHints.h"
#include "stage/StageManager.h"
#include "support/TestRuntime.h"
#include "system/GameSettings.h"
#include "system/Missions.h"

namespace {

class MissionRunTest : public ::testing::Test {
 protected:
  MissionRunTest() {
    assets.CopyGameContent();
    // Missions that a short run finishes, and one that takes two runs.
    assets.Write("data/Missions/MissionTable.json", R"({"active": 3, "missions": [
      {"id": "trample1", "text": "Trample a slime", "event": "trample", "target": 1, "inOneRun": true},
      {"id": "runs2", "text": "Play 2 runs", "event": "runstart", "target": 2},
      {"id": "craftCar", "text": "Craft the car", "event": "craft", "detail": "Car", "target": 1},
      {"id": "stage9", "text": "Reach stage 9", "event": "stage", "target": 9, "inOneRun": true,
       "reach": true}]})");
    miro::DataDirectory::Set(assets.Root() / "data");
    MissionBook::Forget();
    events =
        std::make_unique<miro::EventLog>([this](const nlohmann::json& e) { log.push_back(e); });
    miro::EventLog::SetCurrent(events.get());
  }
  ~MissionRunTest() override {
    rt.reset();
    miro::EventLog::SetCurrent(nullptr);
    MissionBook::Forget();
    miro::DataDirectory::Set({});
  }

  /// A run as the title starts it; until the character moves.
  void StartRun() {
    if (!rt) rt = std::make_unique<testing_support::TestRuntime>(assets.Root(), 5);
    SceneTakeOverData::GetInstance().SetInGameToTakeOverData(
        std::make_shared<InGameToTakeOverData>());
    const size_t before = Of("runstart").size();
    (*rt)->LoadScene("ingameScene");
    for (int i = 0; i < 400 && Of("runstart").size() == before; ++i) rt->Frames(1);
    rt->Frames(9);
    KaloInGameManager::GetInstance()->Stage()->Stop();
  }
  Player* TheRunner() { return KaloInGameManager::GetInstance()->Controller()->GetPlayer(); }
  /// Ends the run by a fall, through its beat.
  void Fall() {
    Player* p = TheRunner();
    p->GetObject().SetPosition({p->GetObject().Position().x, -7.5f, 0});
    const size_t before = Of("gameover").size();
    for (int i = 0; i < 300 && Of("gameover").size() == before; ++i) rt->Frames(1);
    rt->Frames(2);
  }
  std::vector<nlohmann::json> Of(const std::string& type) const {
    std::vector<nlohmann::json> found;
    for (const auto& e : log) {
      if (e["type"] == type) found.push_back(e);
    }
    return found;
  }

  testing_support::TempAssets assets;
  std::unique_ptr<testing_support::TestRuntime> rt;
  std::vector<nlohmann::json> log;
  std::unique_ptr<miro::EventLog> events;
};

TEST_F(MissionRunTest, ARunsEventsMoveItsMissionsAndTheFinishedOneIsReplacedAndKept) {
  StartRun();
  const miro::DataRef<MissionTable> table =
      KaloInGameManager::GetInstance()->GetObject().GetComponent<MissionTracker>()->Table();
  ASSERT_TRUE(table);
  // The start counted: one run of two.
  ASSERT_EQ(Of("mission").size(), 1u);
  EXPECT_EQ(Of("mission")[0]["id"], "runs2");
  EXPECT_EQ(Of("mission")[0]["progress"], 1);
  EXPECT_EQ(Of("mission")[0]["done"], false);
  // A slime under the falling character: trampled, the mission finished and announced.
  Player* p = TheRunner();
  const miro::Bounds b = p->PlayerBounds();
  auto slime = (*rt)->Templates().Load("Enemy/Slime");
  (*rt)->Instantiate(*slime, miro::Vec3{b.Center().x, b.min.y, 0});
  p->GetObject().SetPosition({p->GetObject().Position().x, b.min.y + 2.5f, 0});
  for (int i = 0; i < 120 && Of("trample").empty(); ++i) rt->Frames(1);
  ASSERT_EQ(Of("trample").size(), 1u);
  const auto moved = Of("mission");
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[1]["id"], "trample1");
  EXPECT_EQ(moved[1]["done"], true);
  EXPECT_EQ(moved[1]["frame"], Of("trample")[0]["frame"]);
  rt->Frames(1);
  ASSERT_NE(FirstRunHints::Current(), nullptr);
  EXPECT_TRUE(FirstRunHints::Current()->Showing().empty()) << "an announcement, not a hint";
  Fall();
  ASSERT_EQ((*rt)->SceneName(), "OutGameScene");

  // As the next start of the game reads them: the finished one replaced, the others kept.
  MissionBook::Forget();
  MissionProgress& saved = MissionBook::Load(*table.Get());
  ASSERT_EQ(saved.active.size(), 3u);
  EXPECT_EQ(saved.active[0].id, "runs2");
  EXPECT_EQ(saved.active[0].progress, 1);
  EXPECT_EQ(saved.active[1].id, "craftCar");
  EXPECT_EQ(saved.active[2].id, "stage9");
  EXPECT_EQ(saved.finished, (std::vector<std::string>{"trample1"}));
  EXPECT_EQ(saved.lastDone, (std::vector<std::string>{"trample1"}));
  EXPECT_EQ(saved.lastUnlocked, 1) << "the first finished mission unlocks a colour";

  // The second run finishes the two runs at its start.
  StartRun();
  const auto second = Of("mission");
  EXPECT_EQ(second.back()["id"], "runs2");
  EXPECT_EQ(second.back()["progress"], 2);
  EXPECT_EQ(second.back()["done"], true);
}

TEST_F(MissionRunTest, AChosenColourDressesTheRunnerAndARunNotFromTheTitleCountsNothing) {
  // The colour unlocked by one finished mission, chosen: the runner is drawn in it.
  GameSettings::RunnerColor.Set(1);
  StartRun();
  const miro::AnimationRoot* root = TheRunner()->Animator()->Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->pack.Path(), "Player/MiroRunAnimation_Snow");
  // Into another form and back: the runner comes back in its colour.
  auto* forms = KaloInGameManager::GetInstance()
                    ->GetObject()
                    .GetComponentInChildren<PlayerViewDataContainer>();
  TheRunner()->ChangeView(forms->GetViewData(GameDefine::CharacterType::Car));
  EXPECT_EQ(root->pack.Path(), "Player/CarAnimation");
  TheRunner()->ChangeView(forms->GetViewData(GameDefine::CharacterType::MiroRun));
  EXPECT_EQ(root->pack.Path(), "Player/MiroRunAnimation_Snow");
  GameSettings::RunnerColor.Set(0);

  // Straight into a run, not from the title: nothing counts, nothing is written.
  log.clear();
  (*rt)->LoadScene("ingameScene");
  for (int i = 0; i < 400 && Of("runstart").empty(); ++i) rt->Frames(1);
  ASSERT_FALSE(Of("runstart").empty());
  EXPECT_TRUE(Of("mission").empty());
  EXPECT_EQ(TheRunner()->Animator()->Root()->pack.Path(), "Player/MiroRunAnimation");
}

}  // namespace
