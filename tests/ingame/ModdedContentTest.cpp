// A modded copy of the game's content with one authored number out of its field's range: the
// run does not start on it, and the error names the file, the field and the range.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/TestRuntime.h"

namespace {

using json = nlohmann::json;

// One row is one edit to the content: the number at pointer in file is replaced by value. Holding
// the value as json lets whole numbers and fractions such as 1e9 share one table.
struct ModdedNumber {
  const char* name;
  const char* file;     // under the assets folder
  const char* pointer;  // JSON pointer of the number in it
  json value;
  const char* field;  // what the error names
  // gtest finds this by argument lookup and prints the case's name when a test fails, instead of
  // the raw bytes of the struct.
  friend void PrintTo(const ModdedNumber& c, std::ostream* os) { *os << c.name; }
};

class ModdedContentTest : public ::testing::TestWithParam<ModdedNumber> {};

TEST_P(ModdedContentTest, ANumberOutOfItsRangeStopsTheRunAndIsNamed) {
  const ModdedNumber& c = GetParam();
  testing_support::TempAssets game;
  game.CopyGameContent();
  json doc = json::parse(std::ifstream(game.Root() / c.file));
  // The number must already be there. Writing through a JSON pointer creates a missing member, so
  // after a rename the test would edit a value that nothing reads.
  ASSERT_TRUE(doc.contains(json::json_pointer(c.pointer))) << c.file << c.pointer;
  doc[json::json_pointer(c.pointer)] = c.value;
  game.Write(c.file, doc.dump(1));

  // Built after the write, so that the runtime meets the modded file from its first read.
  testing_support::TestRuntime rt(game.Root());
  rt->LoadScene("ingameScene");
  rt.Frames(3);
  // An assertion that stops the test, because the next line dereferences the optional.
  ASSERT_TRUE(rt->ContentFailure().has_value()) << c.name << ": the modded file was taken";
  const std::string& error = *rt->ContentFailure();
  // The error is searched for the bare file name: "data/Player/CarParam.json" is looked for as
  // "CarParam.json".
  const std::string file = std::filesystem::path(c.file).filename().string();
  EXPECT_NE(error.find(file), std::string::npos) << error;
  EXPECT_NE(error.find(c.field), std::string::npos) << error;
  EXPECT_NE(error.find("is out of range"), std::string::npos) << error;
}

TEST(ModdedContent, TheGameAsAuthoredStartsARunWithoutAnError) {
  testing_support::TestRuntime rt(MIRO_ASSET_DIR);
  rt->LoadScene("ingameScene");
  rt.Frames(3);
  // The streamed text is evaluated when the expectation fails, which is exactly when the optional
  // holds an error to print.
  EXPECT_FALSE(rt->ContentFailure().has_value()) << *rt->ContentFailure();
}

// The row's name becomes the suffix of the test's name, so it must be unique here and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ModdedContentTest,
    ::testing::Values(
        ModdedNumber{"NoJumps", "data/Player/MiroRunParam.json", "/jumpNum", -1, "jumpNum"},
        ModdedNumber{"ABillionJumps", "data/Player/CarParam.json", "/jumpNum", 1000000000,
                     "jumpNum"},
        ModdedNumber{"NegativeAreaWeight", "data/Stage/StageData01.json",
                     "/AreaSelectDatas/0/RateSelect", -5, "RateSelect"},
        ModdedNumber{"KillerPushPastAnySpeed", "templates/Enemy/Killer.json",
                     "/components/2/movePower", 1e9, "movePower"},
        ModdedNumber{"StarWorthLessThanNothing", "templates/Item/Star.json",
                     "/components/1/basicPoint", -10, "basicPoint"},
        ModdedNumber{"TimeRunningFasterThanThePhysics", "templates/Manager/KaloInGameManager.json",
                     "/components/0/timeScaleMaxValue", 1000, "timeScaleMaxValue"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
