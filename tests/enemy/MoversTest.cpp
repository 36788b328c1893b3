// The things that move on their own in the areas (the hopping slime, the swooping bird, the
// walking beetle, the moving platform, the saw) and the spring, in a real run: their motion
// through the physics, trampling and hits through real contacts, and what they say they will do.
#include <algorithm>
#include <cmath>

#include "enemy/Hopper.h"
#include "enemy/Swooper.h"
#include "enemy/Walker.h"
#include "player/RunFixture.h"
#include "stage/AreaManager.h"
#include "stage/AreaMover.h"

namespace {

class MoversTest : public run_test::RunFixture {
 protected:
  miro::Object* Area() {
    return &KaloInGameManager::GetInstance()->Stage()->Areas()->Areas()[0]->GetObject();
  }
  /// A plain solid box (the ground of a small test stage), `size` wide and high, its top
  /// middle at `top`.
  miro::Object& Ledge(miro::Vec2 top, miro::Vec2 size, const char* tag = "Floor") {
    miro::Object& o = (*rt)->CreateObject("ledge");
    o.SetPosition({top.x, top.y - size.y / 2, 0});
    o.SetTag(tag);
    o.SetActive(false);  // the size in place before the collider is made
    o.AddComponent<miro::BoxCollider>().size = size;
    o.SetActive(true);
    return o;
  }
  /// Lifts the character `height` above where its feet are and lets it fall.
  void DropFrom(float height) {
    const miro::Vec3 at = player->GetObject().Position();
    player->GetObject().SetPosition({at.x, at.y + height, at.z});
    player->Body()->SetVelocity({0, 0});
  }
};

// Each new enemy is trampled from above like the slime: destroyed, scored under its own name,
// and the character bounces with one jump left.
class TrampleTest : public MoversTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TrampleTest, ComingDownOnItTramplesIt) {
  const std::string kind = GetParam();
  StopStage();
  const miro::Vec2 feet = Feet();
  // Where the character will come down: just under its feet once lifted.
  const bool flies = kind == "Swooper";
  miro::Object* enemy =
      Spawn(("Enemy/" + kind).c_str(), {feet.x + 0.1f, feet.y + (flies ? 0.6f : 0)});
  if (auto* bird = enemy->GetComponent<Swooper>()) bird->triggerDistance = 0;  // no swoop here
  miro::Handle<miro::Object> handle = enemy->GetHandle();
  DropFrom(flies ? 2.4f : 1.6f);
  for (int i = 0; i < 120 && Of("trample").empty(); ++i) Frames(1);
  ASSERT_EQ(Of("trample").size(), 1u) << kind;
  ASSERT_EQ(Of("kill").size(), 1u);
  EXPECT_EQ(Of("kill")[0]["name"], kind);
  EXPECT_TRUE(Of("kill")[0]["isEnemy"].get<bool>());
  EXPECT_EQ(controller->RemainedJumpCount(), 1);
  Frames(2);
  EXPECT_GT(player->Velocity().y, 10.0f) << "bounced";
  EXPECT_FALSE(handle);
  EXPECT_TRUE(Of("damage").empty());
}

// Run into from the side, it ends the run and is named as what hit.
TEST_P(TrampleTest, RunIntoFromTheSideItHurts) {
  const std::string kind = GetParam();
  const miro::Vec2 feet = Feet();
  const bool flies = kind == "Swooper";
  miro::Object* enemy = Spawn(("Enemy/" + kind).c_str(), {feet.x + 3, feet.y + (flies ? 0.6f : 0)});
  if (auto* bird = enemy->GetComponent<Swooper>()) bird->triggerDistance = 0;
  enemy->SetParent(Area());  // the stage brings it on
  for (int i = 0; i < 120 && Of("damage").empty(); ++i) Frames(1);
  ASSERT_EQ(Of("damage").size(), 1u) << kind;
  EXPECT_EQ(Of("damage")[0]["by"], kind);
  EXPECT_TRUE(Of("trample").empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, TrampleTest, ::testing::Values("Hopper", "Swooper", "Walker"));

TEST_F(MoversTest, AHopperHopsToItsHeightAndBackAndTurnsAtEveryHop) {
  StopStage();
  const miro::Vec2 feet = Feet();
  miro::Object* o = Spawn("Enemy/Hopper", {feet.x + 4, feet.y});
  Hopper* hopper = o->GetComponent<Hopper>();
  hopper->hopDistance = 1;
  const float round = hopper->restTime + hopper->hopTime;
  float highest = 0;
  std::vector<float> landed;  // x where it rests, each round
  bool wasUp = false;
  for (int frame = 0; frame < static_cast<int>(round * 60 * 4); ++frame) {
    Frames(1);
    const float lift = o->Position().y - feet.y;
    highest = std::max(highest, lift);
    const bool up = lift > 0.01f;
    if (wasUp && !up) landed.push_back(o->Position().x);
    wasUp = up;
  }
  EXPECT_NEAR(highest, hopper->hopHeight, 0.05f);
  ASSERT_GE(landed.size(), 3u);
  // Over, back, over: to and fro over the same ground.
  EXPECT_NEAR(landed[0] - (feet.x + 4), 1, 0.05f);
  EXPECT_NEAR(landed[1] - (feet.x + 4), 0, 0.05f);
  EXPECT_NEAR(landed[2] - (feet.x + 4), 1, 0.05f);
}

TEST_F(MoversTest, ABirdWaitsForTheCharacterThenSwoopsTowardsIt) {
  const miro::Vec2 feet = Feet();
  // High enough that its dip passes over the character's head.
  miro::Object* o = Spawn("Enemy/Swooper", {feet.x + 16, feet.y + 5});
  o->SetParent(Area());
  Swooper* bird = o->GetComponent<Swooper>();
  bird->bobHeight = 0;
  const float y0 = o->Position().y;
  // Far off it flies level with the ground.
  while (o->Position().x - player->PlayerBounds().Center().x > bird->triggerDistance + 0.5f) {
    Frames(1);
    ASSERT_NEAR(o->Position().y, y0, 1e-3f);
    ASSERT_FALSE(bird->Swooping());
  }
  for (int i = 0; i < 10 && !bird->Swooping(); ++i) Frames(1);
  ASSERT_TRUE(bird->Swooping());
  const float startX = o->Position().x - Area()->Position().x;
  float lowest = y0;
  for (int i = 0; i < static_cast<int>(bird->swoopTime * 60) + 2; ++i) {
    Frames(1);
    lowest = std::min(lowest, o->Position().y);
  }
  EXPECT_NEAR(y0 - lowest, bird->swoopDepth, 0.05f);
  EXPECT_NEAR(o->Position().y, y0, 0.05f) << "back up at its height";
  // It flew on towards the character, faster than the ground brings it.
  EXPECT_NEAR(startX - (o->Position().x - Area()->Position().x), bird->swoopDistance, 0.1f);
}

struct LedgeCase {
  const char* name;
  float width;        // of the ledge, cells
  bool wallOnRight;   // a block standing on its right end
  float left, right;  // how far the beetle's middle goes from the ledge's middle
};

class WalkerTest : public MoversTest, public ::testing::WithParamInterface<LedgeCase> {};

TEST_P(WalkerTest, ABeetleTurnsWhereTheGroundEndsOrAWallRises) {
  const LedgeCase c = GetParam();
  StopStage();
  const miro::Vec2 top{Feet().x + 6, Feet().y + 3};
  Ledge(top, {c.width, 1});
  if (c.wallOnRight) Ledge({top.x + (c.width - 1) / 2, top.y + 1}, {1, 1});
  miro::Object* o = Spawn("Enemy/Walker", top);
  Walker* walker = o->GetComponent<Walker>();
  float lo = 1e9f, hi = -1e9f;
  bool wentRight = false, wentLeft = false;
  for (int frame = 0; frame < 60 * 12; ++frame) {
    Frames(1);
    lo = std::min(lo, o->Position().x - top.x);
    hi = std::max(hi, o->Position().x - top.x);
    ASSERT_NEAR(o->Position().y, top.y, 1e-3f) << "on its ground, frame " << frame;
    (walker->GoingRight() ? wentRight : wentLeft) = true;
  }
  EXPECT_NEAR(lo, c.left, 0.03f) << c.name;
  EXPECT_NEAR(hi, c.right, 0.03f) << c.name;
  EXPECT_TRUE(wentLeft && wentRight);
  ASSERT_TRUE(walker->Span().has_value());
}

// Its middle turns 0.05 short of the far side of the last cell of ground less its half width
// (0.35), so that its front stays over the ground: on a five-cell ledge, two cells each way.
INSTANTIATE_TEST_SUITE_P(Ledges, WalkerTest,
                         ::testing::Values(LedgeCase{"ledge", 5, false, -2.1f, 2.1f},
                                           LedgeCase{"wall", 5, true, -2.1f, 1.1f},
                                           LedgeCase{"one cell", 1, false, -0.1f, 0.1f}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           std::replace(n.begin(), n.end(), ' ', '_');
                           return n;
                         });

TEST_F(MoversTest, AMovingPlatformCarriesTheCharacterUpAndDown) {
  StopStage();
  const miro::Vec2 feet = Feet();
  miro::Object* o = Spawn("Gimmick/MovingPlatform", {feet.x, feet.y + 1});
  auto* path = o->GetComponent<PathMover>();
  path->travelY = 3;
  DropFrom(1.5f);
  Frames(30);
  float lowest = 1e9f, highest = -1e9f;
  for (int frame = 0; frame < static_cast<int>(path->period * 60); ++frame) {
    Frames(1);
    const float top = o->GetComponent<miro::BoxCollider>()->GetBounds().max.y;
    ASSERT_NEAR(player->PlayerBounds().min.y, top, 0.08f) << "riding it, frame " << frame;
    lowest = std::min(lowest, top);
    highest = std::max(highest, top);
  }
  EXPECT_NEAR(highest - lowest, 3, 0.1f);
  EXPECT_EQ(controller->RemainedJumpCount(), controller->NormalJumpNum()) << "it is ground";
  ASSERT_FALSE(Of("land").empty());
  EXPECT_EQ(Of("land").back()["on"], "MovingPlatform") << "the landing says what it was on";
}

TEST_F(MoversTest, ASpringThrowsTheCharacterUpWhenItLandsOnIt) {
  StopStage();
  const miro::Vec2 feet = Feet();
  // In a dip of the ground, its pad level with the ground's top, as the areas have it.
  Spawn("Gimmick/Spring", {feet.x, feet.y - 1});
  DropFrom(2);
  for (int i = 0; i < 120 && Of("gimmick").empty(); ++i) Frames(1);
  ASSERT_EQ(Of("gimmick").size(), 1u);
  EXPECT_EQ(Of("gimmick")[0]["action"], "launched");
  EXPECT_EQ(Of("gimmick")[0]["name"], "Spring");
  EXPECT_EQ(controller->RemainedJumpCount(), 1) << "one jump for the way down";
  // 950 for one step on a body of mass 1: 19 units a second, about six units up.
  float top = 0;
  for (int i = 0; i < 90; ++i) {
    Frames(1);
    top = std::max(top, player->PlayerBounds().min.y - feet.y);
  }
  EXPECT_NEAR(top, 19.0f * 19.0f / (2 * 29.43f), 0.4f);
}

// A saw coming down on the character: it hurts, or in a form that destroys, it breaks.
class SawTest : public MoversTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SawTest, ASawOnItsPathHurtsAndACraftedFormBreaksIt) {
  const bool enemyKill = GetParam();
  KaloInGameManager::GetInstance()->PlayerEnemyKillMode(enemyKill);
  StopStage();
  const miro::Vec2 feet = Feet();
  miro::Object* saw = Spawn("Obstacle/Saw", {feet.x, feet.y + 2.5f});
  auto* path = saw->GetComponent<PathMover>();
  path->travelY = -2;
  path->period = 2;
  miro::Handle<miro::Object> handle = saw->GetHandle();
  for (int i = 0; i < 120 && Of("kill").empty() && Of("damage").empty(); ++i) Frames(1);
  if (enemyKill) {
    ASSERT_EQ(Of("kill").size(), 1u);
    EXPECT_EQ(Of("kill")[0]["name"], "Saw");
    EXPECT_FALSE(Of("kill")[0]["isEnemy"].get<bool>()) << "an obstacle, not an enemy";
    EXPECT_TRUE(Of("damage").empty());
    Frames(1);
    EXPECT_FALSE(handle);
  } else {
    ASSERT_EQ(Of("damage").size(), 1u);
    EXPECT_EQ(Of("damage")[0]["by"], "Saw");
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, SawTest, ::testing::Values(false, true));

// What each mover says it will do `ahead` seconds on is what it then does: the demo's autopilot
// plans by it.
class PredictionTest : public MoversTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PredictionTest, WhatAMoverSaysItWillDoItDoes) {
  const std::string path = GetParam();
  const miro::Vec2 feet = Feet();
  const bool flies = path == "Enemy/Swooper";
  // Far enough that the ground does not bring it to the character meanwhile, near enough that
  // the bird swoops while it is watched.
  miro::Object* o = Spawn(path.c_str(), {feet.x + 24, feet.y + (flies ? 3.0f : 0.0f)});
  o->SetParent(Area());
  auto* mover = o->GetComponent<AreaMover>();
  ASSERT_NE(mover, nullptr);
  Frames(40);  // a beetle has looked at its ground by now
  const float speed = KaloInGameManager::GetInstance()->Stage()->Areas()->SpeedAreaMove;
  for (float ahead : {0.3f, 0.9f}) {
    const miro::Vec2 said = mover->OffsetAhead(ahead, speed);
    Frames(static_cast<int>(std::lround(ahead * 60)));
    const miro::Vec2 now = mover->Offset();
    EXPECT_NEAR(now.x, said.x, 0.08f) << path << " " << ahead << " s ahead";
    EXPECT_NEAR(now.y, said.y, 0.08f) << path << " " << ahead << " s ahead";
  }
}

INSTANTIATE_TEST_SUITE_P(Movers, PredictionTest,
                         ::testing::Values("Enemy/Hopper", "Enemy/Swooper", "Enemy/Walker",
                                           "Gimmick/MovingPlatform", "Obstacle/Saw"),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.substr(n.find('/') + 1);
                         });

}  // namespace
