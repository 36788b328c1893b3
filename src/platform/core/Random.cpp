#include "platform/core/Random.h"

#include <cmath>

namespace miro {

// The standard library's distributions are each library's own (libstdc++ on the desktop,
// libc++ in the browser), so that one seed would play differently in each. These are
// libstdc++'s algorithms written out: the desktop's numbers stay as they were (and runs kept
// from before are unchanged), and the browser's are the same.
namespace {

/// Lemire's multiply-and-shift with rejection ("Fast Random Integer Generation in an Interval",
/// 2019), as uniform_int_distribution draws over a 64-bit engine; `draw` gives the numbers.
template <class Draw>
uint64_t Below(Draw draw, uint64_t range) {
  unsigned __int128 product = static_cast<unsigned __int128>(draw()) * range;
  auto low = static_cast<uint64_t>(product);
  if (low < range) {
    const uint64_t threshold = (0 - range) % range;
    while (low < threshold) {
      product = static_cast<unsigned __int128>(draw()) * range;
      low = static_cast<uint64_t>(product);
    }
  }
  return static_cast<uint64_t>(product >> 64);
}

/// generate_canonical<float> over one 64-bit draw: scaled to [0, 1), rounded to float; 1 itself
/// becomes the float below it.
float Unit64(uint64_t draw) {
  const float value = static_cast<float>(draw) / 18446744073709551616.0f;
  return value < 1.0f ? value : std::nextafter(1.0f, 0.0f);
}

}  // namespace

uint64_t UniformBelow(std::mt19937_64& engine, uint64_t range) {
  return Below([&] { return engine(); }, range);
}

float UnitFloat(std::mt19937_64& engine) {
  return Unit64(engine());
}

float UnitFloat(std::minstd_rand& engine) {
  // generate_canonical<float>: one draw less the engine's least, over its range (2^31 - 2,
  // which is 2^31 as a float).
  const float value = static_cast<float>(engine() - std::minstd_rand::min()) / 2147483648.0f;
  return value >= 1.0f ? std::nextafter(1.0f, 0.0f) : value;
}

uint64_t Random::next() {
  ++draws;
  return engine();
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) -
                                               static_cast<int64_t>(minInclusive));
  return static_cast<int>(static_cast<int64_t>(minInclusive) +
                          static_cast<int64_t>(Below([this] { return next(); }, range)));
}

float Random::Value() {
  return Unit64(next());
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
