/*
 * Measures time from a start point taken at static initialisation and puts the frame loop's clocks
 * back to their starting values.
 */
#include "engine/core/Time.h"

#include <chrono>

namespace engine {
namespace {
const auto start = std::chrono::steady_clock::now();
}

double Time::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Time::Reset() {
  // fixedDeltaTime keeps its current value.
  time = deltaTime = unscaledDeltaTime = realtimeSinceStartup = fixedTime = 0.0f;
  timeScale = 1.0f;
  frameCount = 0;
}

}  // namespace engine
