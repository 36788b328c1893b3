/*
 * Carries out one ranking request and packs the outcome into a single result. Load and Send only
 * queue a job; run later submits the score if there is one, reads the board and looks for the
 * player's rank. Failures from the store become a status in the result, while RankingPending
 * passes through to the caller.
 */
#include "platform/net/RankingClient.h"

#include <utility>

namespace miro {

uint64_t RankingClient::Load(int board, RankingPlayer player) {
  // The ticket 0 is a placeholder that enqueue replaces.
  return enqueue({0, RankingResult::Kind::Load, board, std::move(player), 0, {}});
}

uint64_t RankingClient::Send(int board, RankingPlayer player, int64_t score, std::string replay) {
  return enqueue(
      {0, RankingResult::Kind::Send, board, std::move(player), score, std::move(replay)});
}

RankingResult RankingClient::run(const Job& job) {
  RankingResult result;
  result.ticket = job.ticket;
  result.kind = job.kind;
  try {
    // Inside the try, so a factory that throws a std::exception gives an error result and leaves
    // store null; the next request then calls the factory again.
    if (!store) keepStore(factory());
    if (job.kind == RankingResult::Kind::Send) {
      result.submitted = store->Submit(job.board, job.player, job.score, job.replay);
    }
    result.top = store->Top(job.board, kTopCount);
    result.around = store->Around(job.board, job.player, kAroundCount);
    for (const RankingEntry& e : result.around) {
      if (store->IsOwn(e, job.player)) result.ownRank = e.rank;
    }
    if (!result.ownRank) {
      for (const RankingEntry& e : result.top) {
        if (store->IsOwn(e, job.player)) result.ownRank = e.rank;
      }
    }
  } catch (const RankingFailure& failure) {
    result.status = failure.kind == RankingFailure::Kind::Offline ? RankingResult::Status::Offline
                                                                  : RankingResult::Status::Error;
    result.code = failure.code;
    result.message = failure.what();
    result.retryAfterSeconds = failure.retryAfterSeconds;
    // A send that went through before a later read failed keeps its reply: it was sent.
    result.top.clear();
    result.around.clear();
    result.ownRank.reset();
  } catch (const std::exception& e) {
    result.status = RankingResult::Status::Error;
    result.code = "internal";
    result.message = e.what();
  }
  // RankingPending matches neither catch and skips this step, so the store's kept answers survive
  // for the rerun.
  if (store) {
    result.notices = store->TakeNotices();
    store->ForgetAnswers();
  }
  return result;
}

}  // namespace miro
