#include <gtest/gtest.h>

#include "platform/net/RankingName.h"
#include "testing/NameCases.h"

namespace {

// The table the server's tests check too: the game takes and refuses the same names, and says
// why.
TEST(RankingNameTest, FollowsTheSharedTableOfNames) {
  for (const names::testing::NameCase& c : names::testing::LoadNameCases(MIRO_NAME_CASES)) {
    const miro::RankingNameCheck check = miro::CheckRankingName(c.text);
    EXPECT_EQ(check.name, c.name) << "for \"" << c.text << "\" (" << c.why << ")";
    EXPECT_EQ(names::NameFaultKey(check.fault), c.fault) << "for \"" << c.text << "\"";
    EXPECT_EQ(check.problem.empty(), c.name.has_value()) << c.text;
  }
}

TEST(RankingNameTest, BackspaceDropsOneWholeCharacter) {
  EXPECT_EQ(miro::DropLastCodePoint("ミロ"), "ミ");
  EXPECT_EQ(miro::DropLastCodePoint("a😀"), "a");
  EXPECT_EQ(miro::DropLastCodePoint("a"), "");
  EXPECT_EQ(miro::DropLastCodePoint(""), "");
  EXPECT_EQ(miro::Utf8Length("ミロab"), 4u);
  EXPECT_EQ(miro::Utf8Length("\xE3\x83"), std::nullopt);
}

}  // namespace
