/*
 * Parses rate rules and applies them with one token bucket per key. Buckets are not refilled by a
 * timer: Take credits the time passed since the bucket was last touched, then spends a token or
 * works out the wait. One mutex guards the whole map, and pruning runs under it.
 */
#include "RateLimiter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rank {

// Without a slash the whole text is the count and the period stays 60 seconds. Both numbers must
// be consumed to their last character, so "20/60s" is refused, as is an empty count.
std::optional<RateRule> RateRule::Parse(std::string_view text) {
  auto slash = text.find('/');
  std::string_view count = text.substr(0, slash);
  RateRule rule;
  auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), rule.burst);
  if (error != std::errc() || end != count.data() + count.size() || rule.burst < 0 ||
      rule.burst > 1'000'000) {
    return std::nullopt;
  }
  if (slash != std::string_view::npos) {
    std::string_view period = text.substr(slash + 1);
    int seconds = 0;
    auto [pend, perror] = std::from_chars(period.data(), period.data() + period.size(), seconds);
    if (perror != std::errc() || pend != period.data() + period.size() || seconds < 1 ||
        seconds > 86400) {
      return std::nullopt;
    }
    rule.periodSeconds = seconds;
  }
  return rule;
}

MemoryRateLimiter::MemoryRateLimiter(RateRule rule, std::size_t maxKeys)
    : rule_(rule), maxKeys_(maxKeys) {}

int MemoryRateLimiter::Take(const std::string& key) {
  if (!rule_.Enabled()) return 0;
  const double perSecond = rule_.burst / rule_.periodSeconds;
  auto now = Clock::now();
  std::lock_guard lock(mutex_);
  // Pruning comes before the bucket is looked up, so it cannot erase the one about to be used.
  if (buckets_.size() >= maxKeys_) PruneFull(now);
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{double(rule_.burst), now});
  Bucket& b = it->second;
  if (!fresh) {
    double elapsed = std::chrono::duration<double>(now - b.updated).count();
    b.tokens = std::min<double>(rule_.burst, b.tokens + elapsed * perSecond);
    b.updated = now;
  }
  if (b.tokens >= 1.0) {
    b.tokens -= 1.0;
    return 0;
  }
  // With 30 per 60 seconds and 0.25 tokens left, the missing 0.75 at 0.5 a second takes 1.5
  // seconds, rounded up to 2. A refusal spends nothing.
  return std::max(1, static_cast<int>(std::ceil((1.0 - b.tokens) / perSecond)));
}

// Drops the buckets that have filled up again: they hold nothing a fresh bucket would not.
// When every bucket is still busy half of them go, so memory stays bounded under a flood.
void MemoryRateLimiter::PruneFull(Clock::time_point now) {
  const double perSecond = rule_.burst / rule_.periodSeconds;
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    double elapsed = std::chrono::duration<double>(now - it->second.updated).count();
    if (it->second.tokens + elapsed * perSecond >= rule_.burst) {
      it = buckets_.erase(it);
    } else {
      ++it;
    }
  }
  // Cutting to half, not just below the limit, leaves room so that the next new key does not
  // trigger another full scan.
  if (buckets_.size() >= maxKeys_) {
    auto keep = buckets_.size() / 2;
    for (auto it = buckets_.begin(); it != buckets_.end() && buckets_.size() > keep;) {
      it = buckets_.erase(it);
    }
  }
}

}  // namespace rank
