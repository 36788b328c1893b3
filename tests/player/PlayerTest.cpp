// The character in a real run of the game's own content: taps, landing, trampling, damage.
#include <algorithm>
#include <cmath>

#include "platform/render/Animation.h"
#include "platform/render/Camera.h"
#include "player/PlayerAnimator.h"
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
  EXPECT_EQ(player->Animator()->CurrentAnimationData()->type,
            CharacterViewData::AnimationType::JumpEnd);
}

TEST_F(PlayerTest, TheHighestDoubleJumpFromTheGroundKeepsTheRunnerInTheView) {
  // The second tap at the top of the first jump climbs highest; the runner's head stays within
  // a small margin of the view's top edge (the view is 5.4 units above its centre at every
  // screen shape).
  StopStage();
  const miro::Camera* camera = miro::Camera::Main();
  ASSERT_NE(camera, nullptr);
  const float top = camera->GetObject().Position().y + camera->orthographicSize;
  TapNow();
  Frames(2);
  for (int i = 0; i < 120 && player->Velocity().y > 0; ++i) Frames(1);
  TapNow();
  ASSERT_EQ(Of("jump").size(), 2u);
  float highest = player->PlayerBounds().max.y;
  for (int i = 0; i < 120 && player->Velocity().y >= -0.01f; ++i) {
    Frames(1);
    highest = std::max(highest, player->PlayerBounds().max.y);
  }
  EXPECT_LT(highest, top + 0.25f);
  // And it is still a real double jump: far more than one jump's climb.
  EXPECT_GT(highest, top - 1.0f);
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
  // The fall was zeroed before the push (a tap's push for one 0.02 s step, less a step or two
  // of gravity): without that the character would still be falling.
  EXPECT_GT(player->Velocity().y, controller->JumpPower() * 0.02f - 2);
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
  // The bounce's own power (600 for one 0.02 s step: 12 units/s, less a step or two of
  // gravity), not a tap's (710: 14.2 units/s).
  EXPECT_GT(player->Velocity().y, 10.0f);
  EXPECT_LT(player->Velocity().y, 12.5f);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_TRUE(Of("damage").empty());
}

TEST_F(PlayerTest, ATrampleVoidsASideHitThatBeginsInTheSameStepInEitherOrder) {
  // In the air, the character's feet just into a slime and its front just into spikes at the
  // height of its body: both contacts begin in the next physics step, in the order Box2D
  // finds them (the order the two were made changes it). The spikes alone hurt, the slime
  // alone is trampled; together the trample wins, whichever contact comes first.
  StopStage();
  const struct {
    const char* what;
    bool slime, spikes, spikesFirst;
  } cases[] = {{"the slime alone", true, false, false},
               {"the slime, then the spikes", true, true, false},
               {"the spikes, then the slime", true, true, true},
               {"the spikes alone", false, true, false}};  // the last: it ends the run
  const float groundX = player->GetObject().Position().x;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    player->GetObject().SetPosition({groundX, 3, 0});
    player->Body()->SetVelocity({0, 0});
    Frames(3);  // settled in the air, falling slowly
    const miro::Bounds body = player->PlayerBounds();
    const miro::Vec2 slimeAt{body.Center().x, body.min.y - 0.5f + 0.04f};
    const miro::Vec2 spikesAt{body.max.x + 0.3f - 0.04f, body.min.y + 0.35f};
    miro::Handle<miro::Object> slime, spikes;
    auto makeSpikes = [&] {
      if (c.spikes) spikes = Spawn("Obstacle/Spikes", spikesAt)->GetHandle();
    };
    if (c.spikesFirst) makeSpikes();
    if (c.slime) slime = Spawn("Enemy/Slime", slimeAt)->GetHandle();
    if (!c.spikesFirst) makeSpikes();
    Frames(2);  // a physics step or two: both contacts begin in the first
    EXPECT_EQ(Of("trample").size(), c.slime ? 1u : 0u);
    EXPECT_EQ(Of("damage").size(), c.slime ? 0u : 1u);
    EXPECT_EQ(static_cast<bool>(spikes), c.spikes && c.slime) << "a hit destroys the spikes";
    if (spikes) (*rt)->Destroy(*spikes.Get());
    if (slime) (*rt)->Destroy(*slime.Get());
  }
}

class LandingTest : public PlayerTest,
                    public ::testing::WithParamInterface<std::pair<const char*, int>> {};

// Only the top of something tagged "Floor" gives the jumps back.
TEST_P(LandingTest, OnlyAFloorRefillsTheJumps) {
  const auto [tag, refilled] = GetParam();
  StopStage();
  const miro::Vec2 feet = Feet();
  TapNow();
  Frames(8);
  TapNow();
  ASSERT_EQ(controller->RemainedJumpCount(), 0);
  // Once the character is above it, a block appears under it to come down on.
  for (int i = 0; i < 120 && player->PlayerBounds().min.y < feet.y + 3; ++i) Frames(1);
  ASSERT_GT(player->PlayerBounds().min.y, feet.y + 3);
  miro::Object& block = (*rt)->CreateObject("block");
  block.SetPosition({feet.x, feet.y + 2, 0});
  block.SetTag(tag);
  block.AddComponent<miro::BoxCollider>().size = {3, 1};
  for (int i = 0; i < 30 && player->Velocity().y >= 0; ++i) Frames(1);
  for (int i = 0; i < 120 && std::abs(player->Velocity().y) > 0.01f; ++i) Frames(1);
  ASSERT_NEAR(player->PlayerBounds().min.y, feet.y + 2.5f, 0.05f);  // standing on the block
  EXPECT_EQ(controller->RemainedJumpCount(), refilled) << tag;
}

INSTANTIATE_TEST_SUITE_P(Tags, LandingTest,
                         ::testing::Values(std::pair{"Floor", 2}, std::pair{"Untagged", 0}));

TEST_F(PlayerTest, ASideContactEndsTheRunAfterTheDeathAnimation) {
  const miro::Vec2 feet = Feet();
  // An enemy right in front of the character; the stage brings it closer.
  miro::Object* slime = Spawn("Enemy/Slime", {feet.x + 1.5f, feet.y});
  miro::Object* area = &KaloInGameManager::GetInstance()->Stage()->Areas()->Areas()[0]->GetObject();
  slime->SetParent(area);  // it scrolls with the ground
  for (int i = 0; i < 200 && Of("damage").empty(); ++i) Frames(1);
  ASSERT_EQ(Of("damage").size(), 1u);
  EXPECT_TRUE(player->IsDead());
  EXPECT_EQ(KaloInGameManager::GetInstance()->Stage()->Areas()->TypeAreaMove,
            StageDefine::StageMoveType::Stop);
  const uint64_t hitAt = log.back()["frame"];
  // A tap after death does not jump.
  const size_t jumps = Of("jump").size();
  const float before = player->Velocity().y;
  TapNow();
  EXPECT_EQ(Of("jump").size(), jumps + 1);  // the counter still goes down...
  Frames(2);
  EXPECT_LE(player->Velocity().y, std::max(before, 0.0f) + 0.01f);  // ...but no push up
  EXPECT_EQ(player->Animator()->Root()->CurrentName(), "01_Die");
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
