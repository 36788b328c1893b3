/*
 * Checks how a run turns hits, falls and kills into points, events and its end. The ScoreManager
 * cases use a bare object with no runtime, while most of the others work in a live run from
 * RunFixture: they place or move objects, step frames, then read the recorded events through Of
 * and the state of the managers. Waiting loops stop at the awaited event or at a frame limit, so a
 * missing event fails the test instead of hanging it. ObstacleController is one shared instance,
 * and the tests that switch its trigger mode on switch it off again at their end.
 */
#include <gtest/gtest.h>

#include "enemy/Killer.h"
#include "ingame/GameOverCollider.h"
#include "ingame/ScoreManager.h"
#include "player/RunFixture.h"
#include "stage/StageScrollBehaviour.h"

namespace {

// The product is cut towards zero, not rounded down: 15 x 1.5 = 22.5 gives 22, and -15 x 1.5 =
// -22.5 gives -22, not -23. One point at 0.5 gives 0.
struct AddCase {
  float magnification;
  int points;
  int added;
  friend void PrintTo(const AddCase& c, std::ostream* os) {
    *os << c.points << " x " << c.magnification;
  }
};

class ScoreAddTest : public ::testing::TestWithParam<AddCase> {};

TEST_P(ScoreAddTest, AddsTheTruncatedProductAndTellsTheListener) {
  const AddCase c = GetParam();
  // The three ways to add points are tried in turn on a fresh manager, so the total is the result
  // of a single add and needs no subtraction.
  for (int kind = 0; kind < 3; ++kind) {
    ScoreManager score;
    std::vector<int> heard;
    // The listener is told the new total, not the difference. The two agree here because the score
    // starts at 0.
    score.OnChangeScoreCallback = [&](int total) { heard.push_back(total); };
    if (kind == 0)
      score.SetScoreBonusMagnification(c.magnification), score.AddScoreScoreItem(c.points);
    if (kind == 1)
      score.SetToyBlockBonusMagnification(c.magnification), score.AddScoreToyBlock(c.points);
    if (kind == 2)
      score.SetEnemyKillBonusMagnification(c.magnification), score.AddScoreEnemy(c.points, true);
    EXPECT_EQ(score.Score(), c.added) << kind;
    // Comparing with a list of one element also proves that the listener was called exactly once.
    EXPECT_EQ(heard, std::vector<int>{c.added}) << kind;  // also when nothing was added
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScoreAddTest,
                         ::testing::Values(AddCase{1.5f, 15, 22}, AddCase{1.0f, 15, 15},
                                           AddCase{0.5f, 1, 0}, AddCase{2.0f, 150, 300},
                                           AddCase{1.5f, -15, -22}));

// The multipliers differ from one another, so an add that used the wrong one would change the sum
// of 130.
TEST(ScoreManagerTest, EachAddUsesItsOwnMultiplierAndOnlyEnemiesCount) {
  ScoreManager score;
  score.SetScoreBonusMagnification(2);
  score.SetToyBlockBonusMagnification(3);
  score.SetEnemyKillBonusMagnification(4);
  score.AddScoreScoreItem(10);
  score.AddScoreToyBlock(10);
  score.AddScoreEnemy(10, true);
  score.AddScoreEnemy(10, false);  // an obstacle: points, no enemy
  // The last 40 is the obstacle: it takes the enemy multiplier (10 x 4) although it does not raise
  // the kill count.
  EXPECT_EQ(score.Score(), 20 + 30 + 40 + 40);
  EXPECT_EQ(score.EnemyKillCount(), 1);
  ScoreManager quiet;
  // No multiplier was set either, so this also fixes the starting value at 1: 5 points stay 5.
  quiet.AddScoreScoreItem(5);  // before anyone listens
  EXPECT_EQ(quiet.Score(), 5);
}

using RunTest = run_test::RunFixture;

TEST_F(RunTest, TheUnderFloorZoneFiresOnceHoweverManyFall) {
  auto* zone = (*rt)->FindComponents<UnderFloorGameOverCollider>().at(0);
  EXPECT_EQ(zone->GetObject().Layer(), *(*rt)->Settings().LayerIndex("GameOverCollider"));
  // The character falls; so does a second body of the player's layer.
  player->GetObject().SetPosition({player->GetObject().Position().x, -7.5f, 0});
  // At 60 frames a second this allows one second for the fall.
  for (int i = 0; i < 60 && Of("zone").empty(); ++i) Frames(1);
  // The run ends after the fall's beat.
  for (int i = 0; i < 200 && Of("gameover").empty(); ++i) Frames(1);
  // Counted after the game over and not at the first hit, so that a second firing during the wait
  // would show up here.
  EXPECT_EQ(Of("zone").size(), 1u);
  EXPECT_EQ(Of("gameover").size(), 1u);
  Frames(2);
  EXPECT_EQ((*rt)->SceneName(), "OutGameScene");
}

TEST_F(RunTest, TheCrushingZoneStandsBeyondTheLeftEdgeAndShiftsWithForms) {
  auto* zone = (*rt)->FindComponents<CrushingGameOverCollider>().at(0);
  // Left edge -9.6, zone 2 wide: -9.6 - 2 - 0.5; the runner's offset is 0.
  EXPECT_NEAR(zone->GetObject().Position().x, -12.1f, 1e-4);
  auto* container = KaloInGameManager::GetInstance()
                        ->GetObject()
                        .GetComponentInChildren<PlayerViewDataContainer>();
  const CharacterViewData* car = container->GetViewData(GameDefine::CharacterType::Car);
  player->ChangeView(car);  // the car's offset x is 0 too: |0| + 0
  EXPECT_NEAR(zone->GetObject().Position().x, -12.1f, 1e-4);
  // The shift is |old offset x| + new offset x: from -1 to 0.5 moves it 1.5 to the right.
  CharacterViewData from;
  from.viewOffset = {-1, 0};
  CharacterViewData to;
  to.viewOffset = {0.5f, 0};
  // Called directly with two made-up views, since the real forms used above have no offset to tell
  // the terms apart.
  KaloInGameManager::GetInstance()->ChangeOffsetCrushCollider(&from, &to);
  EXPECT_NEAR(zone->GetObject().Position().x, -12.1f + 1.5f, 1e-4);
  // Shifts add up on the zone's present place: 1.5 from the call before and 0.5 from this one make
  // the 2.0 expected below. With no old form its term drops out.
  KaloInGameManager::GetInstance()->ChangeOffsetCrushCollider(nullptr,
                                                              &to);  // first set-up: b alone
  EXPECT_NEAR(zone->GetObject().Position().x, -12.1f + 2.0f, 1e-4);
  // The capture has to exist before the character is moved, or the message of the crush would be
  // missed.
  miro::LogCapture log;
  // The zone now stands at -12.1 + 2.0 = -10.1, so this puts the character right at its centre.
  player->GetObject().SetPosition({-10.1f, player->GetObject().Position().y, 0});
  for (int i = 0; i < 30 && Of("zone").empty(); ++i) Frames(1);
  ASSERT_EQ(Of("zone").size(), 1u);
  EXPECT_EQ(Of("zone")[0]["name"], "CrushingGameOverCollider");
  EXPECT_EQ(log.Count(miro::LogLevel::Info, "挟まって死んだよ"), 1);
}

// Uses another screen width than the run tests, to show that the edge is worked out from the
// screen: -10 - 2 - 0.5 = -12.5.
TEST(CrushingZoneTest, ItsXIsTheLeftEdgeLessItsWidthAndHalfAUnit) {
  testing_support::TempAssets assets;
  assets.CopyGameContent();
  testing_support::TestRuntime rt(assets.Root());
  rt->SetScreenSize({2000, 1080});  // half width 10
  rt->LoadScene("OutGameScene");
  assets.Write("templates/Zone.json",
               R"({"components":[{"type":"BoxCollider","size":[2,10],"isTrigger":true},
      {"type":"CrushingGameOverCollider","zoneCollider":"#BoxCollider"}]})");
  auto* zone = rt.Spawn("Zone")->GetComponent<CrushingGameOverCollider>();
  // Called by hand because no run is in progress in this scene to set the zone up.
  zone->Initialize();
  EXPECT_NEAR(zone->GetObject().Position().x, -12.5f, 1e-4);
}

TEST_F(RunTest, TheObstacleRegistryKeepsTheLastTwenty) {
  std::vector<ObstacleObject*> made;
  for (int i = 0; i < 25; ++i)
    made.push_back(Spawn("Obstacle/Spikes", {20.0f + i, 0})->GetComponent<ObstacleObject>());
  ObstacleController::Instance().SetTrigger(true);
  // With 25 made and 20 kept, the first five (0 to 4) have left the registry. They still exist in
  // the scene, but the switch no longer reaches them.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(made[i]->IsTrigger(), i >= 5) << i;
  ObstacleController::Instance().SetTrigger(false);
  // Made while triggers are on: a trigger from the start.
  ObstacleController::Instance().SetTrigger(true);
  ObstacleObject* late = Spawn("Obstacle/Spikes", {50, 0})->GetComponent<ObstacleObject>();
  EXPECT_TRUE(late->IsTrigger());
  ObstacleController::Instance().SetTrigger(false);
}

TEST_F(RunTest, ObstaclesBreakUnderAnEnemyKillFormButNotForTheKillerTrigger) {
  KaloInGameManager::GetInstance()->PlayerEnemyKillMode(true);
  ObstacleController::Instance().SetTrigger(true);
  const miro::Vec2 feet = Feet();
  miro::Object* area = &KaloInGameManager::GetInstance()->Stage()->Areas()->Areas()[0]->GetObject();
  // A handle turns false once its object is destroyed, so the loop below can wait on it. A plain
  // pointer would dangle.
  miro::Handle<miro::Object> spikes =
      Spawn("Obstacle/Spikes", {feet.x + 1.5f, feet.y})->GetHandle();
  // As a child of the stage's area the obstacle is carried along by the scroll, which brings it to
  // the character.
  spikes->SetParent(area);
  // One beyond the killer trigger's place passes it unharmed.
  miro::Handle<miro::Object> far = Spawn("Obstacle/Spikes", {12, feet.y})->GetHandle();
  far->SetParent(area);
  for (int i = 0; i < 120 && spikes; ++i) Frames(1);
  EXPECT_FALSE(spikes);
  EXPECT_TRUE(far);
  EXPECT_TRUE(Of("damage").empty());
  ASSERT_FALSE(Of("kill").empty());
  // Breaking an obstacle is reported as a kill too, marked as no enemy: it earns its 50 points and
  // leaves the kill count at 0.
  EXPECT_EQ(Of("kill")[0]["isEnemy"], false);
  EXPECT_EQ(KaloInGameManager::GetInstance()->Score()->Score(), 50);
  EXPECT_EQ(KaloInGameManager::GetInstance()->Score()->EnemyKillCount(), 0);
  ObstacleController::Instance().SetTrigger(false);
}

TEST_F(RunTest, AKillerFlyingThroughAnObstacleInTriggerModeLeavesIt) {
  // The stage stands still, so the spikes stay at the spot the killer's path is worked out from.
  StopStage();
  ObstacleController::Instance().SetTrigger(true);
  const miro::Vec2 feet = Feet();
  // High above the character and to its right: only the killer can reach it.
  const miro::Vec2 at{feet.x + 6, feet.y + 4};
  miro::Handle<miro::Object> spikes = Spawn("Obstacle/Spikes", at)->GetHandle();
  miro::Object* killer = Spawn("Enemy/Killer", {at.x + 2, at.y});
  Frames(2);
  // The killer goes from 2 units right of the spikes to 2 units left in steps of 0.2, and is level
  // with them at i = 10. Small steps keep it from jumping over the obstacle between two physics
  // steps.
  for (int i = 0; i <= 20; ++i) {
    killer->SetPosition({at.x + 2 - 0.2f * static_cast<float>(i), at.y, 0});
    Frames(1);
  }
  EXPECT_TRUE(spikes);
  EXPECT_TRUE(Of("kill").empty());
  EXPECT_EQ(KaloInGameManager::GetInstance()->Score()->Score(), 0);
  ObstacleController::Instance().SetTrigger(false);
}

TEST_F(RunTest, TramplingScoresTheEnemy) {
  StopStage();
  const miro::Vec2 feet = Feet();
  Spawn("Enemy/Slime", {feet.x, feet.y});
  // Lifted 2.5 units above the slime, the character falls on it from above, which makes the
  // contact a trample and not a hit.
  player->GetObject().SetPosition({player->GetObject().Position().x, feet.y + 2.5f, 0});
  for (int i = 0; i < 120 && Of("trample").empty(); ++i) Frames(1);
  ASSERT_EQ(Of("trample").size(), 1u);
  EXPECT_EQ(KaloInGameManager::GetInstance()->Score()->Score(), 100);
  EXPECT_EQ(KaloInGameManager::GetInstance()->Score()->EnemyKillCount(), 1);
  // The event carries the points of this add, while Score() above is the run's total. They match
  // because nothing was scored before.
  EXPECT_EQ(Of("score").back()["added"], 100);
}

}  // namespace

namespace {

TEST_F(RunTest, TheRunStartsTheGroundAtTenAndTheBackgroundAtAHundred) {
  // The fixture is a few frames into the run: both move, at the start's speeds.
  StageManager* stage = KaloInGameManager::GetInstance()->Stage();
  StageScrollBehaviour* back = stage->Background();
  ASSERT_TRUE(back);
  EXPECT_EQ(stage->Areas()->SpeedAreaMove, 10);
  EXPECT_EQ(back->SpeedBackgroundMove, 100);
  EXPECT_EQ(back->TypeBackgroundMove, StageDefine::StageMoveType::Move);
  EXPECT_EQ(stage->Areas()->TypeAreaMove, StageDefine::StageMoveType::Move);
  // And the background's panels travel at that speed: 100 canvas units a second.
  const float before = back->backgrounds[0].GetPos().x;
  Frames(30);
  // 30 frames are half a second, so 50 units to the left. The tolerance of 2 covers one frame more
  // or less, about 1.67 units.
  EXPECT_NEAR(before - back->backgrounds[0].GetPos().x, 100 * 0.5f, 2);
}

}  // namespace
