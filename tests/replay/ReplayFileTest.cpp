// The replay file: what is written reads back the same, and what is out of bounds is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "replay/Replay.h"

namespace {

// A valid replay with nearly every field set to a telling value. The refusal cases change its
// inputs by index, so the order of the frame() calls matters: 0 to 6 are frames 1, 2, 3, 40, 41,
// 500 and 1300.
Replay Sample() {
  Replay r;
  r.gameVersion = "9.8.7";
  for (size_t i = 0; i < r.contentHash.size(); ++i) r.contentHash[i] = static_cast<uint8_t>(i * 7);
  // Uses all 64 bits, so a seed cut to its lower half would not compare equal.
  r.seed = 0xFEDCBA9876543210ull;
  r.draws = 12345;
  r.dailyDate = 20240229;
  r.width = 2400;
  r.height = 1080;
  r.orientation = miro::ScreenOrientation::LandscapeLeft;
  r.safeArea = {88.5f, 0, 32, 21};
  r.finished = true;
  r.firstRun = true;
  r.frames = 1300;
  r.result = {7, 123456, 3, 9, 40, 77};
  // One hash per full kHashEvery frames. The unsigned product wraps, which spreads the values over
  // 32 bits.
  for (uint32_t i = 0; i < r.frames / Replay::kHashEvery; ++i) r.hashes.push_back(i * 2654435761u);
  r.finalHash = 0xDEADBEEF;
  // Appends in call order without sorting, so calls must go by rising frame number.
  auto frame = [&](uint32_t f, auto&& fill) {
    Replay::Frame in;
    in.frame = f;
    fill(in);
    r.inputs.push_back(in);
  };
  frame(1, [](Replay::Frame& f) { f.input.pointer = {960, 540}; });
  // A touch between pixels, a press and a release in one frame, a drag, keys, text, a screen
  // turned, a window's focus lost, a press at the screen's edge and off it.
  frame(2, [](Replay::Frame& f) {
    f.input.pointerDown = f.input.pointerHeld = true;
    f.input.downAt = f.input.pointer = {1234.56f, 0.25f};
  });
  frame(3, [](Replay::Frame& f) {
    f.input.pointerHeld = true;
    f.input.pointer = {-0.0f, -17};
  });
  frame(40, [](Replay::Frame& f) {
    f.input.pointerDown = f.input.pointerUp = true;
    f.input.downAt = {2000, 1000};
    f.input.pointer = {2001, 999};
    f.pressed = "KaloUIScreenManager/screenRoot/InGameUIScreen/SafeArea/Hud/PauseButton";
    f.clicked = {f.pressed, "Other/Button"};
  });
  frame(41, [](Replay::Frame& f) {
    f.input.rightDown = true;
    // Kept in sorted order, since a frame whose keys are out of order is refused.
    f.input.keys = {"Escape", "LeftShift", "P"};
    f.input.text = "ミロ";
  });
  frame(500, [](Replay::Frame& f) {
    f.input.focusLost = true;
    f.input.focused = false;
    f.screen = ReplayScreen{1080, 2400, miro::ScreenOrientation::Portrait};
  });
  // Exactly the run's last frame, the latest an input may have; the refusal case moves it to 1301.
  frame(1300, [](Replay::Frame& f) { f.input.keys = {"LeftShift"}; });
  // The <= adds the place at the start, so there is one place more than frames / kTrackEvery.
  for (uint32_t i = 0; i <= r.frames / Replay::kTrackEvery; ++i) {
    Replay::Place p;
    p.x = -320 + static_cast<int32_t>(i % 3);
    // Swings between -200 and 200, so places both rise and fall and take either sign.
    p.y = static_cast<int32_t>(std::lround(200 * std::sin(i * 0.1)));
    p.form =
        i >= 100 && i < 150 ? GameDefine::CharacterType::Robot : GameDefine::CharacterType::MiroRun;
    r.track.push_back(p);
  }
  r.track[0].form = GameDefine::CharacterType::Car;  // a form from the very start
  return r;
}

TEST(ReplayFileTest, WhatIsWrittenReadsBackTheSame) {
  const Replay r = Sample();
  const Replay back = DecodeReplay(EncodeReplay(r));
  EXPECT_EQ(back, r);
  // Needs its own check because -0.0f == 0.0f, so the comparison above would pass even if the sign
  // were lost.
  EXPECT_TRUE(std::signbit(back.inputs[2].input.pointer.x)) << "-0 stays -0";
  // An empty run, too.
  Replay empty;
  // Even a run of no frames has its starting place: 0 / kTrackEvery + 1 = 1.
  empty.track.resize(1);
  EXPECT_EQ(DecodeReplay(EncodeReplay(empty)), empty);
}

// Each case spoils one thing in a fresh sample and expects a ReplayError whose message contains
// the words in `says`. Matching the words keeps a refusal for some other reason from passing as
// the right one.
TEST(ReplayFileTest, WhatIsOutOfBoundsIsRefusedByName) {
  struct Case {
    const char* what;
    std::function<void(Replay&)> change;
    const char* says;
  };
  const Case cases[] = {
      {"a day's play and more",
       [](Replay& r) {
         // The hashes and places are resized to suit the new count, so that the count itself is
         // the only thing wrong.
         r.frames = Replay::kMaxFrames + 1;
         r.hashes.resize(r.frames / Replay::kHashEvery);
         r.track.resize(r.frames / Replay::kTrackEvery + 1);
       },
       "the frame count"},
      {"a generator moved on for ever", [](Replay& r) { r.draws = Replay::kMaxDraws + 1; },
       "random numbers drawn"},
      {"no screen", [](Replay& r) { r.width = 0; }, "no size"},
      {"a screen turned to nothing", [](Replay& r) { r.inputs[5].screen->height = 0; }, "no size"},
      {"a margin wider than the screen", [](Replay& r) { r.safeArea.left = 5000; },
       "safe-area margin"},
      {"a negative margin", [](Replay& r) { r.safeArea.top = -1; }, "safe-area margin"},
      {"input after the run's end", [](Replay& r) { r.inputs.back().frame = r.frames + 1; },
       "past the run's end"},
      {"two inputs of one frame", [](Replay& r) { r.inputs[2].frame = r.inputs[1].frame; },
       "two inputs for frame 2"},
      {"keys out of order",
       [](Replay& r) { std::swap(r.inputs[4].input.keys[0], r.inputs[4].input.keys[1]); },
       "out of order"},
      {"too many keys at once",
       [](Replay& r) { r.inputs[4].input.keys = std::vector<std::string>(17, "A"); },
       "the keys of a frame"},
      {"a long name",
       [](Replay& r) { r.inputs[3].pressed = std::string(Replay::kMaxNameBytes + 1, 'x'); },
       "a name"},
      {"a daily run on no day", [](Replay& r) { r.dailyDate = 20241301; }, "no date"},
      {"a negative score", [](Replay& r) { r.result.finishScore = -5; }, "out of range"},
      {"a path too short", [](Replay& r) { r.track.pop_back(); }, "places"},
      {"a frame rate of 5", [](Replay& r) { r.frameRate = 5; }, "frame rate"},
  };
  for (const Case& c : cases) {
    Replay r = Sample();
    c.change(r);
    try {
      // Encoding is inside the try as well, so a refusal by either half satisfies the case.
      DecodeReplay(EncodeReplay(r));
      ADD_FAILURE() << c.what << ": read without complaint";
    } catch (const ReplayError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

TEST(ReplayFileTest, AFileOfAnotherFormatOrTooLargeIsRefused) {
  std::string bytes = EncodeReplay(Sample());
  bytes[8] = 2;  // the format's number
  EXPECT_THROW(DecodeReplay(bytes), ReplayError);
  // EXPECT_THROW checks the type but discards the exception, so the bytes are decoded again to
  // read its message. If nothing were thrown here, the check above would already have failed.
  try {
    DecodeReplay(bytes);
  } catch (const ReplayError& e) {
    EXPECT_NE(std::string(e.what()).find("format 2"), std::string::npos) << e.what();
  }
  // One byte over the limit. Only the refusal is checked here, not its wording.
  EXPECT_THROW(DecodeReplay(std::string(Replay::kMaxFileBytes + 1, 'M')), ReplayError);
}

}  // namespace
