#pragma once

#include <cstdint>
#include <random>

namespace miro {

/// A whole number in [0, range) (range > 0), and a float in [0, 1): the same from the same
/// engine in every build (the standard distributions differ between standard libraries).
uint64_t UniformBelow(std::mt19937_64& engine, uint64_t range);
float UnitFloat(std::mt19937_64& engine);
float UnitFloat(std::minstd_rand& engine);

/// The one shared uniform random generator. Seeded from the command line (--seed) or from the
/// system's random source; the game itself never seeds it.
class Random final {
 public:
  explicit Random(uint64_t seed) : engine(seed) {}

  /// A whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  /// A number in [0, 1).
  float Value();

 private:
  std::mt19937_64 engine;
};

}  // namespace miro
