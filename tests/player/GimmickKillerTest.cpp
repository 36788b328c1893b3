#include <algorithm>

#include "enemy/Killer.h"
#include "enemy/TramplingObject.h"
#include "ingame/KaloParticleManager.h"
#include "ingame/ScorePop.h"
#include "platform/render/Animation.h"
#include "platform/ui/Text.h"
#include "player/Gimmick.h"
#include "player/RunFixture.h"
#include "stage/AreaManager.h"

namespace {

using RunTest = run_test::RunFixture;

class FallDownBlockTest : public RunTest,
                          public ::testing::WithParamInterface<std::pair<float, bool>> {};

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
    EXPECT_FALSE(
        block->GetComponent<miro::BoxCollider>()->Enabled());  // at once: nothing rests on it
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

// Dropped onto a block through the real physics: the trigger's contact is reported after the
// step that stopped the character, so the landing speed must be the one from before it.
class FallDownBlockDropTest : public RunTest,
                              public ::testing::WithParamInterface<std::pair<float, bool>> {};

TEST_P(FallDownBlockDropTest, ALandingBreaksTheBlockByTheSpeedItCameDownAt) {
  const auto [velocity, breaks] = GetParam();
  StopStage();
  const miro::Vec2 feet = Feet();
  miro::Handle<miro::Object> block =
      Spawn("Gimmick/FallDownBlock", {feet.x, feet.y + 3})->GetHandle();
  const float top = feet.y + 3.5f;
  // The feet a little above the block: the trigger under them has not reached it yet.
  const float half = player->PlayerBounds().Size().y * 0.5f;
  player->GetObject().SetPosition({feet.x, top + 0.35f + half, 0});
  player->Body()->SetVelocity({0, velocity});
  for (int i = 0; i < 30 && block; ++i) Frames(1);
  if (breaks) {
    EXPECT_FALSE(block) << "came down at " << velocity;
    Frames(20);
    EXPECT_LT(player->PlayerBounds().min.y, top - 1);  // fell through where it stood
  } else {
    ASSERT_TRUE(block) << "came down at " << velocity;
    EXPECT_NEAR(player->PlayerBounds().min.y, top, 0.05f);  // carried
  }
}

INSTANTIATE_TEST_SUITE_P(Speeds, FallDownBlockDropTest,
                         ::testing::Values(std::pair{-15.0f, false}, std::pair{-19.0f, true},
                                           std::pair{-24.0f, true}, std::pair{-30.0f, true},
                                           std::pair{-8.0f, false}));

TEST_F(RunTest, ABlockCarriesTheCharacterAndGoesWhenLeft) {
  StopStage();
  const miro::Vec2 feet = Feet();
  // A block under the character's feet in the air: it lands on it softly.
  miro::Handle<miro::Object> block =
      Spawn("Gimmick/FallDownBlock", {feet.x, feet.y + 2})->GetHandle();
  player->GetObject().SetPosition({feet.x, feet.y + 3.2f, 0});
  Frames(40);
  ASSERT_TRUE(block);
  EXPECT_NEAR(player->PlayerBounds().min.y, feet.y + 2.5f, 0.05f);  // standing on its top
  TapNow();                                                         // jumping off leaves it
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
  // Each sign comes with its warning sound, in its frame.
  std::vector<int> warned, started;
  for (const auto& e : Of("sound"))
    if (e["key"] == "SE_Killer_Warning") warned.push_back(e["frame"]);
  for (const auto& e : killers) started.push_back(e["frame"]);
  EXPECT_EQ(warned, started);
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

TEST_F(RunTest, EffectsAreMadeOnceAndPlayedAgainWhenTheyHavePlayedOut) {
  KaloParticleManager* particles = KaloParticleManager::GetInstance();
  miro::ParticleEffect* first = particles->IgnitionParticle(ParticleType::Craft_01, {1, 2});
  ASSERT_NE(first, nullptr);
  Frames(5);
  miro::ParticleEffect* second = particles->IgnitionParticle(ParticleType::Craft_01, {4, -1});
  EXPECT_EQ(first, second);
  // Where it was asked for (the effects' root travels with the ground, so within rounding).
  EXPECT_NEAR(second->GetObject().Position().x, 4, 1e-4);
  EXPECT_NEAR(second->GetObject().Position().y, -1, 1e-4);
  // Two jumps at once are two effects.
  miro::ParticleEffect* jumpA = particles->IgnitionParticle(ParticleType::Jump_00, {0, 0});
  miro::ParticleEffect* jumpB = particles->IgnitionParticle(ParticleType::Jump_00, {0, 0});
  ASSERT_TRUE(jumpA && jumpB);
  EXPECT_NE(jumpA, jumpB);
  EXPECT_EQ(jumpA->GetObject().Parent(), particles->ParticleRoot());
  EXPECT_TRUE(jumpA->IsPlaying());
  auto jumpEffects = [&] {
    const auto& made = particles->ParticleRoot()->Children();
    return std::count_if(made.begin(), made.end(),
                         [](const miro::Object* o) { return o->Name() == "Jump_00"; });
  };
  const auto objects = jumpEffects();
  EXPECT_EQ(objects, 2);
  // Played out, they stay and play again where the next jumps are: nothing new is made.
  miro::Handle<miro::Object> jumpHolder = jumpA->GetObject().GetHandle();
  Frames(120);
  ASSERT_TRUE(jumpHolder);
  EXPECT_FALSE(jumpA->IsPlaying());
  miro::ParticleEffect* again = particles->IgnitionParticle(ParticleType::Jump_00, {3, 1});
  EXPECT_TRUE(again == jumpA || again == jumpB);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsPlaying());
  EXPECT_FALSE(again->Particles().empty());
  EXPECT_NEAR(again->GetObject().Position().x, 3, 1e-4);
  EXPECT_NEAR(again->Particles().front().position.x, 3, 1e-3)
      << "the new particles start at the new place";
  EXPECT_NE(particles->IgnitionParticle(ParticleType::Jump_00, {0, 0}), again);
  EXPECT_EQ(jumpEffects(), objects) << "the played-out effects were played again";
  EXPECT_EQ(particles->IgnitionParticle(ParticleType::Craft_01, {0, 0}), first);
}

TEST_F(RunTest, ScorePopsFadeOutAndAreShownAgainForTheNextPoints) {
  StopStage();  // nothing else wins points meanwhile
  auto shown = [&] { return (*rt)->FindComponents<ScorePop>(); };
  ScorePop::Show(0, {2, 1});
  EXPECT_TRUE(shown().empty()) << "no pop for no points";
  ScorePop::Show(150, {2, 1});
  ASSERT_EQ(shown().size(), 1u);
  ScorePop* first = shown().front();
  const miro::Handle<ScorePop> kept = miro::HandleTo(first);
  const miro::Text* label = first->GetObject().GetComponentInChildren<miro::Text>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "+150");
  Frames(60);  // longer than a pop's life
  EXPECT_TRUE(shown().empty()) << "a pop goes once it has faded";
  ASSERT_TRUE(kept.Get()) << "put away, not removed";
  ScorePop::Show(30, {4, 1});
  ScorePop::Show(500, {5, 1});
  const auto now = shown();
  ASSERT_EQ(now.size(), 2u) << "two pops at once are two";
  EXPECT_TRUE(now[0] == first || now[1] == first) << "the faded one is shown again";
  for (ScorePop* pop : now) {
    const miro::Text* text = pop->GetObject().GetComponentInChildren<miro::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->color.a, 0.9f) << "shown again from the start, not faded";
    EXPECT_TRUE(text->text == "+30" || text->text == "+500") << text->text;
  }
}

TEST_F(RunTest, FormChangesKeepOneShotsAndRestartRepeatingAnimations) {
  StopStage();
  auto* container = KaloInGameManager::GetInstance()
                        ->GetObject()
                        .GetComponentInChildren<PlayerViewDataContainer>();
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
    if (!child->IsDestroying() && child->GetComponent<miro::BoxCollider>() &&
        !child->GetComponent<GimmickTrigger>())
      ++bodies;
  }
  EXPECT_EQ(bodies, 1);
  EXPECT_NEAR(player->MainCollider()->GetBounds().Size().x, 1.4f, 0.05f);
}

/// The runner's own pack, changed by `edit`, as another form's pack would be.
miro::DataRef<miro::AnimationPack> EditedPack(
    const miro::AnimationRoot& root,
    const std::function<void(std::vector<miro::AnimationPack::Clip>&)>& edit) {
  auto copy = std::make_shared<miro::AnimationPack>(*root.pack.Get());
  edit(copy->animations);
  return miro::DataRef<miro::AnimationPack>("Player/EditedAnimation", copy);
}

TEST_F(RunTest, APackWithoutTheDeathAnimationStillEndsTheRun) {
  StopStage();
  miro::AnimationRoot* root = player->Animator()->Root();
  ASSERT_NE(root, nullptr);
  root->SetPack(EditedPack(*root, [](auto& clips) {
    std::erase_if(clips, [](const miro::AnimationPack::Clip& c) { return c.name == "01_Die"; });
  }));
  ASSERT_TRUE(root->IsPlaying());  // the run loop goes on
  player->Damage();
  for (int i = 0; i < 200 && Of("death").empty(); ++i) Frames(1);
  EXPECT_EQ(Of("death").size(), 1u);
  EXPECT_EQ(Of("gameover").size(), 1u);
}

TEST_F(RunTest, AnotherPackPlaysTheSameAnimationByName) {
  StopStage();
  miro::AnimationRoot* root = player->Animator()->Root();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->CurrentName(), "Run");
  Frames(5);
  // Reordered: the run sits elsewhere.
  root->SetPack(EditedPack(*root, [](auto& clips) { std::reverse(clips.begin(), clips.end()); }));
  EXPECT_EQ(root->CurrentName(), "Run");
  EXPECT_EQ(root->pack->animations[static_cast<size_t>(root->CurrentIndex())].name, "Run");
  Frames(5);
  EXPECT_EQ(root->CurrentName(), "Run");
  // Fewer clips than the index it played at: the run is first and only.
  root->SetPack(EditedPack(*root, [](auto& clips) {
    std::erase_if(clips, [](const miro::AnimationPack::Clip& c) { return c.name != "Run"; });
  }));
  EXPECT_EQ(root->CurrentIndex(), 0);
  EXPECT_EQ(root->CurrentName(), "Run");
  Frames(5);
  (void)root->Pose(0);
  // A pack set straight into the field is followed as well; one without the clip stops it.
  root->pack = EditedPack(*root, [](auto& clips) { clips.resize(0); });
  Frames(2);
  EXPECT_FALSE(root->IsPlaying());
  EXPECT_EQ(root->CurrentName(), "");
  EXPECT_EQ(root->Pose(0).rotation, 0);
}

TEST_F(RunTest, EffectsTravelWithTheGroundUnderTheNewestArea) {
  KaloParticleManager* particles = KaloParticleManager::GetInstance();
  AreaManager* areas = KaloInGameManager::GetInstance()->Stage()->Areas();
  for (int i = 0; i < 600 && Of("area").size() < 2; ++i) Frames(1);
  ASSERT_GE(Of("area").size(), 2u);
  // The newest area holds the root.
  miro::Object* newest = nullptr;
  for (const auto& a : areas->Areas()) {
    if (a && (!newest || a->GetObject().Position().x > newest->Position().x))
      newest = &a->GetObject();
  }
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(particles->ParticleRoot()->Parent(), newest);
  miro::ParticleEffect* effect = particles->IgnitionParticle(ParticleType::Damage_00, {2, 1});
  ASSERT_NE(effect, nullptr);
  miro::Handle<miro::Object> holder = effect->GetObject().GetHandle();
  const float groundBefore = newest->Position().x;
  Frames(6);
  const float moved = newest->Position().x - groundBefore;
  ASSERT_LT(moved, -0.3f);
  ASSERT_TRUE(holder);
  EXPECT_NEAR(holder->Position().x, 2 + moved, 1e-3);
}

/// Ends the run twice within one frame, as two game-over zones entered in one step do.
struct EndsTwice final : miro::Component {
  void OnUpdate() override {
    if (done) return;
    done = true;
    for (int i = 0; i < 2; ++i) {
      if (KaloInGameManager* run = KaloInGameManager::GetInstance()) run->GameOver();
    }
  }
  bool done = false;
};

TEST_F(RunTest, ASecondGameOverChangesNothing) {
  (*rt)->CreateObject("twice").AddComponent<EndsTwice>();
  Frames(1);
  EXPECT_EQ(Of("gameover").size(), 1u);
  for (int i = 0; i < 300 && (*rt)->SceneName() == "ingameScene"; ++i) Frames(1);
  EXPECT_EQ((*rt)->SceneName(), "OutGameScene");
  EXPECT_EQ(Of("gameover").size(), 1u);
}

}  // namespace
