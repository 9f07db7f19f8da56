// The frame loop: the order in which every frame runs input, physics, behaviours, routines,
// rendering and the GUI passes.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/Platform.h"

namespace engine {

class FrameLoop {
 public:
  explicit FrameLoop(Platform& platform) : platform_(platform) {}

  /// Called once per fixed step after the components' FixedUpdate, the character motors and
  /// the physics world's step, in the order added; see FrameLoop.cpp for the whole frame.
  void AddFixedStepHook(std::function<void(float dt)> hook) { fixedHooks_.push_back(std::move(hook)); }
  /// Called at the end of every frame (tests and tools watch the loop through it).
  void AddEndOfFrameHook(std::function<void()> hook) { endHooks_.push_back(std::move(hook)); }

  /// Runs one frame of DT real seconds; returns false when the application should quit.
  bool RunFrame(float dt);

  /// Runs frames until quit, MAXFRAMES frames (when > 0) or MAXSECONDS real seconds (when > 0).
  void Run(long maxFrames, double maxSeconds);

 private:
  Platform& platform_;
  std::vector<std::function<void(float)>> fixedHooks_;
  std::vector<std::function<void()>> endHooks_;
  float fixedAccumulator_ = 0.0f;
};

}  // namespace engine
