// The one random generator of the process, seedable so that runs and tests repeat.
#pragma once
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  static void Seed(uint64_t seed);
  /// Integer in [lo, hi) (hi exclusive); lo when the range is empty.
  static int Range(int lo, int hi);
  /// Float in [lo, hi].
  static float Range(float lo, float hi);
  /// Float in [0, 1].
  static float Value();
  static std::mt19937_64& Engine();
};

}  // namespace engine
