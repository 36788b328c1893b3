#include <gtest/gtest.h>

#include <random>

#include "platform/core/Random.h"

namespace {

// The game's draws are written out so that the browser's build (libc++) gives the numbers the
// desktop's standard library (libstdc++, whose algorithms they follow) gives: here they are held
// to libstdc++'s own distributions, draw for draw, over ranges small, odd and near the limits.
TEST(RandomTest, DrawsAreTheDesktopStandardLibrarysDrawForDraw) {
  const std::pair<int, int> ranges[] = {
      {0, 1},       {0, 2}, {0, 3}, {-5, 7}, {1, 1000}, {0, 1 << 30}, {-2147483647, 2147483647},
      {10, 10 + 97}};
  for (const auto& [low, high] : ranges) {
    std::mt19937_64 ours(12345);
    std::mt19937_64 theirs(12345);
    std::uniform_int_distribution<int> d(low, high - 1);
    for (int i = 0; i < 2000; ++i) {
      const int expected = d(theirs);
      const uint64_t below = miro::UniformBelow(ours, static_cast<uint64_t>(int64_t{high} - low));
      ASSERT_EQ(static_cast<int>(int64_t{low} + static_cast<int64_t>(below)), expected)
          << low << ".." << high << " draw " << i;
    }
  }
  {
    std::mt19937_64 ours(777);
    std::mt19937_64 theirs(777);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(miro::UnitFloat(ours), d(theirs)) << i;
  }
  {
    std::minstd_rand ours(5);
    std::minstd_rand theirs(5);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(miro::UnitFloat(ours), d(theirs)) << i;
  }
  miro::Random random(99);
  std::mt19937_64 theirs(99);
  std::uniform_int_distribution<int> d(3, 8);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(random.Range(3, 9), d(theirs));
  EXPECT_EQ(random.Range(4, 4), 4) << "an empty range gives its start";
}

}  // namespace
