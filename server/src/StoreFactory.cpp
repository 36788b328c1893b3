/*
 * Picks the backend by one test, whether settings.redis is empty, and both functions make it
 * alike, so that a server with its boards in Redis also counts its rate limits there. In Redis
 * mode the store and the limiters share one client, made by whichever function runs first.
 */
#include "StoreFactory.h"

#include <mutex>

#include "RedisStore.h"
#include "SqliteStore.h"

namespace rank {
namespace {

constexpr const char* kRedisPrefix = "miro:rank:";

// One pool of Redis connections for the store and the limiters.
std::shared_ptr<RedisClient> SharedRedis(const Settings& settings) {
  // Static, so the client made on the first call serves the later ones, whatever settings these
  // pass; the lock keeps two first callers from making one each.
  static std::mutex mutex;
  static std::shared_ptr<RedisClient> client;
  std::lock_guard lock(mutex);
  if (!client) {
    client = std::make_shared<RedisClient>(settings.redis, settings.redisPassword, settings.threads,
                                           std::chrono::milliseconds(2000));
  }
  return client;
}

}  // namespace

std::unique_ptr<RankStore> OpenStore(const Settings& settings) {
  if (!settings.redis.empty()) {
    return std::make_unique<RedisStore>(SharedRedis(settings), kRedisPrefix);
  }
  return std::make_unique<SqliteStore>(settings.db, settings.fullSync, settings.threads);
}

RateLimiters MakeRateLimiters(const Settings& settings) {
  RateLimiters limiters;
  if (!settings.redis.empty()) {
    auto client = SharedRedis(settings);
    // Each limiter counts under its own prefix, such as miro:rank:limit:player:, so that counts of
    // players and addresses do not mix.
    std::string prefix = std::string(kRedisPrefix) + "limit:";
    limiters.submitsPerPlayer =
        std::make_unique<RedisRateLimiter>(client, prefix + "player:", settings.playerRate);
    limiters.submitsPerAddress =
        std::make_unique<RedisRateLimiter>(client, prefix + "address:", settings.addressRate);
    limiters.readsPerAddress =
        std::make_unique<RedisRateLimiter>(client, prefix + "read:", settings.readRate);
    return limiters;
  }
  limiters.submitsPerPlayer = std::make_unique<MemoryRateLimiter>(settings.playerRate);
  limiters.submitsPerAddress = std::make_unique<MemoryRateLimiter>(settings.addressRate);
  limiters.readsPerAddress = std::make_unique<MemoryRateLimiter>(settings.readRate);
  return limiters;
}

}  // namespace rank
