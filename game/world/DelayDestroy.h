// Removes its object a while after it was created (blood splashes, ragdolls).
#pragma once
#include "engine/scene/Component.h"

class DelayDestroy : public engine::Component {
 public:
  /// Seconds from creation; turned into a game time when the component starts.
  explicit DelayDestroy(float seconds = 5.0f) : timer(seconds) {}
  float timer;

  void Awake() override;
  void Update() override;
};
