#include <deque>
#include <utility>

#include "platform/net/RankingClient.h"

namespace miro {

/// A page has no thread to spare: the requests run in Poll, on the frame's thread, and one that
/// waits for the network is run again at each Poll until its answers are in.
struct RankingClient::Worker {
  std::deque<Job> jobs;
  uint64_t nextTicket = 1;
};

RankingClient::RankingClient(StoreFactory f)
    : factory(std::move(f)), worker(std::make_unique<Worker>()) {}

RankingClient::~RankingClient() = default;

uint64_t RankingClient::enqueue(Job job) {
  const uint64_t ticket = job.ticket = worker->nextTicket++;
  worker->jobs.push_back(std::move(job));
  return ticket;
}

std::vector<RankingResult> RankingClient::Poll() {
  std::vector<RankingResult> done;
  while (!worker->jobs.empty()) {
    try {
      done.push_back(run(worker->jobs.front()));
    } catch (const RankingPending&) {
      break;  // its answer is on its way; the requests after it wait their turn
    }
    worker->jobs.pop_front();
  }
  return done;
}

std::vector<RankingResult> RankingClient::WaitAll(const std::function<bool()>&) {
  return Poll();
}

void RankingClient::keepStore(std::unique_ptr<RankingStore> made) {
  store = std::move(made);
}

size_t RankingClient::Pending() const {
  return worker->jobs.size();
}

}  // namespace miro
