#include "platform/core/Random.h"

#include <cmath>

namespace miro {

// The standard library's distributions are each library's own (libstdc++ on the desktop,
// libc++ in the browser), so that one seed would play differently in each. These are
// libstdc++'s algorithms written out: the desktop's numbers stay as they were, and the
// browser's are the same.

uint64_t UniformBelow(std::mt19937_64& engine, uint64_t range) {
  // Lemire's nearly divisionless method, as uniform_int_distribution over a 64-bit engine.
  unsigned __int128 product = static_cast<unsigned __int128>(engine()) * range;
  uint64_t low = static_cast<uint64_t>(product);
  if (low < range) {
    const uint64_t threshold = (0 - range) % range;
    while (low < threshold) {
      product = static_cast<unsigned __int128>(engine()) * range;
      low = static_cast<uint64_t>(product);
    }
  }
  return static_cast<uint64_t>(product >> 64);
}

float UnitFloat(std::mt19937_64& engine) {
  // generate_canonical<float>: one draw over 2^64.
  const float value = static_cast<float>(engine()) / 18446744073709551616.0f;
  return value >= 1.0f ? std::nextafter(1.0f, 0.0f) : value;
}

float UnitFloat(std::minstd_rand& engine) {
  // generate_canonical<float>: one draw less the engine's least, over its range (2^31 - 2,
  // which is 2^31 as a float).
  const float value = static_cast<float>(engine() - std::minstd_rand::min()) / 2147483648.0f;
  return value >= 1.0f ? std::nextafter(1.0f, 0.0f) : value;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) -
                                               static_cast<int64_t>(minInclusive));
  return static_cast<int>(static_cast<int64_t>(minInclusive) +
                          static_cast<int64_t>(UniformBelow(engine, range)));
}

float Random::Value() {
  return UnitFloat(engine);
}

}  // namespace miro
