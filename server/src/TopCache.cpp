#include "TopCache.h"

namespace rank {

std::optional<std::string> TopCache::Find(int board, int limit) {
  if (ttl_.count() <= 0) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto found = pages_.find({board, limit});
  if (found == pages_.end()) return std::nullopt;
  const Page& page = found->second;
  if (page.version != Version(board) || std::chrono::steady_clock::now() - page.made > ttl_) {
    return std::nullopt;
  }
  return page.body;
}

void TopCache::Keep(int board, int limit, std::uint64_t version, std::string body) {
  if (ttl_.count() <= 0) return;
  std::lock_guard lock(mutex_);
  pages_[{board, limit}] = Page{version, std::chrono::steady_clock::now(), std::move(body)};
}

}  // namespace rank
