/*
 * Exercises a settings store that keeps typed values in a JSON file, and the atomic file write its
 * saves go through, on real files in a temporary folder. Many tests write a file or save one
 * store, then open another store on the same path and check its values and the captured log.
 * Others hook the steps of a write, to throw there, to start a second write or to record the order
 * of the flushes. The hooks are set by free functions, not on a store, so one left in place would
 * act on later writes as well.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "platform/store/AtomicFile.h"
#include "platform/store/SettingsStore.h"
#include "support/TestRuntime.h"

namespace {

// Derives from nothing, so a handler for std::exception on the way out of a save does not match it
// and cannot turn it into an ordinary error.
struct Crash {};

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { miro::Log::SetConsoleEnabled(false); }
  // Runs even when a failed check or an exception ends a test early, so that a hook holding
  // references to that test's locals is not called by the next one.
  void TearDown() override { miro::SetWriteStepHook(nullptr); }
  testing_support::TempAssets dir;
  // Must stay declared after dir, whose folder its initializer uses.
  std::filesystem::path file = dir.Root() / "data" / "settings.json";
};

TEST_F(SettingsStoreTest, KeepsTypedValuesAcrossSaves) {
  {
    miro::SettingsStore s(file);
    EXPECT_FALSE(s.HasKey("HighScore"));
    EXPECT_EQ(s.GetFloat("HighScore", -1), -1);
    s.SetFloat("HighScore", 1234.5f);
    s.SetInt("Count", 3);
    s.SetString("Name", "Miro");
    s.SetString("Gone", "x");
    s.DeleteKey("Gone");
    s.Save();
  }
  // The first store is gone by now, so what this one returns can only have come from the file.
  miro::SettingsStore s(file);
  EXPECT_FLOAT_EQ(s.GetFloat("HighScore"), 1234.5f);
  EXPECT_EQ(s.GetInt("Count"), 3);
  EXPECT_EQ(s.GetString("Name"), "Miro");
  EXPECT_FALSE(s.HasKey("Gone"));
  // Asking for another type than the one stored gives the fallback.
  EXPECT_EQ(s.GetInt("HighScore", 7), 7);
  // An int is not converted either: the stored 3 would read as 3.0, and the 2 shows that the
  // fallback was used.
  EXPECT_EQ(s.GetFloat("Count", 2), 2);
}

TEST_F(SettingsStoreTest, ADamagedFileIsReadAsFarAsGoodAndKept) {
  // The text is sound JSON with bad entries: an int holding a string, an array in place of a typed
  // value, and a value with two types at once. Each costs only its own key.
  dir.Write("data/settings.json", R"({"values":{
      "HighScore":{"float":99.5}, "Count":{"int":"three"}, "Name":{"string":"Miro"},
      "Odd":[1,2], "Twice":{"int":1,"float":2}}})");
  // The capture has to exist before the store, because the constructor already reads the file and
  // logs what is wrong with it.
  miro::LogCapture log;
  miro::SettingsStore s(file);
  EXPECT_FLOAT_EQ(s.GetFloat("HighScore"), 99.5f);
  EXPECT_EQ(s.GetString("Name"), "Miro");
  EXPECT_FALSE(s.HasKey("Count"));
  EXPECT_FALSE(s.HasKey("Odd"));
  EXPECT_FALSE(s.HasKey("Twice"));
  ASSERT_EQ(log.Entries().size(), 1u);  // reported once
  EXPECT_NE(log.Entries()[0].message.find("\"Count\", \"Odd\", \"Twice\""), std::string::npos)
      << log.Entries()[0].message;
  EXPECT_TRUE(std::filesystem::exists(file.string() + ".bad"));
}

TEST_F(SettingsStoreTest, BadJsonIsAnEmptyStoreReportedOnce) {
  // The text ends before the first value, so there is no whole entry to save.
  dir.Write("data/settings.json", "{\"values\": {\"HighScore\": ");
  miro::LogCapture log;
  miro::SettingsStore s(file);
  EXPECT_FALSE(s.HasKey("HighScore"));
  EXPECT_EQ(log.Count(miro::LogLevel::Warning, "damaged settings"), 1);
}

class SettingsCrashTest : public SettingsStoreTest,
                          public ::testing::WithParamInterface<miro::WriteStep> {};

TEST_P(SettingsCrashTest, ACrashLeavesTheOldFileOrTheNew) {
  {
    miro::SettingsStore s(file);
    s.SetFloat("HighScore", 100);
    s.Save();
  }
  miro::SettingsStore s(file);
  // Loaded with 100 from the file and changed only in memory, so 100 and 200 tell the old file
  // from the new.
  s.SetFloat("HighScore", 200);
  const miro::WriteStep at = GetParam();
  // The exception leaves Save at the chosen step and the steps after it do not run, much as if the
  // process had died there.
  miro::SetWriteStepHook([at](miro::WriteStep step) {
    if (step == at) throw Crash{};
  });
  EXPECT_THROW(s.Save(), Crash);
  // Removed before the second save below, which would otherwise throw at the same step.
  miro::SetWriteStepHook(nullptr);
  miro::LogCapture log;
  const float seen = miro::SettingsStore(file).GetFloat("HighScore");
  EXPECT_TRUE(seen == 100 || seen == 200) << seen;
  // The rename is the moment the new content takes the file's name: a stop at one of the three
  // steps before it shows 100, a stop after it 200.
  EXPECT_EQ(seen, at == miro::WriteStep::AfterRename ? 200 : 100);
  EXPECT_TRUE(log.Entries().empty());
  // A later save goes through over whatever the crash left.
  s.Save();
  // After three of the four crashes 200 is still only in memory, so a failed Save must not count
  // its values as written.
  EXPECT_EQ(miro::SettingsStore(file).GetFloat("HighScore"), 200);
}

INSTANTIATE_TEST_SUITE_P(Steps, SettingsCrashTest,
                         ::testing::Values(miro::WriteStep::BeforeFlush,
                                           miro::WriteStep::AfterFlush,
                                           miro::WriteStep::BeforeRename,
                                           miro::WriteStep::AfterRename));

TEST_F(SettingsStoreTest, AnUnwritableFolderIsAnErrorNamingTheFile) {
  // A regular file takes the folder's name, so neither the folder nor a file in it can be created.
  dir.Write("blocker", "a file where the folder should be");
  miro::SettingsStore s(dir.Root() / "blocker" / "settings.json");
  s.SetInt("Count", 1);
  try {
    s.Save();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("blocker"), std::string::npos) << e.what();
  }
}

TEST_F(SettingsStoreTest, ATruncatedFileKeepsEveryWholeEntry) {
  // The text stops inside Name's string. The two entries before it are closed and survive, though
  // the document as a whole does not parse.
  dir.Write("data/settings.json",
            R"({"values":{"HighScore":{"float":99.5},"Plays":{"int":7},"Name":{"string":"Mi)");
  miro::LogCapture log;
  miro::SettingsStore s(file);
  EXPECT_FLOAT_EQ(s.GetFloat("HighScore"), 99.5f);
  EXPECT_EQ(s.GetInt("Plays"), 7);
  EXPECT_FALSE(s.HasKey("Name"));
  ASSERT_EQ(log.Count(miro::LogLevel::Warning, "\"Name\" (cut short)"), 1);
}

TEST_F(SettingsStoreTest, AValueOutOfItsTypesRangeIsRefusedAndTheRestKept) {
  // Each number is one that a plain conversion would change silently. In 32 bits 4294967297
  // becomes 1, -2147483649 becomes 2147483647 and 18446744073709551615 becomes -1, while 1e39 is
  // beyond the largest float, about 3.4e38.
  dir.Write("data/settings.json",
            R"({"values":{"HighScore":{"float":99.5},"Count":{"int":4294967297},
      "Below":{"int":-2147483649},"Huge":{"float":1e39},"Wrapped":{"int":18446744073709551615}}})");
  miro::LogCapture log;
  miro::SettingsStore s(file);
  EXPECT_FLOAT_EQ(s.GetFloat("HighScore"), 99.5f);
  for (const char* key : {"Count", "Below", "Huge", "Wrapped"}) EXPECT_FALSE(s.HasKey(key)) << key;
  ASSERT_EQ(log.Entries().size(), 1u);
  // The file has Count before Below and the message has them the other way round: the keys are
  // listed sorted.
  EXPECT_NE(log.Entries()[0].message.find("\"Below\", \"Count\", \"Huge\", \"Wrapped\""),
            std::string::npos)
      << log.Entries()[0].message;
}

TEST_F(SettingsStoreTest, AnInfiniteFloatIsRefusedSoTheFileStaysWhole) {
  miro::SettingsStore s(file);
  s.SetFloat("HighScore", 10);
  miro::LogCapture log;
  // JSON has no way to write infinity or NaN. The refused call leaves the earlier 10 in place, and
  // a refused new key is not created.
  s.SetFloat("HighScore", std::numeric_limits<float>::infinity());
  s.SetFloat("Speed", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(log.Count(miro::LogLevel::Warning, "not a finite number"), 2);
  EXPECT_EQ(s.GetFloat("HighScore"), 10);
  EXPECT_FALSE(s.HasKey("Speed"));
  s.Save();
  // Drops the two refusals, so the last check sees only what the reload logs.
  log.Clear();
  EXPECT_EQ(miro::SettingsStore(file).GetFloat("HighScore"), 10);
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SettingsStoreTest, ADamagedCopyIsNeverOverwritten) {
  dir.Write("data/settings.json", R"({"values":{"A":{"int":"one"}}})");
  { miro::SettingsStore s(file); }
  // Other damage than the first, so it needs a copy of its own under the next number.
  dir.Write("data/settings.json", R"({"values":{"B":{"int":"two"}}})");
  { miro::SettingsStore s(file); }
  { miro::SettingsStore s(file); }  // the same damage again needs no third copy
  EXPECT_EQ(*miro::ReadWholeFile(file.string() + ".bad"), R"({"values":{"A":{"int":"one"}}})");
  EXPECT_EQ(*miro::ReadWholeFile(file.string() + ".bad.2"), R"({"values":{"B":{"int":"two"}}})");
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".bad.3"));
}

TEST_F(SettingsStoreTest, ABareFileNameIsSavedInTheWorkingFolder) {
  const auto before = std::filesystem::current_path();
  std::filesystem::create_directories(dir.Root() / "work");
  std::filesystem::current_path(dir.Root() / "work");
  {
    // A bare name has an empty parent path, which cannot be created or opened as a folder.
    miro::SettingsStore s("settings.json");
    s.SetInt("Count", 2);
    // Also catches a throwing Save, so that the working folder, which the whole process shares, is
    // still put back below.
    EXPECT_NO_THROW(s.Save());
  }
  EXPECT_EQ(miro::SettingsStore("settings.json").GetInt("Count"), 2);
  std::filesystem::current_path(before);
}

TEST_F(SettingsStoreTest, AFolderInPlaceOfTheFileIsNamedSo) {
  std::filesystem::create_directories(file);
  miro::LogCapture log;
  miro::SettingsStore s(file);
  EXPECT_EQ(log.Count(miro::LogLevel::Error, "is a folder, not a file"), 1);
  EXPECT_EQ(log.Count(miro::LogLevel::Warning, "damaged"), 0);
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".bad"));
  EXPECT_THROW(s.Save(), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

// Looks at one level only and needs an existing folder, since the iterator throws without one. The
// ending must match the one the writer gives its temporary files, or the checks find nothing to
// object to.
std::vector<std::string> TemporaryFiles(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().extension() == ".tmp") found.push_back(e.path().filename().string());
  }
  return found;
}

TEST_F(SettingsStoreTest, AFailedWriteLeavesNoTemporaryFile) {
  std::filesystem::create_directories(file.parent_path());
  miro::SetWriteStepHook([](miro::WriteStep step) {
    if (step == miro::WriteStep::BeforeFlush) throw std::runtime_error("no space left on device");
  });
  EXPECT_THROW(miro::WriteFileAtomically(file, std::string(57000, 'x')), std::runtime_error);
  miro::SetWriteStepHook(nullptr);
  EXPECT_TRUE(TemporaryFiles(file.parent_path()).empty());
  // A rename that fails (a folder is in the way) leaves nothing behind either.
  std::filesystem::create_directories(file.parent_path() / "busy" / "inside");
  EXPECT_THROW(miro::WriteFileAtomically(file.parent_path() / "busy", "text"), std::runtime_error);
  EXPECT_TRUE(TemporaryFiles(file.parent_path()).empty());
}

TEST_F(SettingsStoreTest, TwoWritersOfOneFileDoNotShareATemporaryFile) {
  std::filesystem::create_directories(file.parent_path());
  const std::string first(57000, 'a'), second(57000, 'b');
  // The second writer starts while the first is half-way: between its write and its flush.
  bool nested = false;
  miro::SetWriteStepHook([&](miro::WriteStep step) {
    // The inner write calls this hook too. Without the flag, set before that write starts, it
    // would start another one without end.
    if (step != miro::WriteStep::BeforeFlush || nested) return;
    nested = true;
    miro::WriteFileAtomically(file, second);
    EXPECT_EQ(*miro::ReadWholeFile(file), second);
  });
  EXPECT_NO_THROW(miro::WriteFileAtomically(file, first));
  miro::SetWriteStepHook(nullptr);
  EXPECT_EQ(*miro::ReadWholeFile(file), first);  // the last rename wins, whole
  EXPECT_TRUE(TemporaryFiles(file.parent_path()).empty());
}

}  // namespace

namespace {

// Content has to reach the disk before the name points to it, or a power cut could leave the new
// name on an incomplete file. The folder's flush then makes the rename itself last.
TEST_F(SettingsStoreTest, ASaveFlushesItsTemporaryFileBeforeTheRenameAndTheFolderAfterIt) {
  std::filesystem::create_directories(file.parent_path());
  // Each flush, as what it flushed: the file's content as it then was, or "folder".
  std::vector<std::string> synced;
  std::vector<miro::WriteStep> steps;
  miro::SetWriteStepHook([&](miro::WriteStep step) { steps.push_back(step); });
  miro::SetSyncForTests([&](int fd) {
    struct stat s {};
    fstat(fd, &s);
    if (S_ISDIR(s.st_mode)) {
      synced.push_back("folder");
    } else {
      std::string content(static_cast<size_t>(s.st_size), '\0');
      // Reads through the writer's own descriptor, from offset 0 whatever its position, so that
      // descriptor must be open for reading as well as writing.
      pread(fd, content.data(), content.size(), 0);
      synced.push_back(content);
    }
    // The rename has not happened at the file's flush, and has at the folder's.
    synced.back() += std::filesystem::exists(file) ? " (renamed)" : " (not yet renamed)";
    // Zero is what fsync returns on success.
    return 0;
  });
  miro::SettingsStore store(file);
  store.SetInt("SoundMute", 1);
  store.Save();
  // The replacement refers to this test's locals and must go before they do.
  miro::SetSyncForTests(nullptr);
  ASSERT_EQ(synced.size(), 2u);
  EXPECT_NE(synced[0].find("SoundMute"), std::string::npos) << "the whole new file, flushed";
  EXPECT_TRUE(synced[0].ends_with(" (not yet renamed)")) << synced[0];
  EXPECT_EQ(synced[1], "folder (renamed)");
  EXPECT_EQ(steps, (std::vector<miro::WriteStep>{
                       miro::WriteStep::BeforeFlush, miro::WriteStep::AfterFlush,
                       miro::WriteStep::BeforeRename, miro::WriteStep::AfterRename}));
}

}  // namespace
