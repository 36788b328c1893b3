#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace rank {

class RedisClient;

// What re-playing a submitted run found (miro-verifier's line, read).
struct Verdict {
  // "verified", or why not: "bad_replay", "unknown_version", "unfinished", "too_long",
  // "timeout", "not_reproduced"; "busy" when the queue was full, "unavailable" when no
  // verifier answered.
  std::string kind;
  std::int64_t score = 0;         // what the re-played run came to
  std::int64_t claimedScore = 0;  // what the replay says
  std::uint32_t dailyDate = 0;    // yyyymmdd of a daily run, 0 otherwise
  std::optional<std::int64_t> firstDifferentFrame;
  std::string detail;

  static Verdict Parse(const std::string& line);
};

// Re-plays submitted runs with the game's simulation before they are ranked: miro-verifier
// processes do the work. Safe to call from many threads; each call waits for its verdict.
class Verifier {
 public:
  virtual ~Verifier() = default;
  virtual Verdict Verify(const std::string& replay) = 0;
};

struct VerifierSettings {
  std::filesystem::path program;               // miro-verifier
  std::vector<std::filesystem::path> content;  // the game versions verified, as content folders
  int workers = 2;                             // verifier processes this server runs
  int queue = 32;                    // runs waiting for a verifier at most; more are refused (busy)
  std::uint32_t maxFrames = 216000;  // longest run verified (an hour)
  int maxSeconds = 20;               // time one re-play may take
  std::chrono::milliseconds wait{30000};  // how long a submit waits for its verdict
  int claimAfterMs = 15000;  // Redis: a job left this long by a verifier is taken by another
};

// Verifier processes of this server, each fed over a pipe, one run at a time. A verifier that
// takes longer than its budget is killed and another started in its place.
class LocalVerifiers final : public Verifier {
 public:
  explicit LocalVerifiers(VerifierSettings settings);
  ~LocalVerifiers() override;
  Verdict Verify(const std::string& replay) override;
  // The content hashes the verifiers play runs of (from their first line).
  const std::vector<std::string>& Versions() const { return versions_; }

 private:
  struct Worker;
  std::unique_ptr<Worker> Start();
  Verdict Run(Worker& worker, const std::string& replay);

  VerifierSettings settings_;
  std::vector<std::string> versions_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Worker>> idle_;
  int waiting_ = 0;
};

// Jobs through a Redis stream with a consumer group ("verifiers"), which verifier processes on
// any machine take (miro-verifier --redis); each verdict comes back on a list of the job's own.
// A verifier that dies with a job leaves it pending: another takes it over after
// claimAfterMs. This server may run verifiers of its own too (`workers`).
class RedisVerifiers final : public Verifier {
 public:
  RedisVerifiers(VerifierSettings settings, std::string address, std::string password,
                 std::string prefix, int connections);
  ~RedisVerifiers() override;
  Verdict Verify(const std::string& replay) override;

 private:
  VerifierSettings settings_;
  std::string prefix_;
  std::unique_ptr<RedisClient> client_;
  std::vector<int> children_;  // this server's own verifiers (process ids)
};

}  // namespace rank
