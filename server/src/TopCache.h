#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Validation.h"

namespace rank {

// The first page of each board as last answered, the read nearly every visitor makes (the board
// page polls it). It is answered again until this process takes a submit for the board, or
// until `ttl` passes, which bounds how long a submit taken by another server process (on the
// same Redis) goes unseen. A ttl of 0 keeps nothing.
class TopCache final {
 public:
  explicit TopCache(std::chrono::milliseconds ttl) : ttl_(ttl) {}

  // Read before the store is asked; the answer is kept under it.
  std::uint64_t Version(int board) const { return versions_[Slot(board)]; }
  // Null when the page is not kept, or no longer current.
  std::shared_ptr<const std::string> Find(int board, int limit);
  void Keep(int board, int limit, std::uint64_t version, std::string body);
  // After a submit to the board is committed.
  void Changed(int board) { ++versions_[Slot(board)]; }

 private:
  struct Page {
    std::uint64_t version = 0;
    std::chrono::steady_clock::time_point made;
    std::shared_ptr<const std::string> body;
  };

  // A board's version counter: its own for boards 0..99; daily boards share 64 (a submit to one
  // only makes another's page be asked for again).
  static constexpr size_t kDailySlots = 64;
  static size_t Slot(int board) {
    return board < kBoardCount ? static_cast<size_t>(board)
                               : kBoardCount + static_cast<size_t>(board) % kDailySlots;
  }

  std::chrono::milliseconds ttl_;
  std::array<std::atomic<std::uint64_t>, kBoardCount + kDailySlots> versions_{};
  std::mutex mutex_;
  std::map<std::pair<int, int>, Page> pages_;
};

}  // namespace rank
