/*
 * Checks the rules for chance and speed that a stage is built on, without running a stage:
 * weighted draws, the rate that ramps movement up or down, and the shuffle of an area list. The
 * ramp takes its time step from the runtime, so the tests run a frame of a chosen length first and
 * then ask for the rate. Draws and shuffles are random, so they are repeated many times and judged
 * by what must hold each time or by their spread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "stage/StageData.h"
#include "stage/StageDefine.h"
#include "stage/StageManager.h"
#include "support/TestRuntime.h"

using Move = StageDefine::StageMoveType;

namespace {

class StageDefineTest : public ::testing::Test {
 protected:
  testing_support::TempAssets assets;
  testing_support::TestRuntime rt{assets.Root(), 7};
};

TEST_F(StageDefineTest, DrawsPickTheFirstIndexWhoseRunningSumReachesThem) {
  const int weights[] = {1, 3};
  // The running sums are 1 and 4, so a draw of 1 gives index 0 and draws of 2 to 4 give index 1:
  // one chance in four against three.
  EXPECT_EQ(StageDefine::IndexForDraw(weights, 1), 0);
  for (int r : {2, 3, 4}) EXPECT_EQ(StageDefine::IndexForDraw(weights, r), 1) << r;
  const int zeroFirst[] = {0, 2};
  // The sums are 0 and 2. Draws have to start at 1, since a draw of 0 would already be reached by
  // the entry of weight 0.
  EXPECT_EQ(StageDefine::IndexForDraw(zeroFirst, 1), 1);
}

TEST_F(StageDefineTest, ZeroWeightsAreNeverDrawn) {
  const int one[] = {0, 5, 0};
  const int none[] = {0, 0, 0};
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(StageDefine::GetRandomIndex(one), 1);
    // With no weight to draw from, the answer is 0, and so it is for an empty list. A caller
    // cannot tell this from a drawn 0 and must check for an empty list before indexing.
    ASSERT_EQ(StageDefine::GetRandomIndex(none), 0);
    ASSERT_EQ(StageDefine::GetRandomIndex({}), 0);
  }
}

TEST_F(StageDefineTest, DrawsFollowTheWeights) {
  const int weights[] = {1, 3};
  int ones = 0;
  // The indices are 0 or 1, so their sum counts how often the second was drawn.
  for (int i = 0; i < 4000; ++i) ones += StageDefine::GetRandomIndex(weights);
  EXPECT_NEAR(ones / 4000.0, 0.75, 0.03);
}

struct RampCase {
  float rate;
  Move type;
  float second;
  double delta;
  float expected;
  friend void PrintTo(const RampCase& c, std::ostream* os) {
    *os << "rate " << c.rate << " type " << static_cast<int>(c.type) << " second " << c.second;
  }
};

class RampTest : public StageDefineTest, public ::testing::WithParamInterface<RampCase> {};

TEST_P(RampTest, GivesThisFramesRate) {
  const RampCase c = GetParam();
  rt.Frames(1, c.delta);
  EXPECT_FLOAT_EQ(StageDefine::CalcRateByType(c.rate, c.type, c.second), c.expected);
}

// Traced: 1 - 0.5 / 2 = 0.75; 0.1 - 0.5 is held at 0 and 0.9 + 0.5 at 1. Stop and Move give 0 and
// 1 whatever the time, and an unknown type leaves the rate alone. A ramp time of zero or less goes
// straight to the end value instead of dividing by it.
INSTANTIATE_TEST_SUITE_P(Cases, RampTest,
                         ::testing::Values(RampCase{1, Move::StopSlowly, 2, 0.5, 0.75f},
                                           RampCase{0.1f, Move::StopSlowly, 1, 0.5, 0},
                                           RampCase{0.9f, Move::MoveSlowly, 1, 0.5, 1},
                                           RampCase{0.3f, Move::Stop, 5, 0.1, 0},
                                           RampCase{0.3f, Move::Move, 0.1f, 2, 1},
                                           RampCase{0.3f, static_cast<Move>(7), 1, 0.5, 0.3f},
                                           RampCase{0.5f, Move::StopSlowly, 0, 0.5, 0},
                                           RampCase{0.5f, Move::MoveSlowly, -1, 0.5, 1}));

TEST_F(StageDefineTest, ASlowStopReachesZeroAndStays) {
  float rate = 1;
  // Each frame takes off 0.5 / 2 = 0.25, so zero is reached after four; the other two show that it
  // does not go below.
  for (int i = 0; i < 6; ++i) {
    rt.Frames(1, 0.5);
    rate = StageDefine::CalcRateByType(rate, Move::StopSlowly, 2);
  }
  EXPECT_EQ(rate, 0);
  rt->SetTimeScale(0);
  rt.Frames(1, 0.5);
  EXPECT_EQ(StageDefine::CalcRateByType(0.5f, Move::MoveSlowly, 1), 0.5f);  // time stands still
}

TEST_F(StageDefineTest, TheShuffleKeepsEveryTemplateOnceAndTheListAsAuthored) {
  assets.Write("templates/A.json", "{}");
  assets.Write("templates/B.json", "{}");
  assets.Write("templates/C.json", "{}");
  assets.Write("templates/D.json", "{}");
  assets.Write("data/List.json", R"({"ListAreaPrefabs":["A","B","C","D"]})");
  assets.Write("data/One.json", R"({"ListAreaPrefabs":["A"]})");
  assets.Write("data/Row.json", R"({"AreaSelectDatas":[{"RateSelect":1,"AreaPrefabData":"List"},
                                                    {"RateSelect":1,"AreaPrefabData":"One"}]})");
  miro::DataRef<StageData> stage;
  miro::ReadValue(nlohmann::json("Row"), stage,
                  miro::FieldContext{"test", "", &rt->Templates(), nullptr});
  ASSERT_TRUE(stage);
  std::set<std::string> orders;
  for (int i = 0; i < 200; ++i) {
    // Each pass starts from the authored row again, so a shuffle that wrote through to the shared
    // list would show in the check after the loop.
    StageManager::AreaSelect row(stage->AreaSelectDatas[0]);
    row.RandomSortPrefab();
    std::string order;
    for (const auto& t : row.Prefabs()) order += t.Path();
    std::string sorted = order;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, "ABCD");
    orders.insert(order);
  }
  // 4! = 24. At even odds, 200 shuffles miss a given order only about once in 5000 runs.
  EXPECT_EQ(orders.size(), 24u);  // every order comes up
  const auto& authored = stage->AreaSelectDatas[0].AreaPrefabData->ListAreaPrefabs;
  EXPECT_EQ(authored[0].Path() + authored[1].Path() + authored[2].Path() + authored[3].Path(),
            "ABCD");
  StageManager::AreaSelect single(stage->AreaSelectDatas[1]);
  single.RandomSortPrefab();
  ASSERT_EQ(single.Prefabs().size(), 1u);
  EXPECT_EQ(single.Prefabs()[0].Path(), "A");
}

}  // namespace
