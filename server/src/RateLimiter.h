#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rank {

// "N/S": up to N requests at once, and N more each S seconds, as a token bucket. N = 0 is off.
struct RateRule {
  int burst = 0;
  double periodSeconds = 60;

  bool Enabled() const { return burst > 0; }
  static std::optional<RateRule> Parse(std::string_view text);
};

// Decides whether a request under some key (an address, a player) may go ahead.
class RateLimiter {
 public:
  virtual ~RateLimiter() = default;
  // 0 when the request may go ahead (and it is counted); otherwise the whole seconds to wait.
  virtual int Take(const std::string& key) = 0;
  // Whether Take answers from this process's memory, never waiting on a store (it may then be
  // asked on an I/O thread).
  virtual bool AnswersAtOnce() const = 0;
};

// Buckets in this process's memory: right for one server process.
class MemoryRateLimiter final : public RateLimiter {
 public:
  explicit MemoryRateLimiter(RateRule rule, std::size_t maxKeys = 100000);
  int Take(const std::string& key) override;
  bool AnswersAtOnce() const override { return true; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Bucket {
    double tokens = 0;
    Clock::time_point updated;
  };
  void PruneFull(Clock::time_point now);

  RateRule rule_;
  std::size_t maxKeys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace rank
