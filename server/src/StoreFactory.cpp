#include "StoreFactory.h"

#include "SqliteStore.h"

namespace rank {

std::unique_ptr<RankStore> OpenStore(const Settings &settings) {
  return std::make_unique<SqliteStore>(settings.db, settings.fullSync, settings.threads);
}

RateLimiters MakeRateLimiters(const Settings &settings) {
  RateLimiters limiters;
  limiters.submitsPerPlayer = std::make_unique<MemoryRateLimiter>(settings.playerRate);
  limiters.submitsPerAddress = std::make_unique<MemoryRateLimiter>(settings.addressRate);
  limiters.readsPerAddress = std::make_unique<MemoryRateLimiter>(settings.readRate);
  return limiters;
}

}  // namespace rank
