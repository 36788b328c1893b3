#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frame/GameDefine.h"
#include "frame/SceneTakeOverData.h"
#include "platform/core/Input.h"
#include "platform/ui/Screen.h"

/// A replay file that cannot be read: damaged, cut short, of another format, or out of bounds.
/// The message says which and where.
class ReplayError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A screen a run is played on.
struct ReplayScreen {
  int width = 0;
  int height = 0;
  miro::ScreenOrientation orientation = miro::ScreenOrientation::Unknown;
  friend bool operator==(const ReplayScreen&, const ReplayScreen&) = default;
};

/// One run, as everything needed to play it again: the game and content it was played with,
/// where the random generator stood, the screen, the input of every frame in which there was
/// some, what the run came to, a hash of its state every 60 frames and the runner's path (for
/// ghosts). The file format is written down in docs/replays.md.
struct Replay {
  static constexpr uint32_t kFormatVersion = 1;
  static constexpr uint32_t kHashEvery = 60;      // frames between state hashes
  static constexpr uint32_t kTrackEvery = 6;      // frames between the runner's recorded places
  static constexpr float kTrackUnit = 1.0f / 64;  // world units of a recorded place's step
  // Bounds of what a reader takes (a day's play; far more than any run lasts).
  static constexpr size_t kMaxFileBytes = size_t{1} << 20;
  static constexpr size_t kMaxBodyBytes = size_t{8} << 20;
  static constexpr uint32_t kMaxFrames = 60u * 60 * 60 * 24;
  static constexpr uint64_t kMaxDraws = 10'000'000;
  static constexpr size_t kMaxNames = 1024;
  static constexpr size_t kMaxNameBytes = 256;
  static constexpr size_t kMaxKeysAFrame = 16;
  static constexpr size_t kMaxTextAFrame = 256;
  static constexpr int kMaxScreenSide = 16384;

  /// The input of one frame with some, and the buttons it pressed and clicked (by their
  /// object paths), so that a tap on a button names the button, not only the pixel.
  struct Frame {
    uint32_t frame = 0;  // of the run, from 1
    miro::InputFrame input;
    std::string pressed;               // the button a press went down on, or ""
    std::vector<std::string> clicked;  // the buttons clicked in the frame
    /// The screen from this frame on, when it changed (a window resized, a phone turned).
    std::optional<ReplayScreen> screen;
    friend bool operator==(const Frame&, const Frame&) = default;
  };
  /// Where the runner was, every kTrackEvery frames from frame 0 (the run's set-up), in steps
  /// of kTrackUnit, and its form from that frame on.
  struct Place {
    int32_t x = 0;
    int32_t y = 0;
    GameDefine::CharacterType form = GameDefine::CharacterType::MiroRun;
    friend bool operator==(const Place&, const Place&) = default;
  };

  std::string gameVersion;
  std::array<uint8_t, 32> contentHash{};
  uint64_t seed = 0;        // the random generator's seed
  uint64_t draws = 0;       // and how many numbers it had given when the run's scene began to load
  uint32_t dailyDate = 0;   // yyyymmdd (UTC) of a daily run, 0 for another run
  uint32_t frameRate = 60;  // frames of the run a second: each is 1/frameRate s
  int width = 1920;
  int height = 1080;
  miro::ScreenOrientation orientation = miro::ScreenOrientation::Unknown;
  miro::SafeAreaInsets safeArea;
  bool finished = false;  // ended at the game over; else stopped early, at its last frame
  bool firstRun = false;  // a first run: on the first run's areas, with the hints
  uint32_t frames = 0;
  ResultToTakeOverData result;   // what the run came to (at its last frame, if unfinished)
  std::vector<uint32_t> hashes;  // after frames 60, 120, ...: frames / 60 of them
  uint32_t finalHash = 0;        // after the last frame
  std::vector<Frame> inputs;     // in frame order
  std::vector<Place> track;      // frames / kTrackEvery + 1 of them

  friend bool operator==(const Replay&, const Replay&) = default;
};

/// The replay's bytes: compact (a 5-minute run is a few KiB) and checked (a damaged byte is
/// found when it is read).
std::string EncodeReplay(const Replay& replay);
/// Reads a replay; throws ReplayError for anything but a whole, well-formed one within the
/// bounds above.
Replay DecodeReplay(std::string_view bytes);

/// The six values of a result record, in their order, named as the event log names them.
std::array<int32_t, 6> ResultValues(const ResultToTakeOverData& r);
