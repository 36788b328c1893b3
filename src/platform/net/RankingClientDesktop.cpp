/*
 * Runs queued requests on one background thread. enqueue adds a job and wakes the thread, which
 * runs it and moves the result to done, where Poll or WaitAll picks it up. One mutex guards the
 * queue, the results, the counters and the stop flag, and is also held while store is set or
 * cancelled.
 */
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/net/RankingClient.h"

namespace miro {

/// The requests run on a thread of their own, one at a time.
struct RankingClient::Worker {
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finished;
  std::deque<Job> jobs;
  std::vector<RankingResult> done;
  uint64_t nextTicket = 1;
  // Counts requests that are queued, running, or finished but not collected; it drops only when
  // results are handed over.
  size_t pending = 0;
  bool stopping = false;
  std::thread thread;  // last: started once everything above is in place
};

RankingClient::RankingClient(StoreFactory f)
    : factory(std::move(f)), worker(std::make_unique<Worker>()) {
  worker->thread = std::thread([this] {
    Worker& w = *worker;
    for (;;) {
      Job job;
      {
        std::unique_lock lock(w.mutex);
        w.wake.wait(lock, [&] { return w.stopping || !w.jobs.empty(); });
        // Checked before a job is taken, so stopping wins over a queue that still has work.
        if (w.stopping) return;
        job = std::move(w.jobs.front());
        w.jobs.pop_front();
      }
      // Runs without the lock, so the frame can enqueue and poll meanwhile.
      RankingResult result = run(job);
      {
        std::lock_guard lock(w.mutex);
        w.done.push_back(std::move(result));
      }
      w.finished.notify_all();
    }
  });
}

RankingClient::~RankingClient() {
  {
    std::lock_guard lock(worker->mutex);
    worker->stopping = true;
    worker->jobs.clear();
    // Quitting never waits on the network: a request in flight is cut off now.
    if (store) store->Cancel();
  }
  worker->wake.notify_all();
  worker->finished.notify_all();
  worker->thread.join();
}

uint64_t RankingClient::enqueue(Job job) {
  uint64_t ticket = 0;
  {
    std::lock_guard lock(worker->mutex);
    ticket = job.ticket = worker->nextTicket++;
    worker->jobs.push_back(std::move(job));
    ++worker->pending;
  }
  worker->wake.notify_one();
  return ticket;
}

std::vector<RankingResult> RankingClient::Poll() {
  std::lock_guard lock(worker->mutex);
  worker->pending -= worker->done.size();
  return std::exchange(worker->done, {});
}

std::vector<RankingResult> RankingClient::WaitAll(const std::function<bool()>& giveUp) {
  Worker& w = *worker;
  std::unique_lock lock(w.mutex);
  // With three requests asked for and one collected, pending is 2, so the wait ends once done
  // holds 2.
  auto all = [&] { return w.done.size() == w.pending || w.stopping; };
  while (!w.finished.wait_for(lock, std::chrono::milliseconds(20), all)) {
    // giveUp is called with the mutex held, so it must not call back into this client. Unfinished
    // requests stay pending for a later call.
    if (giveUp && giveUp()) break;
  }
  w.pending -= w.done.size();
  return std::exchange(w.done, {});
}

void RankingClient::keepStore(std::unique_ptr<RankingStore> made) {
  std::lock_guard lock(worker->mutex);
  store = std::move(made);
}

size_t RankingClient::Pending() const {
  std::lock_guard lock(worker->mutex);
  return worker->pending;
}

}  // namespace miro
