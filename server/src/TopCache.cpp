/*
 * Keeps answered bodies by board and limit, each with the version read before the store was asked:
 * a submit that lands in between raises the counter, so Find refuses the page kept afterwards
 * instead of serving it.
 */
#include "TopCache.h"

namespace rank {

std::shared_ptr<const std::string> TopCache::Find(int board, int limit) {
  if (ttl_.count() <= 0) return nullptr;
  std::lock_guard lock(mutex_);
  auto found = pages_.find({board, limit});
  if (found == pages_.end()) return nullptr;
  const Page& page = found->second;
  if (page.version != Version(board) || std::chrono::steady_clock::now() - page.made > ttl_) {
    return nullptr;
  }
  return page.body;
}

void TopCache::Keep(int board, int limit, std::uint64_t version, std::string body) {
  if (ttl_.count() <= 0) return;
  auto kept = std::make_shared<const std::string>(std::move(body));
  std::lock_guard lock(mutex_);
  pages_[{board, limit}] = Page{version, std::chrono::steady_clock::now(), std::move(kept)};
}

}  // namespace rank
