#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "replay/Replay.h"
#include "replay/RunReplays.h"

/// What re-playing a replay found.
struct VerifyReport {
  std::string error;              // the replay could not be read or played ("" when it was played)
  std::optional<Replay> claimed;  // the replay as read
  bool contentMatches = false;    // recorded with the content it was played against
  RunReplays::Outcome outcome;    // how the re-play went
  double seconds = 0;             // the time the re-play took
  /// Reproduced, with the content it claims, and the result matches the claimed one.
  bool Holds() const { return error.empty() && contentMatches && outcome.reproduced; }
  /// One line of JSON: "reproduced", "firstDifferentFrame" (null when none), "difference",
  /// "finished", "frames", "score", "claimedScore", "result", "claimed", "contentMatches",
  /// "seconds", "timesRealTime", "error".
  std::string Json() const;
};

/// What one re-play may take: a replay claiming more frames is refused unplayed, one that is
/// still playing after the seconds (0: no limit) is stopped and refused.
struct VerifyBudget {
  uint32_t maxFrames = Replay::kMaxFrames;
  double maxSeconds = 0;
};

/// Re-plays a replay headless, as fast as the CPU allows, against the content in assetRoot.
/// The game's components must be registered. A daily run must start from its day's course.
VerifyReport VerifyReplay(std::string_view bytes, const std::filesystem::path& assetRoot,
                          VerifyBudget budget = {});
