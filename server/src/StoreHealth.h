#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Store.h"

namespace rank {

// Whether the store can serve reads and take writes, as the health check reports it. A thread
// probes the store (a read and a small write) every second, four times a second while it is not
// ready; a request that finds the store unable marks it not ready at once, until a probe passes.
class StoreHealth final {
 public:
  // Probes once before returning, so that the first answer is already true.
  explicit StoreHealth(RankStore& store);
  ~StoreHealth();
  StoreHealth(const StoreHealth&) = delete;
  StoreHealth& operator=(const StoreHealth&) = delete;

  bool Ready() const { return ready_; }
  // A request failed for the store's sake (cannot write, cannot be reached).
  void Failed();

 private:
  bool Probe();
  void Watch();

  RankStore& store_;
  std::atomic<bool> ready_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace rank
