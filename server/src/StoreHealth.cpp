/*
 * A watcher thread probes the store and puts the outcome in the atomic ready_, which requests read
 * without a lock; Failed clears it and wakes the watcher to probe at once.
 */
#include "StoreHealth.h"

#include <spdlog/spdlog.h>

namespace rank {

StoreHealth::StoreHealth(RankStore& store) : store_(store) {
  ready_ = Probe();
  watcher_ = std::thread([this] { Watch(); });
}

StoreHealth::~StoreHealth() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  watcher_.join();
}

void StoreHealth::Failed() {
  if (ready_.exchange(false)) spdlog::warn("the store failed a request: reported not ready");
  wake_.notify_all();
}

bool StoreHealth::Probe() {
  try {
    // While not ready, the first probe included, the write tried is the ample one.
    return store_.Healthy() && store_.CanWrite(!ready_);
  } catch (const std::exception&) {
    return false;
  }
}

void StoreHealth::Watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    auto pause = ready_ ? std::chrono::milliseconds(1000) : std::chrono::milliseconds(250);
    wake_.wait_for(lock, pause);
    if (stopping_) break;
    // Probed unlocked, so that the destructor can set stopping_ meanwhile.
    lock.unlock();
    bool ok = Probe();
    bool was = ready_.exchange(ok);
    if (ok != was) {
      if (ok) {
        spdlog::info("the store takes writes again: reported ready");
      } else {
        spdlog::warn("the store cannot be read or written: reported not ready");
      }
    }
    lock.lock();
  }
}

}  // namespace rank
