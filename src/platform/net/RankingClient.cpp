#include "platform/net/RankingClient.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace miro {

RankingClient::RankingClient(StoreFactory f) : factory(std::move(f)), worker([this] { work(); }) {}

RankingClient::~RankingClient() {
  {
    std::lock_guard lock(mutex);
    stopping = true;
    jobs.clear();
    // Quitting never waits on the network: a request in flight is cut off now.
    if (store) store->Cancel();
  }
  wake.notify_all();
  finished.notify_all();
  worker.join();
}

uint64_t RankingClient::enqueue(Job job) {
  uint64_t ticket = 0;
  {
    std::lock_guard lock(mutex);
    ticket = job.ticket = nextTicket++;
    jobs.push_back(std::move(job));
    ++pending;
  }
  wake.notify_one();
  return ticket;
}

uint64_t RankingClient::Load(int board, RankingPlayer player) {
  return enqueue({0, RankingResult::Kind::Load, board, std::move(player), 0, {}});
}

uint64_t RankingClient::Send(int board, RankingPlayer player, int64_t score, std::string replay) {
  return enqueue(
      {0, RankingResult::Kind::Send, board, std::move(player), score, std::move(replay)});
}

std::vector<RankingResult> RankingClient::Poll() {
  std::lock_guard lock(mutex);
  pending -= done.size();
  return std::exchange(done, {});
}

std::vector<RankingResult> RankingClient::WaitAll(const std::function<bool()>& giveUp) {
  std::unique_lock lock(mutex);
  auto all = [this] { return done.size() == pending || stopping; };
  while (!finished.wait_for(lock, std::chrono::milliseconds(20), all)) {
    if (giveUp && giveUp()) break;
  }
  pending -= done.size();
  return std::exchange(done, {});
}

size_t RankingClient::Pending() const {
  std::lock_guard lock(mutex);
  return pending;
}

void RankingClient::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [this] { return stopping || !jobs.empty(); });
      if (stopping) return;
      job = std::move(jobs.front());
      jobs.pop_front();
    }
    RankingResult result = run(job);
    {
      std::lock_guard lock(mutex);
      done.push_back(std::move(result));
    }
    finished.notify_all();
  }
}

RankingResult RankingClient::run(const Job& job) {
  RankingResult result;
  result.ticket = job.ticket;
  result.kind = job.kind;
  try {
    if (!store) {
      std::unique_ptr<RankingStore> made = factory();
      std::lock_guard lock(mutex);
      store = std::move(made);
    }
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
  if (store) result.notices = store->TakeNotices();
  return result;
}

}  // namespace miro
