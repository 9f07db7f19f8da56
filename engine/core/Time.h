// The clocks of the frame loop: a scaled game clock and unscaled real time.
#pragma once
#include <cstdint>

namespace engine {

/// Frame timing, advanced by the frame loop once per frame (and per fixed step).
struct Time {
  /// Game clock in seconds, scaled by timeScale.
  static inline float time = 0.0f;
  /// Scaled duration of the current frame (or, inside FixedUpdate, of the fixed step).
  static inline float deltaTime = 0.0f;
  /// Unscaled duration of the current frame.
  static inline float unscaledDeltaTime = 0.0f;
  /// Real seconds since the process started the frame loop, unscaled.
  static inline float realtimeSinceStartup = 0.0f;
  /// Multiplier of the game clock; 0 freezes it.
  static inline float timeScale = 1.0f;
  /// Length of one fixed physics step in game seconds.
  static inline float fixedDeltaTime = 0.02f;
  /// Game time of the current fixed step.
  static inline float fixedTime = 0.0f;
  /// Frames completed so far.
  static inline int64_t frameCount = 0;

  /// Seconds since the process started, from the monotonic clock (any thread).
  static double Now();

  /// Puts every clock back to zero (tests).
  static void Reset();
};

}  // namespace engine
