/*
 * Checks the score board kept in a SQLite file: the best score per name, the order of ties, the
 * window around a player, and recovery from a file that can't be used. Tests reach the board
 * through Submit, Top and Around on a path in a temporary folder of their own, and check what
 * lasts by closing one store and opening another on the same path. FillBoard goes round the store
 * and writes rows through SQLite directly, so it depends on the table the store creates.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "platform/net/LocalRankingStore.h"
#include "support/TestRuntime.h"

namespace {

using miro::LocalRankingStore;
using miro::RankingPlayer;

// The first two fields stay empty, so on this board the name alone tells players apart.
RankingPlayer Named(const std::string& name) {
  return {"", "", name};
}

/// A board of `count` players made in one transaction (a submit each would sync each).
void FillBoard(const std::filesystem::path& file, int count) {
  { LocalRankingStore(file).Top(0, 1); }  // the board's own tables
  sqlite3* db = nullptr;
  // The store above is a temporary that is gone by now: its tables exist and its connection is
  // closed before this second one writes.
  ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
  std::string sql = "BEGIN;";
  for (int i = 0; i < count; ++i) {
    // The values are positional and must match the column order of the store's table. For i = 0
    // the row is (0, 'player0', 0, 1).
    sql += "INSERT INTO scores VALUES (0, 'player" + std::to_string(i) + "', " + std::to_string(i) +
           ", " + std::to_string(i + 1) + ");";
  }
  sql += "COMMIT;";
  // On failure ASSERT leaves only this helper; the calling test runs on.
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

class LocalRankingStoreTest : public ::testing::Test {
 protected:
  testing_support::TempAssets dir;
  std::filesystem::path File() const { return dir.Root() / "data" / "ranking.db"; }
};

TEST_F(LocalRankingStoreTest, KeepsTheBestScorePerNameAcrossOpenings) {
  {
    LocalRankingStore store(File());
    auto first = store.Submit(0, Named("ミロ"), 500);
    EXPECT_TRUE(first.improved);
    EXPECT_EQ(first.best, 500);
    EXPECT_EQ(first.rank, 1);
    auto lower = store.Submit(0, Named("ミロ"), 300);
    EXPECT_FALSE(lower.improved);
    EXPECT_EQ(lower.best, 500);
    store.Submit(0, Named("Kalo"), 900);
    // Were boards mixed, this 5000 would lead board 0 and the count of 2 below would be 3.
    store.Submit(1, Named("Other"), 5000);  // another board
  }
  // The first store is closed at the end of its block, so what is read here comes from the file.
  LocalRankingStore reopened(File());
  auto top = reopened.Top(0, 100);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].name, "Kalo");
  EXPECT_EQ(top[0].rank, 1);
  EXPECT_EQ(top[1].name, "ミロ");
  EXPECT_EQ(top[1].score, 500);
  EXPECT_EQ(top[1].rank, 2);
  // One point above Kalo's 900, which is just enough to take first place.
  auto higher = reopened.Submit(0, Named("ミロ"), 901);
  EXPECT_TRUE(higher.improved);
  EXPECT_EQ(higher.rank, 1);
}

TEST_F(LocalRankingStoreTest, EqualScoresRankByWhoReachedThemFirst) {
  LocalRankingStore store(File());
  store.Submit(0, Named("first"), 100);
  store.Submit(0, Named("second"), 100);
  // If a resend counted as a new arrival or an equal score shared a rank, this would not stay 2.
  EXPECT_EQ(store.Submit(0, Named("second"), 100).rank, 2);  // resending the same changes nothing
  auto top = store.Top(0, 10);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].name, "first");
  EXPECT_EQ(top[1].name, "second");
}

TEST_F(LocalRankingStoreTest, AroundGivesTheWindowAtTheEdgesAndNothingForAStranger) {
  LocalRankingStore store(File());
  // Scores fall from 1000 for p0 to 910 for p9, so player pN has rank N + 1.
  for (int i = 0; i < 10; ++i) store.Submit(0, Named("p" + std::to_string(i)), 1000 - i * 10);
  struct Case {
    std::string name;
    int firstRank, lastRank;
  } cases[] = {{"p0", 1, 4}, {"p5", 3, 9}, {"p9", 7, 10}};
  // Three places either side, cut at the ends of the board: p5 is rank 6 and gets 3 to 9, p0 gets
  // 1 to 4, p9 gets 7 to 10.
  for (const Case& c : cases) {
    auto around = store.Around(0, Named(c.name), 3);
    ASSERT_FALSE(around.empty()) << c.name;
    EXPECT_EQ(around.front().rank, c.firstRank) << c.name;
    EXPECT_EQ(around.back().rank, c.lastRank) << c.name;
    for (size_t k = 1; k < around.size(); ++k) EXPECT_EQ(around[k].rank, around[k - 1].rank + 1);
  }
  EXPECT_TRUE(store.Around(0, Named("nobody"), 3).empty());
  EXPECT_EQ(store.Top(0, 3).size(), 3u);
}

TEST_F(LocalRankingStoreTest, NamesAreDataNotSql) {
  LocalRankingStore store(File());
  const std::string tricky = "x');DROP TABLE--";  // within the name rule's 16 characters
  store.Submit(0, Named(tricky), 10);
  // Pasted into a statement, the quote in the first name would end the literal. A second submit
  // and a read show that the table still works.
  store.Submit(0, Named("after"), 5);
  auto top = store.Top(0, 10);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].name, tricky);
}

TEST_F(LocalRankingStoreTest, ADamagedFileIsSetAsideReportedAndReplaced) {
  struct Case {
    const char* what;
    // Called with a path in an existing, empty folder; it leaves an unusable file there.
    std::function<void(const std::filesystem::path&)> damage;
  } cases[] = {
      {"text, not a database",
       [](const std::filesystem::path& f) { std::ofstream(f) << "this is not a ranking board"; }},
      {"a database cut short",
       [](const std::filesystem::path& f) {
         FillBoard(f, 2000);
         // Half the size plus 100 bytes never falls on a page boundary, so the last page is torn
         // as well as the later ones lost.
         std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2 + 100);
       }},
      {"pages overwritten",
       [](const std::filesystem::path& f) {
         FillBoard(f, 2000);
         const auto size = std::filesystem::file_size(f);
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         // The start of the file, with SQLite's header, stays intact, so the damage lies deeper.
         // In a file of 80 KB, the bytes from 40 KB to 60 KB are overwritten.
         io.seekp(static_cast<std::streamoff>(size / 2));
         const std::string junk(size / 4, '\x5A');
         io.write(junk.data(), static_cast<std::streamsize>(junk.size()));
       }},
      {"a table of another shape",
       [](const std::filesystem::path& f) {
         sqlite3* db = nullptr;
         sqlite3_open(f.string().c_str(), &db);
         // This file is a valid database; only the columns of `scores` differ from what the store
         // needs.
         sqlite3_exec(db, "CREATE TABLE scores (x TEXT)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Also removes the file set aside by the previous case, so the number expected below is 1 each
    // time.
    std::filesystem::remove_all(File().parent_path());
    std::filesystem::create_directories(File().parent_path());
    c.damage(File());
    LocalRankingStore store(File());
    EXPECT_TRUE(store.Top(0, 100).empty());
    const auto notices = store.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("damaged"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("ranking.db"), std::string::npos) << notices[0];
    EXPECT_TRUE(std::filesystem::exists(File().string() + ".damaged-1"));
    EXPECT_EQ(store.Submit(0, Named("fresh"), 7).rank, 1);
    // Taking the notices emptied the list, and a submit to the replacement board adds none.
    EXPECT_TRUE(store.TakeNotices().empty());
  }
}

TEST_F(LocalRankingStoreTest, ASecondDamagedFileDoesNotOverwriteTheFirst) {
  std::filesystem::create_directories(File().parent_path());
  for (int n = 1; n <= 2; ++n) {
    // The stream is a temporary, closed before the store opens the file. In the second round it
    // overwrites the fresh board that the first round left at this path.
    std::ofstream(File()) << "junk " << n;
    LocalRankingStore store(File());
    store.Top(0, 1);
  }
  EXPECT_TRUE(std::filesystem::exists(File().string() + ".damaged-1"));
  EXPECT_TRUE(std::filesystem::exists(File().string() + ".damaged-2"));
}

}  // namespace
