/*
 * Checks a replay by playing it again in a runtime of its own and reports how that went, also as
 * JSON. The bytes are decoded and the claims that need no playing are checked first; then the
 * scene is loaded with the replay queued, and frames run until the replay is done, a limit is
 * reached or the game data fails. Exceptions from that stage end up as the report's error text.
 */
#include "replay/Verify.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "frame/GameDefine.h"
#include "platform/core/Log.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/ContentHash.h"
#include "replay/DailyRun.h"

namespace {

nlohmann::json ResultJson(const ResultToTakeOverData& r) {
  return {{"finishStageNum", r.finishStageNum},
          {"finishScore", r.finishScore},
          {"craftNum", r.craftNum},
          {"enemyKillNum", r.enemyKillNum},
          {"getTyoBlockNum", r.getTyoBlockNum},
          {"getScoreNum", r.getScoreNum}};
}

}  // namespace

std::string VerifyReport::Json() const {
  nlohmann::json j;
  j["reproduced"] = Holds();
  j["firstDifferentFrame"] = nullptr;
  if (outcome.firstDifferentFrame != 0) j["firstDifferentFrame"] = outcome.firstDifferentFrame;
  j["difference"] = outcome.difference;
  // Differing content takes the place of whatever the playing found, but only for a replay that
  // decoded and was checked without an error.
  if (!contentMatches && claimed && error.empty()) j["difference"] = "the content";
  j["frames"] = outcome.frames;
  j["score"] = outcome.result.finishScore;
  j["result"] = ResultJson(outcome.result);
  j["contentMatches"] = contentMatches;
  if (claimed) {
    j["finished"] = claimed->finished;
    j["claimedScore"] = claimed->result.finishScore;
    j["claimed"] = ResultJson(claimed->result);
    j["dailyDate"] = claimed->dailyDate;
  }
  j["seconds"] = seconds;
  // Played time over time taken: 3600 frames at 60 a second are 60 s, so a check of 2 s gives 30.
  // Zero seconds give 0 instead of a division by zero.
  const double played = claimed ? outcome.frames / static_cast<double>(claimed->frameRate) : 0;
  j["timesRealTime"] = seconds > 0 ? played / seconds : 0;
  j["error"] = error.empty() ? nlohmann::json(nullptr) : nlohmann::json(error);
  // Bytes that are not valid UTF-8 are replaced; the library's default handler would throw on
  // them.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

VerifyReport VerifyReplay(std::string_view bytes, const std::filesystem::path& assetRoot,
                          VerifyBudget budget) {
  VerifyReport report;
  const auto began = std::chrono::steady_clock::now();
  try {
    report.claimed = DecodeReplay(bytes);
  } catch (const ReplayError& e) {
    report.error = e.what();
    return report;
  }
  const Replay& claimed = *report.claimed;
  // A daily run must have the seed of its date and no draws before it, as a recorded one has.
  if (claimed.dailyDate != 0 &&
      (claimed.seed != DailyRun::Seed(claimed.dailyDate) || claimed.draws != 0)) {
    report.error = "a daily run of " + std::to_string(claimed.dailyDate) +
                   " that does not start from that day's course";
    return report;
  }
  if (claimed.frames > budget.maxFrames) {
    report.error = "the run claims " + std::to_string(claimed.frames) + " frames, over " +
                   std::to_string(budget.maxFrames);
    return report;
  }
  try {
    // A mismatch is only noted: the replay is still played.
    report.contentMatches = miro::ContentHash(assetRoot) == claimed.contentHash;
    miro::RuntimeConfig config;
    config.assetRoot = assetRoot;
    config.seed = claimed.seed;
    miro::Runtime rt(config);
    rt.SetScreenSize({static_cast<float>(claimed.width), static_cast<float>(claimed.height)});
    rt.SetSafeArea(claimed.safeArea);
    // Made before the scene loads, because its constructor sets the observer that begins the run.
    // With no record file and keepRuns off, it writes no replay files.
    RunReplays replays(rt, {.assetRoot = assetRoot, .recordFile = {}, .keepRuns = false});
    replays.PlayNext(claimed);
    rt.LoadScene(std::string(GameDefine::InGameSceneName));
    // The step comes from the replay's own frame rate, not the clock, so frames run as fast as the
    // machine allows.
    const double frame = 1.0 / claimed.frameRate;
    // A run plays its frames and at most a second more (a game over that does not come).
    for (uint64_t n = 0; !replays.PlayDone() && n <= uint64_t{claimed.frames} + claimed.frameRate;
         ++n) {
      rt.RunFrame(frame);
      if (rt.ContentFailure()) {
        report.error = "bad game data: " + *rt.ContentFailure();
        break;
      }
      // The clock is read after every 600th frame, so a run can pass the budget by up to that many
      // frames. A budget of 0 sets no limit.
      if (budget.maxSeconds > 0 && n % 600 == 599 &&
          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() >
              budget.maxSeconds) {
        report.error = "over the time budget of " + std::to_string(budget.maxSeconds) +
                       " s, at frame " + std::to_string(n + 1);
        break;
      }
    }
    // A run broken off before its replay ended has no outcome, and the report keeps its initial
    // one.
    if (replays.LastOutcome()) report.outcome = *replays.LastOutcome();
  } catch (const std::exception& e) {
    report.error = e.what();
  }
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return report;
}
