// The runner's reach as --check-content works it out, against the real physics, and the places
// in small maps that it finds the runner cannot cross.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/AreaReach.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "support/TestRuntime.h"

namespace {

// The runner's own numbers (assets: the player controller, the basic form, its collider).
JumpNumbers Runner(int jumps) {
  JumpNumbers n;
  n.jumpPower = 710;
  n.mass = 1;
  n.gravityScale = 3;
  n.stageSpeed = 10;
  n.jumpCount = jumps;
  n.width = 0.8f;
  return n;
}

/// A body pushed up as a tap pushes the character, stepped by the physics: the highest it
/// gets, and how long it is in the air, with a second tap at the top when asked.
struct Flight {
  float highest = 0;
  float seconds = 0;
};
Flight Fly(bool secondTapAtTheTop) {
  testing_support::TempAssets assets;
  assets.CopyGameContent();
  testing_support::TestRuntime rt(assets.Root());
  miro::Object& o = rt->CreateObject("body");
  auto& body = o.AddComponent<miro::RigidBody>();
  body.mass = 1;
  body.gravityScale = 3;
  body.fixedRotation = true;
  o.AddComponent<miro::BoxCollider>().size = {0.8f, 1.2f};
  rt.Frames(1, 0.02);
  const float ground = o.Position().y;
  auto tap = [&] {
    body.SetVelocity({0, 0});
    body.AddForce({0, 710});
  };
  tap();
  Flight f;
  bool tapped = false;
  for (int step = 0; step < 500; ++step) {
    const float before = o.Position().y;
    rt.Frames(1, 0.02);  // one physics step a frame
    f.highest = std::max(f.highest, o.Position().y - ground);
    if (secondTapAtTheTop && !tapped && o.Position().y < before) {
      tap();
      tapped = true;
    }
    if (o.Position().y < ground) {
      f.seconds = static_cast<float>(step + 1) * 0.02f;
      break;
    }
  }
  return f;
}

TEST(AreaReachTest, TheReachIsThePhysicsOwn) {
  const Flight one = Fly(false);
  const JumpReach single(Runner(1));
  EXPECT_NEAR(single.Highest(), one.highest, 0.05f);
  // On the level a jump covers its time in the air at the stage's speed, the runner's width on
  // top (it leaves with its back over one edge and lands with its front over the other).
  EXPECT_NEAR(single.Gap(0), one.seconds * 10 + 0.8f, 0.25f);
  EXPECT_LT(single.Gap(one.highest + 0.3f), 0);  // out of reach
  // A second tap at the top climbs as high again: the double jump's highest.
  const JumpReach twice(Runner(2));
  EXPECT_NEAR(twice.Highest(), Fly(true).highest, 0.1f);
  EXPECT_GT(twice.Gap(0), single.Gap(0));
  EXPECT_GT(twice.Gap(-3), twice.Gap(0));  // a drop carries it farther
  EXPECT_LT(twice.Gap(3), twice.Gap(0));   // a climb, less far
}

/// A map 11 cells high whose floor stands `heights[c]` cells high in column c (0: a pit), with
/// one object at `objectX` pixels.
std::string Map(const std::vector<int>& heights, float objectX = 64) {
  const int columns = static_cast<int>(heights.size());
  std::string data;
  for (int r = 0; r < 11; ++r) {
    for (int c = 0; c < columns; ++c) {
      data += std::string(data.empty() ? "" : ",") + (r >= 11 - heights[c] ? "1" : "0");
    }
  }
  return R"({"type":"map","orientation":"orthogonal","width":)" + std::to_string(columns) +
         R"(,"height":11,"tilewidth":64,"tileheight":64,
    "tilesets":[{"firstgid":1,"name":"t","image":"t.png","tilewidth":64,"tileheight":64,
                 "columns":1,"tilecount":1}],
    "layers":[{"type":"tilelayer","name":"Floor","width":)" +
         std::to_string(columns) + R"(,"height":11,"data":[)" + data + R"(]},
      {"type":"objectgroup","name":"Objects","objects":[
        {"id":3,"name":"star","type":"Item/Star","x":)" +
         std::to_string(objectX) + R"(,"y":300,"point":true}]}]})";
}

/// Forty columns of ground two cells high, with columns [from, to) at `height`.
std::vector<int> Ground(int from = 0, int to = 0, int height = 2,
                        std::vector<int> heights = std::vector<int>(40, 2)) {
  for (int c = from; c < to; ++c) heights[static_cast<size_t>(c)] = height;
  return heights;
}

struct AreaCase {
  const char* name;
  std::string map;
  const char* warning;  // a word of the warning, or "" for none
  friend void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }
};

class CheckAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(CheckAreaTest, FindsWhatTheRunnerCannotCross) {
  const JumpReach reach(Runner(2));
  const auto found =
      CheckArea(miro::ParseTiledMap(GetParam().map, "area.tmj", "/game/maps"), reach);
  const std::string words = GetParam().warning;
  if (words.empty()) {
    for (const AreaWarning& w : found) ADD_FAILURE() << w.where << ": " << w.what;
    return;
  }
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE((found[0].where + ": " + found[0].what).find(words), std::string::npos)
      << found[0].where << ": " << found[0].what;
}

// The runner's double jump clears 19 cells on the level and climbs 6.6 (TheReachIsThePhysicsOwn
// ties those to the physics).
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckAreaTest,
    ::testing::Values(
        AreaCase{"Flat", Map(Ground()), ""},
        AreaCase{"AGapWithinTheDoubleJump", Map(Ground(10, 28, 0)), ""},
        AreaCase{"AGapWiderThanTheDoubleJump", Map(Ground(10, 31, 0)),
                 "cannot get past column 10: the next ground starts 21 cells further on"},
        AreaCase{"AStepOfTwo", Map(Ground(20, 40, 4)), ""},
        AreaCase{"AWallHigherThanTheReach", Map(Ground(20, 40, 9)),
                 "7 higher, but its jumps climb at most 6.6 cells"},
        AreaCase{"AHighWallWithAStepBeforeIt", Map(Ground(20, 40, 9, Ground(16, 20, 6))), ""},
        AreaCase{"APitAtTheRightEndThatTheNextAreaMends", Map(Ground(34, 40, 0)), ""},
        AreaCase{"APitAtTheRightEndTooWideForAJump", Map(Ground(10, 40, 0)),
                 "the next area's ground starts 30 cells further on"},
        AreaCase{"AnObjectPastTheRightEdge", Map(Ground(), 40 * 64 + 100),
                 "layer \"Objects\", object 3 \"star\": stands outside the map (at column 41.6"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
