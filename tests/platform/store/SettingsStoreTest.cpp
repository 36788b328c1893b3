#include "platform/store/SettingsStore.h"

#include <gtest/gtest.h>

#include "platform/store/AtomicFile.h"
#include "support/TestRuntime.h"

namespace {

struct Crash {};

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { miro::Log::SetConsoleEnabled(false); }
  void TearDown() override { miro::SetWriteStepHook(nullptr); }
  testing_support::TempAssets dir;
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
  miro::SettingsStore s(file);
  EXPECT_FLOAT_EQ(s.GetFloat("HighScore"), 1234.5f);
  EXPECT_EQ(s.GetInt("Count"), 3);
  EXPECT_EQ(s.GetString("Name"), "Miro");
  EXPECT_FALSE(s.HasKey("Gone"));
  // Asking for another type than the one stored gives the fallback.
  EXPECT_EQ(s.GetInt("HighScore", 7), 7);
  EXPECT_EQ(s.GetFloat("Count", 2), 2);
}

TEST_F(SettingsStoreTest, ADamagedFileIsReadAsFarAsGoodAndKept) {
  dir.Write("data/settings.json", R"({"values":{
      "HighScore":{"float":99.5}, "Count":{"int":"three"}, "Name":{"string":"Miro"},
      "Odd":[1,2], "Twice":{"int":1,"float":2}}})");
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
  s.SetFloat("HighScore", 200);
  const miro::WriteStep at = GetParam();
  miro::SetWriteStepHook([at](miro::WriteStep step) {
    if (step == at) throw Crash{};
  });
  EXPECT_THROW(s.Save(), Crash);
  miro::SetWriteStepHook(nullptr);
  miro::LogCapture log;
  const float seen = miro::SettingsStore(file).GetFloat("HighScore");
  EXPECT_TRUE(seen == 100 || seen == 200) << seen;
  EXPECT_EQ(seen, at == miro::WriteStep::AfterRename ? 200 : 100);
  EXPECT_TRUE(log.Entries().empty());
  // A later save goes through over whatever the crash left.
  s.Save();
  EXPECT_EQ(miro::SettingsStore(file).GetFloat("HighScore"), 200);
}

INSTANTIATE_TEST_SUITE_P(Steps, SettingsCrashTest,
                         ::testing::Values(miro::WriteStep::BeforeFlush, miro::WriteStep::AfterFlush,
                                           miro::WriteStep::BeforeRename,
                                           miro::WriteStep::AfterRename));

TEST_F(SettingsStoreTest, AnUnwritableFolderIsAnErrorNamingTheFile) {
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

}  // namespace
