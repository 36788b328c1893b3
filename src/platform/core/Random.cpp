#include "platform/core/Random.h"

#include <cmath>

namespace miro {

uint64_t Random::next() {
  ++draws;
  return engine();
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Lemire's multiply-and-shift with rejection ("Fast Random Integer Generation in an
  // Interval", 2019): the numbers libstdc++'s uniform_int_distribution draws from a 64-bit
  // engine, so runs kept from before it was written here are unchanged.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) -
                                              static_cast<int64_t>(minInclusive));
  unsigned __int128 product = static_cast<unsigned __int128>(next()) * span;
  auto low = static_cast<uint64_t>(product);
  if (low < span) {
    const uint64_t threshold = (0 - span) % span;
    while (low < threshold) {
      product = static_cast<unsigned __int128>(next()) * span;
      low = static_cast<uint64_t>(product);
    }
  }
  return static_cast<int>(static_cast<int64_t>(minInclusive) +
                          static_cast<int64_t>(static_cast<uint64_t>(product >> 64)));
}

float Random::Value() {
  // One 64-bit number scaled to [0, 1), rounded to float; 1 itself becomes the float below it.
  const float value = static_cast<float>(next()) / 18446744073709551616.0f;
  return value < 1.0f ? value : std::nextafter(1.0f, 0.0f);
}

void Random::Reseed(uint64_t value) {
  engine.seed(value);
  seed = value;
  draws = 0;
}

void Random::Skip(uint64_t count) {
  engine.discard(count);
  draws += count;
}

}  // namespace miro
