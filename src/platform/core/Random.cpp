#include "platform/core/Random.h"

namespace miro {

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
  return d(engine);
}

float Random::Value() {
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  return d(engine);
}

}  // namespace miro
