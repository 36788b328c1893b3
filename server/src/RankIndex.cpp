/*
 * Keeps packed keys sorted across a list of blocks and counts how many lie below a given one. A
 * lookup picks a block through firstKeys_, then searches inside it, and fenwick_ totals the blocks
 * before it. Changes within one block patch both arrays in place; adding or removing a block
 * rebuilds them.
 */
#include "RankIndex.h"

#include <algorithm>

namespace rank {

// Score 100 gets a smaller key than score 90 whatever their seqs, and equal scores are ordered by
// the lower seq. Clamping keeps either part from spilling into the other's bits.
std::uint64_t RankIndex::Key(std::int64_t score, std::int64_t seq) {
  score = std::clamp<std::int64_t>(score, 0, kMaxScore);
  seq = std::clamp<std::int64_t>(seq, 0, kMaxSeq);
  return (static_cast<std::uint64_t>(kMaxScore - score) << kSeqBits) |
         static_cast<std::uint64_t>(seq);
}

// Finds the last block whose first key is not above `key`: with first keys 10, 50 and 90, key 60
// gives block 1.
std::size_t RankIndex::BlockOf(std::uint64_t key) const {
  auto after = std::upper_bound(firstKeys_.begin(), firstKeys_.end(), key);
  return after == firstKeys_.begin() ? 0 : static_cast<std::size_t>(after - firstKeys_.begin()) - 1;
}

void RankIndex::RebuildCounts() {
  fenwick_.assign(blocks_.size() + 1, 0);
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    fenwick_[i + 1] += static_cast<long>(blocks_[i].size());
    // A slot is complete once reached, so its sum can be passed straight to its parent, as from
    // slot 3 to 4.
    std::size_t parent = (i + 1) + ((i + 1) & -(i + 1));
    if (parent < fenwick_.size()) fenwick_[parent] += fenwick_[i + 1];
  }
  firstKeys_.resize(blocks_.size());
  for (std::size_t i = 0; i < blocks_.size(); ++i) firstKeys_[i] = blocks_[i].front();
}

void RankIndex::AddCount(std::size_t block, long delta) {
  for (std::size_t i = block + 1; i < fenwick_.size(); i += i & -i) fenwick_[i] += delta;
}

std::size_t RankIndex::CountOfBlocksBefore(std::size_t block) const {
  long total = 0;
  // For block 6 this adds slot 6 (blocks 4 and 5) and slot 4 (blocks 0 to 3).
  for (std::size_t i = block; i > 0; i -= i & -i) total += fenwick_[i];
  return static_cast<std::size_t>(total);
}

void RankIndex::Insert(std::uint64_t key) {
  ++size_;
  if (blocks_.empty()) {
    blocks_.push_back({key});
    RebuildCounts();
    return;
  }
  std::size_t b = BlockOf(key);
  auto& block = blocks_[b];
  block.insert(std::upper_bound(block.begin(), block.end(), key), key);
  // At 2049 keys, 1024 stay and 1025 move; later blocks shift by one, hence the rebuild.
  if (block.size() > 2 * kBlock) {
    std::vector<std::uint64_t> upper(block.begin() + static_cast<long>(kBlock), block.end());
    block.resize(kBlock);
    blocks_.insert(blocks_.begin() + static_cast<long>(b) + 1, std::move(upper));
    RebuildCounts();
    return;
  }
  firstKeys_[b] = block.front();
  AddCount(b, 1);
}

bool RankIndex::Erase(std::uint64_t key) {
  if (blocks_.empty()) return false;
  std::size_t b = BlockOf(key);
  auto& block = blocks_[b];
  auto at = std::lower_bound(block.begin(), block.end(), key);
  if (at == block.end() || *at != key) return false;
  block.erase(at);
  --size_;
  // An emptied block must go before the rebuild, which reads the front of each block.
  if (block.empty()) {
    blocks_.erase(blocks_.begin() + static_cast<long>(b));
    RebuildCounts();
    return true;
  }
  firstKeys_[b] = block.front();
  AddCount(b, -1);
  return true;
}

std::size_t RankIndex::CountBefore(std::uint64_t key) const {
  if (blocks_.empty()) return 0;
  std::size_t b = BlockOf(key);
  const auto& block = blocks_[b];
  return CountOfBlocksBefore(b) +
         static_cast<std::size_t>(std::lower_bound(block.begin(), block.end(), key) -
                                  block.begin());
}

void RankIndex::Assign(const std::vector<std::uint64_t>& sortedKeys) {
  blocks_.clear();
  for (std::size_t i = 0; i < sortedKeys.size(); i += kBlock) {
    auto end = sortedKeys.begin() + static_cast<long>(std::min(sortedKeys.size(), i + kBlock));
    blocks_.emplace_back(sortedKeys.begin() + static_cast<long>(i), end);
  }
  size_ = sortedKeys.size();
  RebuildCounts();
}

}  // namespace rank
