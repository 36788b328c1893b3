/*
 * Decides whether a submitted run can be ranked, doing the cheap checks before the costly re-play.
 * Content folders are hashed once by LoadContents, announced by ReadyJson, and then passed to each
 * Judge call, which picks the folder whose hash the replay names. Nothing is kept between calls,
 * so the caller holds the list.
 */
#include "Verdict.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/store/ContentHash.h"
#include "platform/store/Crypto.h"
#include "replay/RunReplays.h"

namespace verifier {
namespace {

using nlohmann::json;

// Loaded folders and replays both go through this, so their hashes can be compared as strings.
std::string HashHex(const std::array<uint8_t, 32>& hash) {
  return miro::HexOf(miro::Bytes(hash.begin(), hash.end()));
}

// Indent -1 keeps the output on one line, which callers that answer line by line rely on. Invalid
// UTF-8, possible in text taken from a replay, is replaced instead of making dump throw.
std::string Line(const json& j) {
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::vector<GameContent> LoadContents(const std::vector<std::filesystem::path>& folders) {
  std::vector<GameContent> contents;
  for (const auto& folder : folders) {
    if (!std::filesystem::exists(folder / "settings" / "project.json"))
      throw std::runtime_error(folder.string() +
                               ": not a game's content folder (no "
                               "settings/project.json)");
    contents.push_back({folder, HashHex(miro::ContentHash(folder))});
  }
  return contents;
}

std::string ReadyJson(const std::vector<GameContent>& contents) {
  json versions = json::array();
  for (const GameContent& c : contents) versions.push_back(c.hash);
  return Line(
      {{"ready", true}, {"gameVersion", RunReplays::GameVersion()}, {"versions", versions}});
}

// Fields gather in `out` as they become known, so a refusal carries whatever was learned before
// it: undecodable bytes give no claimedScore, and a run that is too long gives claimedScore but no
// score.
std::string Judge(std::string_view bytes, const std::vector<GameContent>& contents,
                  const VerifyBudget& budget) {
  const auto began = std::chrono::steady_clock::now();
  json out;
  auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  };
  auto refuse = [&](const char* verdict, const std::string& detail) {
    out["verdict"] = verdict;
    out["detail"] = detail;
    out["seconds"] = seconds();
    return Line(out);
  };
  Replay claimed;
  try {
    claimed = DecodeReplay(bytes);
  } catch (const ReplayError& e) {
    return refuse("bad_replay", e.what());
  }
  out["claimedScore"] = claimed.result.finishScore;
  out["dailyDate"] = claimed.dailyDate;
  out["frames"] = claimed.frames;
  const std::string hash = HashHex(claimed.contentHash);
  const GameContent* content = nullptr;
  // If two folders have the same hash, the last one is used.
  for (const GameContent& c : contents) {
    if (c.hash == hash) content = &c;
  }
  if (!content)
    return refuse("unknown_version", "a run of game " + claimed.gameVersion + " (content " + hash +
                                         "), which this server does not verify");
  if (!claimed.finished) return refuse("unfinished", "the run was stopped before its game over");
  // The limit itself passes: with maxFrames 216000, a run of 216000 frames is re-played and one of
  // 216001 is refused.
  if (claimed.frames > budget.maxFrames)
    return refuse("too_long", "the run lasts " + std::to_string(claimed.frames) +
                                  " frames, more than the " + std::to_string(budget.maxFrames) +
                                  " verified");
  const VerifyReport report = VerifyReplay(bytes, content->folder, budget);
  out["score"] = report.outcome.result.finishScore;
  // Frame 0 in the report becomes null in the JSON.
  out["firstDifferentFrame"] = nullptr;
  if (report.outcome.firstDifferentFrame != 0)
    out["firstDifferentFrame"] = report.outcome.firstDifferentFrame;
  out["difference"] = report.outcome.difference;
  if (!report.error.empty()) {
    // A timeout is told from other errors only by how the message starts, so rewording it in the
    // verifying code would turn timeouts into "bad_replay".
    const bool budgetSpent = report.error.starts_with("over the time budget");
    return refuse(budgetSpent ? "timeout" : "bad_replay", report.error);
  }
  if (!report.Holds()) return refuse("not_reproduced", report.outcome.difference);
  out["verdict"] = "verified";
  out["seconds"] = seconds();
  return Line(out);
}

}  // namespace verifier
