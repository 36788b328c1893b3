#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace miro {

/// One line of a ranking board. Ranks start at 1; equal scores rank by who reached them first.
struct RankingEntry {
  int rank = 0;
  std::string playerId;  // empty on the local board, where names are the players
  std::string name;
  int64_t score = 0;
};

/// Who the player is: the random id and secret that the online board knows them by, and the
/// name they send under (the local board knows them by name). The secret never goes to the log.
struct RankingPlayer {
  std::string playerId;
  std::string secret;
  std::string name;
};

/// What a board said to a submit.
struct RankingSubmitReply {
  int64_t best = 0;  // the player's best on the board after this submit
  int rank = 0;      // the rank of that best
  bool improved = false;
};

/// Scores a board accepts.
inline constexpr int64_t kRankingScoreMax = 100000000;
inline constexpr int kRankingBoardMax = 99;
inline constexpr int kRankingTopMax = 100;

/// How a request to a board failed: no answer (offline), or an answer that refuses it or cannot
/// be used. The code is the board's stable error code ("rate_limited", "bad_name", "damaged",
/// ...); the message is English for the log and never holds the secret.
class RankingFailure final : public std::runtime_error {
 public:
  enum class Kind { Offline, Error };
  RankingFailure(Kind kind, std::string code, const std::string& message)
      : std::runtime_error(message), kind(kind), code(std::move(code)) {}
  Kind kind;
  std::string code;
  int retryAfterSeconds = 0;  // from a rate limit, 0 otherwise
};

/// Thrown by a store whose answer is still on its way, in a browser, where nothing may wait for
/// the network: the ranking client runs the whole request again at a later frame, and the store
/// answers what it was already answered from what it kept (until ForgetAnswers).
struct RankingPending {};

/// A ranking board's back end. Calls block: on the desktop the ranking client runs them on its
/// own thread, never on the frame's. Each throws RankingFailure when the board cannot answer.
class RankingStore {
 public:
  virtual ~RankingStore() = default;
  /// The best entries of a board, best first, at most limit (1..100) of them.
  virtual std::vector<RankingEntry> Top(int board, int limit) = 0;
  /// The player's own entry and up to count entries above and below it, best first; empty when
  /// the player has no entry on the board.
  virtual std::vector<RankingEntry> Around(int board, const RankingPlayer& player, int count) = 0;
  /// Sends a score under the player's name, with the replay of the run that made it (empty:
  /// none; a board that re-plays runs before it ranks them needs it); the board keeps the best.
  virtual RankingSubmitReply Submit(int board, const RankingPlayer& player, int64_t score,
                                    const std::string& replay) = 0;
  RankingSubmitReply Submit(int board, const RankingPlayer& player, int64_t score) {
    return Submit(board, player, score, {});
  }
  /// Whether an entry is the player's own (by id online, by name on the local board).
  virtual bool IsOwn(const RankingEntry& entry, const RankingPlayer& player) const = 0;
  /// Warnings about the store itself (a damaged file set aside), taken once each.
  virtual std::vector<std::string> TakeNotices() { return {}; }
  /// From another thread: ends a request in flight at once (it fails as offline), and every
  /// later one. For quitting, which never waits on the network.
  virtual void Cancel() {}
  /// Called when one of the client's requests has ended: a store that kept the answers of its
  /// calls for when the request runs again (RankingPending) lets them go.
  virtual void ForgetAnswers() {}
};

}  // namespace miro
