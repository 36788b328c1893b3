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
/// system's random source; the game itself never seeds it, except to start a run whose course
/// is known (a daily run, a replay). Its numbers are the same in every build: the engine is the
/// standard's fully specified mt19937_64, and the ranges are drawn from it by the algorithms
/// written here (the standard library's own distributions differ between libraries).
class Random final {
 public:
  explicit Random(uint64_t seed) : engine(seed), seed(seed) {}

  /// A whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  /// A number in [0, 1).
  float Value();

  /// Where the generator stands: its seed and how many numbers it has given since; a
  /// generator seeded so and moved on by as many (Reseed, then Skip) gives what this one will.
  uint64_t Seed() const { return seed; }
  uint64_t Draws() const { return draws; }
  void Reseed(uint64_t value);
  void Skip(uint64_t count);

 private:
  uint64_t next();

  std::mt19937_64 engine;
  uint64_t seed = 0;
  uint64_t draws = 0;
};

}  // namespace miro
