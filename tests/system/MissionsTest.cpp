// The missions' record: what an event does to a mission, a finished one replaced, the record
// saved and read again, the colours it unlocks, and damaged or edited files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/Paths.h"
#include "support/TestRuntime.h"
#include "system/Missions.h"

namespace {

// The id doubles as the text and the event is the same for all, so missions made here differ by
// id, target and the two flags alone.
MissionTable::Mission Make(const char* id, int target, bool inOneRun = false, bool reach = false) {
  MissionTable::Mission m;
  m.id = id;
  m.text = id;
  m.event = "trample";
  m.target = target;
  m.inOneRun = inOneRun;
  m.reach = reach;
  return m;
}

// PrintTo gives gtest the kind to print when a case fails, in place of the struct's raw bytes.
struct AdvanceCase {
  const char* kind;
  MissionTable::Mission mission;
  int32_t atStart;
  int64_t runCount;
  int32_t progress;
  friend void PrintTo(const AdvanceCase& c, std::ostream* os) { *os << c.kind; }
};

class AdvanceTest : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(AdvanceTest, AnEventMovesAMissionByItsKind) {
  const AdvanceCase& c = GetParam();
  EXPECT_EQ(MissionBook::Advance(c.mission, c.atStart, c.runCount), c.progress);
}

// Worked through: 1 + 2 = 3 for a total, and 4 + 3 = 7 is cut to the target 5. Within one run the
// larger count stands, so 3 against 2 stays 3 and 1 against 4 becomes 4. A level of 6 beats 2 but
// is cut to 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdvanceTest,
    ::testing::Values(
        // Over all runs: what came before and what this run counted, up to the target.
        AdvanceCase{"total", Make("a", 5), 1, 2, 3},
        AdvanceCase{"totalAtTarget", Make("a", 5), 4, 3, 5},
        // Within one run: the best run's count.
        AdvanceCase{"runBelowBest", Make("b", 5, true), 3, 2, 3},
        AdvanceCase{"runAboveBest", Make("b", 5, true), 1, 4, 4},
        // A level reached: the highest, up to the target.
        AdvanceCase{"reach", Make("c", 5, true, true), 2, 6, 5}),
    [](const auto& info) { return std::string(info.param.kind); });

class MissionBookTest : public ::testing::Test {
 protected:
  // The book keeps its record between tests, so it is made to forget after the data folder has
  // moved; the first Load then finds no file and starts from the table. Five missions with three
  // active leave two in reserve, which the replacement tests use up.
  void SetUp() override {
    miro::DataDirectory::Set(dir.Root() / "data");
    SaveSettings::SetEncryptKey("t4xnw2kz8rfp7jmq3ydb6vuel5gs9ohc");
    MissionBook::Forget();
    for (const char* id : {"one", "two", "three", "four", "five"})
      table.missions.push_back(Make(id, 3));
    table.active = 3;
    RunnerColorTable::RunnerColor plain, snow, mint;
    snow.unlockAt = 1;
    mint.unlockAt = 3;
    colors.colors = {plain, snow, mint};
  }
  // Forgets before the data folder is unset, so that the next test does not meet this one's record
  // in memory.
  void TearDown() override {
    MissionBook::Forget();
    miro::DataDirectory::Set({});
  }
  static std::vector<std::string> Ids(const std::vector<MissionSlot>& slots) {
    std::vector<std::string> ids;
    for (const MissionSlot& s : slots) ids.push_back(s.id);
    return ids;
  }
  std::filesystem::path File() const { return MissionProgress::GetLoadFilePath(); }
  /// The record read from its file, as the next start of the game reads it.
  MissionProgress& Reread() {
    // Without this the record still in memory could answer, and a test would not show what was
    // really saved.
    MissionBook::Forget();
    return MissionBook::Load(table);
  }

  testing_support::TempAssets dir;
  MissionTable table;
  RunnerColorTable colors;
};

TEST_F(MissionBookTest, AFinishedMissionIsReplacedTheRecordIsKeptAndAColourUnlocks) {
  EXPECT_EQ(Ids(MissionBook::Load(table).active),
            (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_FALSE(std::filesystem::exists(File())) << "nothing written before a run ends";
  // "one" reaches its target of 3 and is named as done. Its slot closes up, "two" and "three" move
  // forward, and "four", the next in the table, joins at the end.
  MissionBook::EndRun(table, {{"one", 3}, {"two", 1}, {"three", 0}}, {"one"}, &colors);
  ASSERT_TRUE(std::filesystem::exists(File()));
  const MissionProgress& p = Reread();
  EXPECT_EQ(Ids(p.active), (std::vector<std::string>{"two", "three", "four"}));
  EXPECT_EQ(p.active[0].progress, 1);
  EXPECT_EQ(p.active[2].progress, 0) << "a new mission starts from nothing";
  EXPECT_EQ(p.finished, (std::vector<std::string>{"one"}));
  // The last run lists the missions as they were during the run, with "one" still among them,
  // while the active list already holds its replacement.
  EXPECT_EQ(Ids(p.lastRun), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(p.lastDone, (std::vector<std::string>{"one"}));
  EXPECT_EQ(p.lastUnlocked, 1) << "the first finished mission unlocks the second colour";
  // With one mission finished, the plain colour and the one that unlocks at 1 are open; the third
  // needs 3.
  EXPECT_EQ(colors.Unlocked(static_cast<int>(p.finished.size())), 2);
  // A run that finishes nothing unlocks nothing.
  MissionBook::EndRun(table, {{"two", 2}}, {}, &colors);
  EXPECT_EQ(Reread().lastUnlocked, 0);
  EXPECT_EQ(Reread().active[0].progress, 2);
}

TEST_F(MissionBookTest, OnceEveryMissionIsFinishedTheOneFinishedLongestAgoComesBack) {
  MissionBook::Load(table);
  // Three slots fall free but only "four" and "five" are unused, so the third goes to "one", the
  // first in the finished list.
  MissionBook::EndRun(table, {}, {"one", "two", "three"}, &colors);
  EXPECT_EQ(Ids(Reread().active), (std::vector<std::string>{"four", "five", "one"}));
  // "one" is active again and cannot be drawn twice, so the slot of "four" goes to "two", the next
  // oldest.
  MissionBook::EndRun(table, {}, {"four"}, &colors);
  EXPECT_EQ(Ids(Reread().active), (std::vector<std::string>{"five", "one", "two"}));
  // Four missions have been finished and two of them have come back. The third colour needs a
  // count of 3, so a mission that comes back must stay in the finished list, or a colour would
  // lock again.
  EXPECT_EQ(colors.Unlocked(static_cast<int>(Reread().finished.size())), 3);
}

TEST_F(MissionBookTest, ADamagedFileIsSetAsideAndTheMissionsStartAgain) {
  MissionBook::Load(table);
  // Progress of 2 is saved so that the 0 expected after each damage can only mean a new start.
  MissionBook::EndRun(table, {{"one", 2}}, {}, &colors);
  std::string good;
  {
    std::ifstream in(File(), std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Makes sure that byte 30, changed below, exists. XOR with a value other than zero is certain to
  // change it.
  ASSERT_GT(good.size(), 40u);
  const std::vector<std::pair<const char*, std::string>> damage = {
      {"garbage", "not a save file at all"},
      {"cut short", good.substr(0, good.size() / 2)},
      {"empty", ""},
      {"a byte changed",
       good.substr(0, 30) + static_cast<char>(good[30] ^ 0x55) + good.substr(31)}};
  int aside = 0;
  for (const auto& [what, bytes] : damage) {
    SCOPED_TRACE(what);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the record is read again.
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << bytes;
    // A new capture for each kind of damage, so that the count of one warning is for this file
    // alone.
    miro::LogCapture log;
    const MissionProgress& p = Reread();
    EXPECT_EQ(Ids(p.active), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(p.active[0].progress, 0);
    EXPECT_EQ(log.Count(miro::LogLevel::Warning, "the missions start again"), 1);
    // Kept beside it, never over an earlier one.
    ++aside;
    // The number goes up with each damaged file, 1 to 4 here, and comparing the bytes shows that
    // the file was moved aside unchanged.
    const auto kept = File().string() + ".damaged-" + std::to_string(aside);
    ASSERT_TRUE(std::filesystem::exists(kept));
    std::ifstream in(kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    EXPECT_FALSE(std::filesystem::exists(File()));
  }
  // The game goes on and saves anew.
  MissionBook::EndRun(table, {{"one", 1}}, {}, &colors);
  EXPECT_EQ(Reread().active[0].progress, 1);
}

TEST_F(MissionBookTest, AnEditedRecordIsSetRightAgainstTheTable) {
  MissionBook::Load(table);
  // Written as the store writes it: an unknown mission, one twice, progress out of bounds.
  MissionProgress::Instance()->Save(
      R"({"active":[{"id":"gone","progress":2},{"id":"two","progress":-5},)"
      R"({"id":"two","progress":1},{"id":"four","progress":1000000}],"finished":["one"],)"
      R"("lastRun":[],"lastDone":[],"lastUnlocked":-3})");
  const MissionProgress& p = Reread();
  // "gone" is not in the table and the second "two" is a repeat, so both are dropped. The free
  // slot passes over the finished "one" and goes to "three", placed after those that were kept.
  EXPECT_EQ(Ids(p.active), (std::vector<std::string>{"two", "four", "three"}));
  // The first "two" counts: its -5 is raised to 0, and the 1 of the repeat is not taken over.
  EXPECT_EQ(p.active[0].progress, 0);
  EXPECT_EQ(p.active[1].progress, 2) << "an unfinished mission stays below its target";
  EXPECT_EQ(p.lastUnlocked, 0);
  // A member of the wrong kind keeps its default and the rest is read.
  MissionProgress::Instance()->Save(R"({"active":"many","finished":["one","two"]})");
  const MissionProgress& q = Reread();
  EXPECT_EQ(q.finished, (std::vector<std::string>{"one", "two"}));
  // The unreadable active list falls back to empty, so all three slots are filled from the table,
  // passing over the two finished missions.
  EXPECT_EQ(Ids(q.active), (std::vector<std::string>{"three", "four", "five"}));
}

}  // namespace
