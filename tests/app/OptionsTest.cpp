/*
 * Checks how command-line arguments become an Options value and how a script of JSON lines becomes
 * input, frame by frame. ParseOptions either returns the whole result or throws
 * std::invalid_argument. ScriptedInput::Parse takes the script as text, plus a file name for its
 * messages, and throws std::runtime_error on a bad line. The parsed script is then polled once a
 * frame into a miro::Input, after BeginFrame and before the input is read. The tables of bad cases
 * match part of each message, so rewording a message can break them.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/Options.h"
#include "app/ScriptedInput.h"

namespace {

TEST(OptionsTest, ReadsEveryFlag) {
  const Options o =
      ParseOptions({"--headless",   "--frames",     "120",          "--seed",   "7",
                    "--size",       "2400x1080",    "--data-dir",   "/tmp/d",   "--scene",
                    "ingameScene",  "--input",      "in.jsonl",     "--events", "-",
                    "--screenshot", "600:shot.png", "--screenshot", "10:a.png", "--dump",
                    "1:tree.json"});
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 120u);
  EXPECT_EQ(o.seed, 7u);
  EXPECT_EQ(o.width, 2400);
  EXPECT_EQ(o.height, 1080);
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.scene, "ingameScene");
  EXPECT_EQ(o.inputFile, "in.jsonl");
  // A lone dash is kept as the value of --events and not read as another option.
  EXPECT_EQ(o.eventsFile, "-");
  // A repeated --screenshot adds a request instead of replacing the last one. They stay in the
  // order given, so frame 600 comes before frame 10.
  ASSERT_EQ(o.screenshots.size(), 2u);
  EXPECT_EQ(o.screenshots[0].frame, 600u);
  EXPECT_EQ(o.screenshots[0].file, "shot.png");
  ASSERT_EQ(o.dumps.size(), 1u);
  EXPECT_EQ(o.dumps[0].frame, 1u);
}

// The first three flags take no value, so a flag straight after one of them is read as its own
// option. Only --area and --assets use up the argument that follows.
TEST(OptionsTest, ReadsTheLevelDesignFlags) {
  const Options o = ParseOptions({"--check-content", "--list-objects", "--watch", "--area",
                                  "Area/Area05", "--assets", "/tmp/a"});
  EXPECT_TRUE(o.checkContent);
  EXPECT_TRUE(o.listObjects);
  EXPECT_TRUE(o.watch);
  EXPECT_EQ(o.area, "Area/Area05");
  EXPECT_EQ(o.assetDir, "/tmp/a");
}

TEST(OptionsTest, DefaultsAreTheOutGameSceneAtFullHd) {
  const Options o = ParseOptions({});
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.scene, "OutGameScene");
  EXPECT_EQ(o.width, 1920);
  EXPECT_EQ(o.height, 1080);
  EXPECT_EQ(o.frames, 0u);
}

struct BadLine {
  std::vector<std::string> args;
  const char* message;
  // GoogleTest finds this through argument-dependent lookup and prints the arguments when a case
  // fails.
  friend void PrintTo(const BadLine& c, std::ostream* os) {
    for (const auto& a : c.args) *os << a << ' ';
  }
};

class BadOptionsTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadOptionsTest, SaysWhatIsWrong) {
  try {
    ParseOptions(GetParam().args);
    // Reached only if the bad line is accepted. An exception of another type passes the catch
    // below and fails the test as well.
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

// A value that starts with a dash still counts as the value: "--frames -3" is refused for its
// number, not for a missing one. In the last case each flag is accepted without the other, as the
// tests above show, and only the pair is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadOptionsTest,
    ::testing::Values(BadLine{{"--frames"}, "--frames needs a value"},
                      BadLine{{"--frames", "ten"}, "needs a whole number, not \"ten\""},
                      BadLine{{"--frames", "-3"}, "needs a whole number"},
                      BadLine{{"--size", "1920"}, "--size needs WxH"},
                      BadLine{{"--size", "1x1"}, "between 16x16"},
                      BadLine{{"--screenshot", "shot.png"}, "needs FRAME:PATH"},
                      BadLine{{"--dump", "5:"}, "needs FRAME:PATH"},
                      BadLine{{"--fly"}, "unknown option \"--fly\""},
                      BadLine{{"--area"}, "--area needs a value"},
                      BadLine{{"--watch", "--headless"}, "--watch needs a window"}));

// One tap line makes two events: the tap of frame 3 presses there and releases in frame 4, though
// the script has no line for the release. The empty line between two entries is skipped.
TEST(ScriptedInputTest, TapsPressInTheirFrameAndReleaseInTheNext) {
  ScriptedInput script = ScriptedInput::Parse(
      "{\"frame\":3,\"tap\":[960,540]}\n\n{\"frame\":4,\"mouse\":\"right\"}\n"
      "{\"frame\":5,\"key\":\"LeftShift\"}\n{\"frame\":6,\"pointer\":\"down\",\"x\":1,\"y\":2}\n",
      "in.jsonl");
  miro::Input input;
  std::vector<std::string> seen;
  for (uint64_t frame = 1; frame <= 6; ++frame) {
    input.BeginFrame();
    script.Poll(input, frame);
    if (input.PointerDown()) seen.push_back(std::to_string(frame) + ":down");
    if (input.PointerUp()) seen.push_back(std::to_string(frame) + ":up");
    if (input.RightDown()) seen.push_back(std::to_string(frame) + ":right");
    if (input.KeyDown("LeftShift")) seen.push_back(std::to_string(frame) + ":shift");
  }
  // Each press shows up in one frame only. In frame 4 the release stands before the right button
  // because the loop asks for it first.
  EXPECT_EQ(seen, (std::vector<std::string>{"3:down", "4:up", "4:right", "5:shift", "6:down"}));
  // The pointer line of frame 6 has replaced the tap's position of 960, 540.
  EXPECT_EQ(input.PointerPosition(), (miro::Vec2{1, 2}));
}

// Text polled while no field wants typing is dropped, not saved up: "lost" from frame 1 does not
// turn up in frame 2. Two text lines of the same frame are joined in script order, and the next
// frame starts with no text.
TEST(ScriptedInputTest, TextReachesOnlyAFieldThatTakesTyping) {
  ScriptedInput script = ScriptedInput::Parse(
      "{\"frame\":1,\"text\":\"lost\"}\n{\"frame\":2,\"text\":\"ミロ\"}\n{\"frame\":2,\"text\":\"!"
      "\"}\n"
      "{\"frame\":3,\"key\":\"Backspace\"}\n",
      "in.jsonl");
  miro::Input input;
  std::vector<std::string> typed;
  for (uint64_t frame = 1; frame <= 3; ++frame) {
    // Set before Poll, since the script's text is accepted or dropped according to it.
    input.SetTextInputWanted(frame >= 2);
    input.BeginFrame();
    script.Poll(input, frame);
    typed.push_back(input.Text());
    if (frame == 3) {
      EXPECT_TRUE(input.KeyDown("Backspace"));
    }
  }
  EXPECT_EQ(typed, (std::vector<std::string>{"", "ミロ!", ""}));
}

// The first string is the faulty script line, the second a part of the message it must cause.
class BadScriptTest : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(BadScriptTest, NamesTheFileAndLine) {
  try {
    ScriptedInput::Parse(std::string("{\"frame\":1,\"key\":\"Up\"}\n") + GetParam().first,
                         "in.jsonl");
    FAIL();
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("in.jsonl:2"), std::string::npos) << what;
    EXPECT_NE(what.find(GetParam().second), std::string::npos) << what;
  }
}

// Frames count from 1, so 0 is refused, and so is the largest 64-bit value. 1e39 is more than a
// float can hold, while -1e7 would fit but is still refused as a coordinate.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScriptTest,
    ::testing::Values(
        std::pair{"{\"frame\":", "not a JSON object"},
        std::pair{"{\"tap\":[1,2]}", "\"frame\" must be"},
        std::pair{"{\"frame\":0,\"tap\":[1,2]}", "\"frame\" must be"},
        std::pair{"{\"frame\":2,\"tap\":[1]}", "\"tap\" needs [x, y]"},
        std::pair{"{\"frame\":2,\"pointer\":\"side\",\"x\":1,\"y\":1}", "\"pointer\" must be"},
        std::pair{"{\"frame\":2,\"pointer\":\"up\"}", "needs x and y"},
        std::pair{"{\"frame\":2,\"mouse\":\"left\"}", "\"mouse\" must be \"right\""},
        std::pair{"{\"frame\":2,\"text\":\"\"}", "\"text\" must be"},
        std::pair{"{\"frame\":2,\"text\":5}", "\"text\" must be"},
        std::pair{"{\"frame\":2,\"jump\":true}", "expected one of"},
        std::pair{"{\"frame\":2,\"tap\":[1e39,1]}", "tap x: 1e+39 is off any screen"},
        std::pair{"{\"frame\":2,\"pointer\":\"move\",\"x\":1,\"y\":-1e7}",
                  "y: -10000000.0 is off any screen"},
        std::pair{"{\"frame\":18446744073709551615,\"tap\":[1,2]}", "\"frame\" must be"}));

}  // namespace
