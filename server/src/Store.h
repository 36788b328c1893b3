#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rank {

// One player's best on a board. `seq` orders equal scores: the lower reached the score first.
struct Entry {
  std::int64_t rank = 0;
  std::string playerId;
  std::string name;
  std::int64_t score = 0;
  std::int64_t seq = 0;
};

struct Submission {
  int board = 0;
  std::string playerId;
  std::string secretHash;  // SHA-256 of the player's secret, lowercase hex
  std::string name;        // already normalised
  std::int64_t score = 0;
  std::string replay;  // the run, as verified; kept with the entry when it becomes the best
};

struct SubmitOutcome {
  bool wrongSecret = false;
  std::int64_t best = 0;
  std::int64_t rank = 0;
  bool improved = false;
};

// Where a page of the board ended: the last entry's score and seq.
struct Cursor {
  std::int64_t score = 0;
  std::int64_t seq = 0;
};

struct TopPage {
  std::vector<Entry> entries;
  bool more = false;  // entries follow the last one
};

enum class SecretCheck { Unknown, Match, Mismatch };

// The store cannot be reached or cannot take the write (a full disk, Redis down or out of
// memory); the request may be retried. Answered 503, and the server reports itself not ready.
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The boards: one best record per player and board, ranked by score, then by who reached it
// first. Every operation is atomic; implementations are safe to call from many threads.
class RankStore {
 public:
  virtual ~RankStore() = default;

  virtual std::string_view Kind() const = 0;
  // Whether the store answers a read.
  virtual bool Healthy() = 0;
  // Whether the store takes a write now (one that changes nothing a client sees): a small one,
  // or with `ample` one the size of several submits, so that a store that was full is
  // reported able only once a submit fits again.
  virtual bool CanWrite(bool ample) = 0;

  virtual SecretCheck CheckSecret(const std::string& playerId, const std::string& secretHash) = 0;

  // Registers an unknown player with the secret's hash, refuses a known one with another hash
  // (writing nothing), keeps the higher score and the latest name.
  virtual SubmitOutcome Submit(const Submission& submission) = 0;

  // Submit's outcome, or the exception it would throw.
  using SubmitDone = std::function<void(SubmitOutcome outcome, std::exception_ptr error)>;
  // Submit, told to `done` exactly once, maybe after this returns and on another thread: a
  // store that commits submits in groups holds no caller's thread while one waits for its group.
  virtual void SubmitThen(Submission submission, SubmitDone done) {
    SubmitOutcome outcome;
    std::exception_ptr error;
    try {
      outcome = Submit(submission);
    } catch (...) {
      error = std::current_exception();
    }
    done(outcome, error);
  }

  // `limit` entries from the best, or from just after `after`.
  virtual TopPage Top(int board, int limit, const std::optional<Cursor>& after) = 0;

  // The player's entry with up to `count` entries above and below it; nullopt for an unknown
  // player.
  virtual std::optional<std::vector<Entry>> Around(int board, const std::string& playerId,
                                                   int count) = 0;

  virtual std::optional<Entry> Player(int board, const std::string& playerId) = 0;

  // Up to `limit` entries whose name starts with `prefix`, best first.
  virtual std::vector<Entry> Search(int board, const std::string& prefix, int limit) = 0;

  // The replay kept with the player's entry; nullopt when there is none.
  virtual std::optional<std::string> Replay(int board, const std::string& playerId) = 0;

  // Operators. Hide takes the player's entry off the board (kept aside, not deleted); false
  // when there was none. A banned player's submits are refused.
  virtual bool Hide(int board, const std::string& playerId) = 0;
  virtual void Ban(const std::string& playerId) = 0;
  virtual bool IsBanned(const std::string& playerId) = 0;
};

}  // namespace rank
