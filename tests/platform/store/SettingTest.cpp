// Typed settings over the settings store: what a stored value reads as, what Set keeps, and
// the watches that hear of changes.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/store/Paths.h"
#include "platform/store/Setting.h"
#include "support/TestRuntime.h"

namespace {

// The arguments are the key, the default and, for numbers, the lowest and highest value allowed. A
// bool has no range.
constexpr miro::Setting<float> Volume{"Volume", 0.8f, 0.0f, 1.0f};
constexpr miro::Setting<int> Lives{"Lives", 3, 1, 9};
constexpr miro::Setting<bool> Hints{"Hints", true};

class SettingTest : public ::testing::Test {
 protected:
  // This switch is static, so it outlasts the fixture; nothing here turns it back on.
  void SetUp() override { miro::Log::SetConsoleEnabled(false); }
  /// A store whose file holds this one entry ("" for none).
  miro::SettingsStore StoreWith(const std::string& key, const std::string& entry) {
    // The entry goes in as raw JSON: key Lives with {"int":5} gives
    // {"values":{"Lives":{"int":5}}}. Each call overwrites the same file, so a test holds one
    // prepared file at a time.
    dir.Write("settings.json", entry.empty() ? R"({"values":{}})"
                                             : R"({"values":{")" + key + R"(":)" + entry + "}}");
    return miro::SettingsStore(dir.Root() / "settings.json");
  }
  testing_support::TempAssets dir;
};

// One stored entry and what each of the three settings makes of it when it stands under that
// setting's own key.
struct Stored {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  const char* entry;  // the key's entry in settings.json, "" for none
  float volume;       // what Volume reads
  int lives;          // what Lives reads
  bool hints;         // what Hints reads
  friend void PrintTo(const Stored& c, std::ostream* os) { *os << c.name; }
};

class SettingReadTest : public SettingTest, public ::testing::WithParamInterface<Stored> {};

TEST_P(SettingReadTest, AStoredValueReadsInsideItsRangeOrAsTheDefault) {
  const Stored& c = GetParam();
  // Each line writes the file anew under another key and reads it through a fresh store, so the
  // three checks do not affect each other.
  EXPECT_FLOAT_EQ(Volume.Get(StoreWith("Volume", c.entry)), c.volume);
  EXPECT_EQ(Lives.Get(StoreWith("Lives", c.entry)), c.lives);
  EXPECT_EQ(Hints.Get(StoreWith("Hints", c.entry)), c.hints);
}

// An entry of the wrong type reads as the default, one of the right type is brought into range.
// With {"int":0}, Volume finds no float and gives 0.8, Lives is raised to 1 and Hints reads false;
// with {"int":40}, Lives is lowered to 9.
INSTANTIATE_TEST_SUITE_P(Entries, SettingReadTest,
                         ::testing::Values(Stored{"NeverSet", "", 0.8f, 3, true},
                                           Stored{"FloatInside", R"({"float":0.25})", 0.25f, 3,
                                                  true},
                                           Stored{"FloatAbove", R"({"float":7.5})", 1.0f, 3, true},
                                           Stored{"FloatBelow", R"({"float":-2})", 0.0f, 3, true},
                                           Stored{"WholeZero", R"({"int":0})", 0.8f, 1, false},
                                           Stored{"WholeInside", R"({"int":5})", 0.8f, 5, true},
                                           Stored{"WholeAbove", R"({"int":40})", 0.8f, 9, true},
                                           Stored{"Text", R"({"string":"loud"})", 0.8f, 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingTest, SetKeepsTheValueInsideItsRangeAndInTheFilesFormat) {
  miro::SettingsStore store = StoreWith("", "");
  Volume.Set(3.0f, store);
  Lives.Set(-4, store);
  Hints.Set(false, store);
  EXPECT_FLOAT_EQ(Volume.Get(store), 1.0f);
  EXPECT_EQ(Lives.Get(store), 1);
  EXPECT_FALSE(Hints.Get(store));
  // The file is read directly below, so the values have to be written out first.
  store.Save();
  const auto file = nlohmann::json::parse(std::ifstream(dir.Root() / "settings.json"));
  // The limited value is what gets stored: 3.0 went in and 1.0 is in the file, so the range is
  // applied on Set and not only on Get.
  EXPECT_EQ(file["values"]["Volume"], (nlohmann::json{{"float", 1.0}}));
  EXPECT_EQ(file["values"]["Lives"], (nlohmann::json{{"int", 1}}));
  EXPECT_EQ(file["values"]["Hints"], (nlohmann::json{{"int", 0}})) << "a bool is kept as 0 or 1";
}

TEST_F(SettingTest, AWatchHearsEachChangeOfItsKeyUntilItEnds) {
  miro::SettingsStore store = StoreWith("", "");
  int heard = 0;
  std::optional<float> seen;
  {
    // The callback holds references to store and the locals above, which outlive the watch because
    // it ends with this inner block.
    const miro::SettingsStore::Watch watch = store.OnChange("Volume", [&] {
      ++heard;
      seen = Volume.Get(store);
    });
    Volume.Set(0.5f, store);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(seen, 0.5f) << "called after the value is set";
    Volume.Set(0.5f, store);
    EXPECT_EQ(heard, 1) << "the same value is no change";
    Lives.Set(4, store);
    EXPECT_EQ(heard, 1) << "another key";
    store.DeleteKey("Volume");
    // Deleting counts as a change, since the key falls back from 0.5 to its default.
    EXPECT_EQ(heard, 2);
    EXPECT_FLOAT_EQ(*seen, Volume.Default());
    const miro::SettingsStore::Watch copy = watch;  // a copy watches nothing
    Volume.Set(0.1f, store);
    // One more call, not two: the copy did not register the callback again.
    EXPECT_EQ(heard, 3);
  }
  Volume.Set(0.9f, store);
  EXPECT_EQ(heard, 3) << "the watch has ended";
}

TEST_F(SettingTest, AWatchOutlivingItsStoreEndsQuietly) {
  auto store = std::make_unique<miro::SettingsStore>(dir.Root() / "settings.json");
  int heard = 0;
  miro::SettingsStore::Watch watch = store->OnChange("Hints", [&] { ++heard; });
  // Differs from the default of true, so it counts as the one change heard.
  Hints.Set(false, *store);
  // The store goes first on purpose; ending the watch afterwards must not reach into the destroyed
  // store.
  store.reset();
  watch = miro::SettingsStore::Watch();  // ends a watch whose store is gone
  EXPECT_EQ(heard, 1);
}

TEST_F(SettingTest, ThePlayersStoreKeepsItsWatchesWhenTheDataFolderChanges) {
  dir.Write("a/settings.json", R"({"values":{"Lives":{"int":2}}})");
  dir.Write("b/settings.json", R"({"values":{"Lives":{"int":7}}})");
  // Set before the player's store is used, so that the watch starts on folder a.
  miro::DataDirectory::Set(dir.Root() / "a");
  std::vector<int> heard;
  const auto watch =
      miro::SettingsStore::Player().OnChange("Lives", [&] { heard.push_back(Lives.Get()); });
  EXPECT_EQ(Lives.Get(), 2);
  miro::DataDirectory::Set(dir.Root() / "b");
  EXPECT_EQ(Lives.Get(), 7) << "the other folder's file is read";
  // Only the 7 is there: registering a watch does not call it with the current value.
  EXPECT_EQ(heard, (std::vector<int>{7})) << "and its watchers told";
  // The folder setting is shared by the whole process, so it is reset here to keep later tests
  // from using this test's temporary folder.
  miro::DataDirectory::Set({});
}

}  // namespace
