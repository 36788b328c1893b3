#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rank {

// The order of one board's entries, counted, so that an entry's rank costs a logarithm and not
// a count of the entries above it. Keys are (score, seq) packed so that a smaller key ranks
// higher: the score's complement in the high bits, seq (who reached it first) in the low ones.
// Sorted blocks of keys with a Fenwick tree over their sizes: a rank is a walk over the block
// sizes and a binary search in one block; an insert or erase moves at most one block's keys.
class RankIndex final {
 public:
  static constexpr int kSeqBits = 34;  // 17 billion submits
  static constexpr std::int64_t kMaxScore = (std::int64_t{1} << (64 - kSeqBits)) - 1;
  static constexpr std::int64_t kMaxSeq = (std::int64_t{1} << kSeqBits) - 1;

  // The key of (score, seq); scores and seqs past the limits are clamped (a cursor may name
  // any seq, it is only compared).
  static std::uint64_t Key(std::int64_t score, std::int64_t seq);

  void Insert(std::uint64_t key);
  // Erases a key that is present; false when it is not.
  bool Erase(std::uint64_t key);
  // How many keys rank ahead of `key` (are smaller).
  std::size_t CountBefore(std::uint64_t key) const;
  std::size_t Size() const { return size_; }

  // Builds from keys in ascending order (a board read at start).
  void Assign(const std::vector<std::uint64_t>& sortedKeys);

 private:
  static constexpr std::size_t kBlock = 1024;  // a block splits past twice this

  std::size_t BlockOf(std::uint64_t key) const;  // the block that holds or would hold `key`
  void RebuildCounts();
  void AddCount(std::size_t block, long delta);
  std::size_t CountOfBlocksBefore(std::size_t block) const;

  std::vector<std::vector<std::uint64_t>> blocks_;
  std::vector<std::uint64_t> firstKeys_;  // each block's first key
  std::vector<long> fenwick_;             // over the block sizes, 1-based
  std::size_t size_ = 0;
};

}  // namespace rank
