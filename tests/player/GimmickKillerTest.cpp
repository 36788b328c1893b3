#include "ingame/KaloParticleManager.h"
#include "player/Gimmick.h"
#include "player/Killer.h"
#include "player/RunFixture.h"

namespace {

using RunTest = run_test::RunFixture;

class FallDownBlockTest : public RunTest, public ::testing::WithParamInterface<std::pair<float, bool>> {};

TEST_P(FallDownBlockTest, AHardLandingBreaksTheBlockAtOnce) {
  const auto [velocity, breaks] = GetParam();
  StopStage();
  const miro::Vec2 feet = Feet();
  miro::Object* block = Spawn("Gimmick/FallDownBlock", {feet.x, feet.y + 3});
  miro::Handle<miro::Object> handle = block->GetHandle();
  // The trigger looks down from the character: put the block just below it, coming down fast.
  player->GetObject().SetPosition({feet.x, feet.y + 3 + 0.5f + 0.6f + 0.05f, 0});
  Frames(2);
  player->Body()->SetVelocity({0, velocity});
  auto* trigger = player->GetObject().GetComponentInChildren<GimmickTrigger>();
  ASSERT_NE(trigger, nullptr);
  GimmickExecutor executor(player);
  executor.TryExecuteGimmick(GameDefine::GimmickExecuteType::PlayerHitAbove,
                             *block->GetComponent<miro::BoxCollider>());
  if (breaks) {
    EXPECT_FALSE(block->GetComponent<miro::BoxCollider>()->Enabled());  // at once: nothing rests on it
    Frames(1);
    EXPECT_FALSE(handle);
  } else {
    Frames(1);
    EXPECT_TRUE(handle);
  }
}

INSTANTIATE_TEST_SUITE_P(Velocities, FallDownBlockTest,
                         ::testing::Values(std::pair{-17.6f, true}, std::pair{-30.0f, true},
                                           std::pair{-17.5f, false}, std::pair{0.0f, false}));

TEST_F(RunTest, ABlockCarriesTheCharacterAndGoesWhenLeft) {
  StopStage();
  const miro::Vec2 feet = Feet();
  // A block under the character's feet in the air: it lands on it softly.
  miro::Handle<miro::Object> block = Spawn("Gimmick/FallDownBlock", {feet.x, feet.y + 2})->GetHandle();
  player->GetObject().SetPosition({feet.x, feet.y + 3.2f, 0});
  Frames(40);
  ASSERT_TRUE(block);
  EXPECT_NEAR(player->PlayerBounds().min.y, feet.y + 2.5f, 0.05f);  // standing on its top
  TapNow();  // jumping off leaves it
  for (int i = 0; i < 20 && block; ++i) Frames(1);
  EXPECT_FALSE(block);
  EXPECT_FALSE(Of("gimmick").empty());
}

TEST_F(RunTest, KillersStartAtTheTriggerWithASignAtTheirHeight) {
  miro::Object* area = &KaloInGameManager::GetInstance()->Stage()->Areas()->Areas()[0]->GetObject();
  // Two killers at two heights, a little right of the trigger, and a slime that is no killer.
  const float trigger = (*rt)->FindComponents<KillerTrigger>()[0]->GetObject().Position().x;
  miro::Object* high = Spawn("Enemy/Killer", {trigger + 1, 3});
  miro::Object* low = Spawn("Enemy/Killer", {trigger + 3, 0});
  miro::Object* slime = Spawn("Enemy/Slime", {trigger + 2, -2.4f});
  for (miro::Object* o : {high, low, slime}) o->SetParent(area);
  for (int i = 0; i < 120 && Of("killer").size() < 2; ++i) Frames(1);
  const auto killers = Of("killer");
  ASSERT_EQ(killers.size(), 2u);
  EXPECT_NEAR(killers[0]["y"].get<double>(), 3, 0.05);
  EXPECT_NEAR(killers[1]["y"].get<double>(), 0, 0.05);
  auto signs = (*rt)->FindComponents<KillerWarningObject>();
  ASSERT_EQ(signs.size(), 2u);
  EXPECT_NEAR(signs[0]->GetObject().Position().x, 9.6f, 1e-3);  // at the view's right edge
  EXPECT_TRUE(high->GetComponent<TramplingObject>());
  // A killer flies faster than the ground once pushed.
  const float before = high->Position().x - area->Position().x;
  Frames(10);
  EXPECT_LT(high->Position().x - area->Position().x, before - 0.5f);
  Frames(121);  // two seconds of game time after the first sign
  EXPECT_LE((*rt)->FindComponents<KillerWarningObject>().size(), 1u);
  Frames(30);
  EXPECT_TRUE((*rt)->FindComponents<KillerWarningObject>().empty());
}

TEST_F(RunTest, TheCraftEffectIsMadeOnceAndOtherEffectsEachTime) {
  KaloParticleManager* particles = KaloParticleManager::GetInstance();
  miro::ParticleEffect* first = particles->IgnitionParticle(ParticleType::Craft_01, {1, 2});
  ASSERT_NE(first, nullptr);
  Frames(5);
  miro::ParticleEffect* second = particles->IgnitionParticle(ParticleType::Craft_01, {4, -1});
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->GetObject().Position(), (miro::Vec3{4, -1, 0}));
  miro::ParticleEffect* jumpA = particles->IgnitionParticle(ParticleType::Jump_00, {0, 0});
  miro::ParticleEffect* jumpB = particles->IgnitionParticle(ParticleType::Jump_00, {0, 0});
  ASSERT_TRUE(jumpA && jumpB);
  EXPECT_NE(jumpA, jumpB);
  EXPECT_EQ(jumpA->GetObject().Parent(), particles->ParticleRoot());
  // The craft effect outlives its end; the jump effects remove themselves.
  miro::Handle<miro::Object> jumpHolder = jumpA->GetObject().GetHandle();
  Frames(120);
  EXPECT_FALSE(jumpHolder);
  EXPECT_EQ(particles->IgnitionParticle(ParticleType::Craft_01, {0, 0}), first);
}

TEST_F(RunTest, FormChangesKeepOneShotsAndRestartRepeatingAnimations) {
  StopStage();
  auto* container = KaloInGameManager::GetInstance()->GetObject().GetComponentInChildren<PlayerViewDataContainer>();
  ASSERT_NE(container, nullptr);
  const CharacterViewData* car = container->GetViewData(GameDefine::CharacterType::Car);
  const CharacterViewData* runner = container->GetViewData(GameDefine::CharacterType::MiroRun);
  ASSERT_TRUE(car && runner);
  PlayerAnimator* animator = player->Animator();
  // During the run: the run restarts in the new form at once.
  ASSERT_EQ(animator->CurrentAnimationData()->type, CharacterViewData::AnimationType::Run);
  player->ChangeView(car);
  EXPECT_EQ(animator->CurrentViewData(), car);
  EXPECT_EQ(animator->CurrentAnimationData()->type, CharacterViewData::AnimationType::Run);
  EXPECT_EQ(animator->Root()->pack.Path(), "Player/CarAnimation");
  EXPECT_EQ(Of("form").back()["form"], "Car");
  // During a one-shot: it plays on, and its follow-up comes from the new form.
  player->ChangeView(runner);
  Frames(3);  // the new body collider settles on the ground
  TapNow();
  ASSERT_EQ(animator->CurrentAnimationData()->type, CharacterViewData::AnimationType::JumpStart);
  player->ChangeView(car);
  EXPECT_EQ(animator->CurrentAnimationData()->type, CharacterViewData::AnimationType::JumpStart);
  Frames(30);
  EXPECT_EQ(animator->CurrentAnimationData()->type, CharacterViewData::AnimationType::JumpLoop);
  EXPECT_EQ(animator->CurrentViewData(), car);
  // Each change replaces the colliders: one body collider under the character.
  int bodies = 0;
  for (miro::Object* child : player->GetObject().Children()) {
    if (!child->IsDestroying() && child->GetComponent<miro::BoxCollider>() && !child->GetComponent<GimmickTrigger>()) ++bodies;
  }
  EXPECT_EQ(bodies, 1);
  EXPECT_NEAR(player->MainCollider()->GetBounds().Size().x, 1.4f, 0.05f);
}

}  // namespace
