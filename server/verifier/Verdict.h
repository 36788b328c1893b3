#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "replay/Verify.h"

namespace verifier {

/// A game version this verifier plays runs of: a content folder and its hash.
struct GameContent {
  std::filesystem::path folder;
  std::string hash;  // lowercase hex of the content hash
};

/// Reads each folder's content hash. Throws std::runtime_error naming a folder it cannot read.
std::vector<GameContent> LoadContents(const std::vector<std::filesystem::path>& folders);

/// The ready line a verifier gives first: {"ready":true,"gameVersion":..,"versions":[hash..]}.
std::string ReadyJson(const std::vector<GameContent>& contents);

/// Re-plays one submitted replay and says, in one line of JSON, whether it may be ranked:
/// "verdict" is "verified", or why not: "bad_replay", "unknown_version", "unfinished",
/// "too_long", "timeout", "not_reproduced"; with "score" (what the re-played run came to),
/// "claimedScore", "dailyDate", "frames", "firstDifferentFrame", "difference", "detail" and
/// "seconds". Only a run that came to its game over is rankable.
std::string Judge(std::string_view replay, const std::vector<GameContent>& contents,
                  const VerifyBudget& budget);

}  // namespace verifier
