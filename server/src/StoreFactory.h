#pragma once

#include <memory>

#include "Api.h"
#include "Settings.h"
#include "Store.h"

namespace rank {

// The store the settings ask for: Redis when an address is set, else the SQLite file.
std::unique_ptr<RankStore> OpenStore(const Settings& settings);

// Rate limiters to match: shared through Redis when the boards are there, so that every server
// process behind a load balancer counts the same requests.
RateLimiters MakeRateLimiters(const Settings& settings);

}  // namespace rank
