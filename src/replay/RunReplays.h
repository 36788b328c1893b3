#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/Input.h"
#include "replay/Replay.h"

namespace miro {
class Runtime;
}

/// Makes every run in a runtime a replay, and plays replays back as runs. A run begins when an
/// in-game scene starts to load and ends at its game over (or, unfinished, when its scene is
/// left first or the program stops). Recording captures where the random generator stood, the
/// screen, each frame's input (once the UI has handled it, so that the buttons it pressed and
/// clicked are named), a state hash every 60 frames and the runner's place every 6. Playing
/// puts a replay's input in place of the player's, frame for frame, and checks every press,
/// click and state hash against the recorded ones.
///
/// One per runtime, made before its first scene loads; it takes the runtime's scene and input
/// observers and, while a replay plays, its input source.
class RunReplays final {
 public:
  struct Settings {
    std::filesystem::path assetRoot;
    /// Each run's replay is also written here (--record), unfinished ones too.
    std::optional<std::filesystem::path> recordFile;
    /// Keep the last and the best finished run in the data directory.
    bool keepRuns = true;
  };
  /// How a replay that was played turned out.
  struct Outcome {
    bool reproduced = false;           // every check held and the run ended as and when recorded
    uint32_t firstDifferentFrame = 0;  // 0: none
    std::string difference;            // what differed there ("" when nothing did)
    uint32_t frames = 0;               // frames played
    bool ended = false;                // the run came to its game over
    ResultToTakeOverData result;       // what the re-played run came to
  };

  RunReplays(miro::Runtime& runtime, Settings settings);
  ~RunReplays();
  RunReplays(const RunReplays&) = delete;
  RunReplays& operator=(const RunReplays&) = delete;

  /// The one of the current runtime, or nullptr.
  static RunReplays* Current();

  /// The next run to begin plays this replay (its generator set, its input played) instead of
  /// taking the player's input. A replay `watched` from the result screen goes back to the
  /// title at its end, or at once when the player taps or presses Escape.
  void PlayNext(Replay replay, bool watched = false);
  /// The next run to begin is the daily run of that day (yyyymmdd): every player's course of the
  /// day, from its seed; the runs given run beside it as ghosts.
  void DailyNext(uint32_t date, std::vector<Replay> ghosts = {});
  /// The last run to end was a replay played back, not a run of the player's.
  bool LastWasPlayedBack() const { return lastPlayedBack; }
  /// A replay is playing as the current run (or is queued for the next).
  bool Playing() const { return playing.has_value() || queued.has_value(); }
  /// The screen a playing replay needs, while it plays.
  std::optional<miro::Vec2> PlayingScreen() const;
  /// Whether the replay that played last has played to its end, and how it turned out.
  bool PlayDone() const { return done.has_value(); }
  const std::optional<Outcome>& LastOutcome() const { return done; }
  /// The last run recorded, finished or not (none before the first run ends).
  const std::optional<Replay>& LastRecorded() const { return lastRecorded; }

  /// The program is stopping: a run still being recorded is written as unfinished.
  void Stop();

  /// The game's version as replays name it.
  static const char* GameVersion();

 private:
  struct Run;
  class PlayedInput;

  void begin(const std::string& scene);
  void loaded(const std::string& scene);
  void input(miro::Input& input);
  void frameEnd();
  void finish(bool finished);
  void differ(uint32_t frame, std::string what);
  void endPlay(bool ended);
  const std::array<uint8_t, 32>& contentHash();

  miro::Runtime& runtime;
  Settings settings;
  std::unique_ptr<Run> run;  // the run being recorded or played
  std::optional<Replay> queued;
  bool queuedWatched = false;
  std::optional<Replay> playing;
  std::unique_ptr<PlayedInput> playedInput;
  std::optional<Outcome> done;
  std::optional<Replay> lastRecorded;
  std::optional<uint32_t> dailyQueued;
  std::vector<Replay> ghostsQueued;
  bool lastPlayedBack = false;
  std::optional<std::array<uint8_t, 32>> content;
};
