#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/RankingStore.h"

namespace miro {

/// What a finished request brings back to the frame.
struct RankingResult {
  enum class Kind { Load, Send };
  enum class Status { Ok, Offline, Error };

  uint64_t ticket = 0;
  Kind kind = Kind::Load;
  Status status = Status::Ok;
  std::string code;     // the failure's stable code when not Ok
  std::string message;  // English, for the log; never holds the secret
  int retryAfterSeconds = 0;

  std::vector<RankingEntry> top;     // the best entries, best first
  std::vector<RankingEntry> around;  // the player's entry and its neighbours, when it has one
  std::optional<int> ownRank;        // the player's rank, when the board has their entry
  /// For a send that went through, also when the board could not be read after it.
  std::optional<RankingSubmitReply> submitted;
  std::vector<std::string> notices;  // warnings about the board itself, for the log
};

/// Runs ranking board requests so that a request in flight never holds up a frame: Load and
/// Send return a ticket at once, and the frame collects what has finished with Poll. Requests
/// run one at a time, in order. On the desktop they run on a thread of their own, where the
/// store is made when the first request runs. In a browser, which has no threads to spare, they
/// run in Poll on the frame's thread: a store that must wait for the network says so
/// (RankingPending) and the request is run again at a later Poll, once its answers are in.
class RankingClient final {
 public:
  using StoreFactory = std::function<std::unique_ptr<RankingStore>()>;
  /// How many entries Load brings: the top of the board, and the window around the player.
  static constexpr int kTopCount = kRankingTopMax;
  static constexpr int kAroundCount = 3;

  explicit RankingClient(StoreFactory factory);
  /// Cuts the request in flight off (RankingStore::Cancel) and drops the rest: never waits on
  /// the network.
  ~RankingClient();
  RankingClient(const RankingClient&) = delete;
  RankingClient& operator=(const RankingClient&) = delete;

  /// The top of the board and the player's place on it.
  uint64_t Load(int board, RankingPlayer player);
  /// Submits the score (with the replay of its run, or none), then loads the board as Load does.
  uint64_t Send(int board, RankingPlayer player, int64_t score, std::string replay = {});

  /// The results finished since the last call, in the order they were asked for. Never blocks.
  std::vector<RankingResult> Poll();
  /// Like Poll, but first waits until every request asked for has finished, or until giveUp
  /// says to stop waiting (asked every few milliseconds). For headless runs, whose frames
  /// follow no clock: the answers then come in the same frame every time. (A page cannot wait:
  /// there it is Poll.)
  std::vector<RankingResult> WaitAll(const std::function<bool()>& giveUp = nullptr);
  /// Requests asked for and not yet collected by Poll.
  size_t Pending() const;

 private:
  struct Job {
    uint64_t ticket;
    RankingResult::Kind kind;
    int board;
    RankingPlayer player;
    int64_t score;
    std::string replay;
  };
  /// Where the requests run: the platform's (RankingClientDesktop.cpp, RankingClientWeb.cpp).
  struct Worker;
  /// Runs one request on the store (made first if need be). Throws RankingPending when the
  /// store is still waiting for an answer; everything else ends up in the result.
  RankingResult run(const Job& job);
  uint64_t enqueue(Job job);
  /// Keeps the store made for the first request (under the lock that Cancel is called under,
  /// where another thread may cancel it).
  void keepStore(std::unique_ptr<RankingStore> made);

  StoreFactory factory;
  std::unique_ptr<RankingStore> store;  // used where the requests run; set by keepStore
  std::unique_ptr<Worker> worker;       // last: started once everything above is in place
};

}  // namespace miro
