// The counted order of a board against a plain sorted set, over inserts and erases that split
// and empty its blocks.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "RankIndex.h"

namespace rank::test {
namespace {

TEST(RankIndex, CountsAsASortedSetDoes) {
  std::mt19937_64 random(7);
  RankIndex index;
  std::set<std::uint64_t> reference;
  auto check = [&](std::uint64_t key) {
    auto expected =
        static_cast<std::size_t>(std::distance(reference.begin(), reference.lower_bound(key)));
    ASSERT_EQ(index.CountBefore(key), expected) << key;
  };
  // Grow past many blocks, with runs of near keys (equal scores), then shrink most of it away.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 12000; ++i) {
      std::uint64_t key = RankIndex::Key(static_cast<std::int64_t>(random() % 500),
                                         static_cast<std::int64_t>(random() % 100000));
      if (reference.insert(key).second) index.Insert(key);
      if (i % 97 == 0) check(key);
    }
    std::vector<std::uint64_t> keys(reference.begin(), reference.end());
    std::shuffle(keys.begin(), keys.end(), random);
    for (size_t i = 0; i < keys.size() * 9 / 10; ++i) {
      ASSERT_TRUE(index.Erase(keys[i]));
      reference.erase(keys[i]);
      if (i % 101 == 0) check(keys[i]);
    }
    EXPECT_FALSE(index.Erase(keys[0])) << "an erased key is gone";
    ASSERT_EQ(index.Size(), reference.size());
    for (std::uint64_t key : reference) check(key);
  }
  // Built whole, as at start.
  RankIndex built;
  built.Assign(std::vector<std::uint64_t>(reference.begin(), reference.end()));
  for (std::uint64_t key : reference) {
    ASSERT_EQ(built.CountBefore(key), index.CountBefore(key));
  }
}

TEST(RankIndex, KeysOrderByScoreThenByWhoReachedItFirst) {
  EXPECT_LT(RankIndex::Key(900, 5), RankIndex::Key(800, 1));  // a higher score ranks first
  EXPECT_LT(RankIndex::Key(800, 1), RankIndex::Key(800, 2));  // then the earlier seq
  EXPECT_LT(RankIndex::Key(100000000, 1 << 30), RankIndex::Key(99999999, 0));
  EXPECT_EQ(RankIndex::Key(5, std::int64_t{1} << 53), RankIndex::Key(5, RankIndex::kMaxSeq));
}

}  // namespace
}  // namespace rank::test
