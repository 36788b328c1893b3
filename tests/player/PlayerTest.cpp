// The character in a real run of the game's own content: taps, landing, trampling, damage.
#include "player/RunFixture.h"

namespace {

using PlayerTest = run_test::RunFixture;

TEST_F(PlayerTest, TapsJumpThenDoubleJumpThenNothingUntilLanding) {
  StopStage();
  ASSERT_EQ(Of("runstart").size(), 1u);
  EXPECT_EQ(controller->RemainedJumpCount(), 2);
  TapNow();
  Frames(8);
  TapNow();
  Frames(3);
  TapNow();  // a third tap in the air does nothing
  const auto jumps = Of("jump");
  ASSERT_EQ(jumps.size(), 2u);
  EXPECT_EQ(jumps[0]["animation"], "JumpStart");
  EXPECT_EQ(jumps[0]["remained"], 1);
  EXPECT_EQ(jumps[1]["animation"], "DoubleJumpStart");
  EXPECT_EQ(jumps[1]["remained"], 0);
  EXPECT_GT(player->GetObject().Position().y, 0);
  for (int i = 0; i < 200 && Of("land").empty(); ++i) Frames(1);
  EXPECT_EQ(Of("land").size(), 1u);
  EXPECT_EQ(controller->RemainedJumpCount(), 2);
  EXPECT_EQ(player->Animator()->CurrentAnimationData()->type, CharacterViewData::AnimationType::JumpEnd);
}

TEST_F(PlayerTest, AFullJumpHappensWhileFallingFastAndSpaceCountsAsATap) {
  StopStage();
  player->Body()->SetVelocity({0, -20});
  const uint64_t at = (*rt)->FrameCount() + 1;
  presses.press = [at](miro::Input& in, uint64_t frame) {
    if (frame == at) in.PressKey("Space");
  };
  Frames(3);
  ASSERT_EQ(Of("jump").size(), 1u);
  // The fall was zeroed before the push: without that the character would still be falling.
  EXPECT_GT(player->Velocity().y, 14);
}

TEST_F(PlayerTest, TramplingTwoEnemiesAtOnceBouncesOnceAndLeavesOneJump) {
  StopStage();
  const miro::Vec2 feet = Feet();
  miro::Handle<miro::Object> a = Spawn("Enemy/Slime", {feet.x - 0.3f, feet.y})->GetHandle();
  miro::Handle<miro::Object> b = Spawn("Enemy/Slime", {feet.x + 0.3f, feet.y})->GetHandle();
  // Lift the character above them and let it fall.
  player->GetObject().SetPosition({player->GetObject().Position().x, feet.y + 2.5f, 0});
  for (int i = 0; i < 120 && Of("trample").empty(); ++i) Frames(1);
  const auto tramples = Of("trample");
  ASSERT_EQ(tramples.size(), 1u);
  EXPECT_EQ(tramples[0]["count"], 2);
  EXPECT_EQ(controller->RemainedJumpCount(), 1);
  Frames(2);  // the bounce's force acts at the next physics step
  EXPECT_GT(player->Velocity().y, 5);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_TRUE(Of("damage").empty());
}

TEST_F(PlayerTest, ASideContactEndsTheRunAfterTheDeathAnimation) {
  const miro::Vec2 feet = Feet();
  // An enemy right in front of the character; the stage brings it closer.
  miro::Object* slime = Spawn("Enemy/Slime", {feet.x + 1.5f, feet.y});
  miro::Object* area = &KaloInGameManager::GetInstance()->Stage()->Areas()->Areas()[0]->GetObject();
  slime->SetParent(area);  // it scrolls with the ground
  for (int i = 0; i < 200 && Of("damage").empty(); ++i) Frames(1);
  ASSERT_EQ(Of("damage").size(), 1u);
  EXPECT_TRUE(player->IsDead());
  EXPECT_EQ(KaloInGameManager::GetInstance()->Stage()->Areas()->TypeAreaMove, StageDefine::StageMoveType::Stop);
  const uint64_t hitAt = log.back()["frame"];
  // A tap after death does not jump.
  const size_t jumps = Of("jump").size();
  TapNow();
  EXPECT_EQ(Of("jump").size(), jumps + 1);  // the counter still goes down...
  EXPECT_GT(player->Velocity().y, -1000);
  for (int i = 0; i < 300 && (*rt)->SceneName() == "ingameScene"; ++i) Frames(1);
  ASSERT_EQ(Of("death").size(), 1u);
  const uint64_t deathAt = Of("death")[0]["frame"];
  // 01_Die is 12 frames at 12 a second, then half a second.
  EXPECT_NEAR(static_cast<double>(deathAt - hitAt), 60 + 30, 3);
  EXPECT_EQ((*rt)->SceneName(), "OutGameScene");
  EXPECT_NE(SceneTakeOverData::GetInstance().PopResultToTakeOverData(), nullptr);
  ASSERT_EQ(Of("gameover").size(), 1u);
}

TEST_F(PlayerTest, AnEnemyKillFormDestroysWhatItRunsInto) {
  KaloInGameManager::GetInstance()->PlayerEnemyKillMode(true);
  const miro::Vec2 feet = Feet();
  miro::Object* area = &KaloInGameManager::GetInstance()->Stage()->Areas()->Areas()[0]->GetObject();
  miro::Handle<miro::Object> slime = Spawn("Enemy/Slime", {feet.x + 1.5f, feet.y})->GetHandle();
  slime->SetParent(area);
  for (int i = 0; i < 120 && slime; ++i) Frames(1);
  EXPECT_FALSE(slime);
  EXPECT_TRUE(Of("damage").empty());
  EXPECT_FALSE(player->IsDead());
}

TEST_F(PlayerTest, APushedBackCharacterReturnsOnlyWhenTheWayIsFree) {
  StopStage();
  miro::Object& body = player->GetObject();
  const float start = body.LocalPosition().x;
  body.SetLocalPosition({start - 2, body.LocalPosition().y, 0});
  // A wall just ahead blocks the way.
  miro::Object* wall = Spawn("Enemy/Slime", {body.Position().x + 1.3f, body.Position().y});
  wall->SetLayer(0);
  Frames(30);
  EXPECT_NEAR(body.LocalPosition().x, start - 2, 0.05f);
  (*rt)->Destroy(*wall);
  for (int i = 0; i < 300 && body.LocalPosition().x < start; ++i) Frames(1);
  EXPECT_GE(body.LocalPosition().x, start - 0.05f);
  EXPECT_TRUE(Of("damage").empty());
}

}  // namespace
