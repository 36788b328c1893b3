#pragma once

#include <memory>
#include <string>

#include "RateLimiter.h"
#include "RedisClient.h"
#include "Store.h"

namespace rank {

// The boards in Redis, so that several server processes share them. Per board a sorted set of
// best scores, a hash from player to that set's member and one of names, and a name index;
// the secrets' hashes in one hash. Every operation is one Lua script, so it is atomic.
//
// A member is 16 digits of (2^53 - 1 - seq) followed by the player id. Equal scores are ordered
// by member, highest first, which puts the earliest seq first: the tie rule.
class RedisStore final : public RankStore {
 public:
  RedisStore(std::shared_ptr<RedisClient> client, std::string prefix);

  std::string_view Kind() const override { return "redis"; }
  bool Healthy() override;
  bool CanWrite(bool ample) override;
  SecretCheck CheckSecret(const std::string& playerId, const std::string& secretHash) override;
  SubmitOutcome Submit(const Submission& submission) override;
  TopPage Top(int board, int limit, const std::optional<Cursor>& after) override;
  std::optional<std::vector<Entry>> Around(int board, const std::string& playerId,
                                           int count) override;
  std::optional<Entry> Player(int board, const std::string& playerId) override;
  std::vector<Entry> Search(int board, const std::string& prefix, int limit) override;
  std::optional<std::string> Replay(int board, const std::string& playerId) override;
  bool Hide(int board, const std::string& playerId) override;
  void Ban(const std::string& playerId) override;
  bool IsBanned(const std::string& playerId) override;

 private:
  std::string Key(int board, const char* what) const;

  std::shared_ptr<RedisClient> client_;
  std::string prefix_;
};

// Token buckets kept in Redis, shared by every server process on it.
class RedisRateLimiter final : public RateLimiter {
 public:
  RedisRateLimiter(std::shared_ptr<RedisClient> client, std::string prefix, RateRule rule);
  int Take(const std::string& key) override;
  // Off, it asks Redis nothing.
  bool AnswersAtOnce() const override { return !rule_.Enabled(); }

 private:
  std::shared_ptr<RedisClient> client_;
  std::string prefix_;
  RateRule rule_;
};

}  // namespace rank
