/*
 * Draws its numbers from one shared generator, seeded from the random device on first use; after
 * Seed, the same calls in the same order repeat their results.
 */
#include "engine/core/Random.h"

namespace engine {

std::mt19937_64& Random::Engine() {
  static std::mt19937_64 gen{std::random_device{}()};
  return gen;
}

void Random::Seed(uint64_t seed) { Engine().seed(seed); }

int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  // The distribution includes both ends, so hi - 1 keeps hi out: Range(0, 3) yields 0 to 2.
  return std::uniform_int_distribution<int>(lo, hi - 1)(Engine());
}

float Random::Range(float lo, float hi) {
  if (hi <= lo) return lo;
  return std::uniform_real_distribution<float>(lo, hi)(Engine());
}

float Random::Value() { return Range(0.0f, 1.0f); }

}  // namespace engine
