// Removes its object a fixed time after it starts; templates may carry it.
#pragma once
#include "engine/scene/Component.h"

class SelfDestruct : public engine::Component {
 public:
  explicit SelfDestruct(float seconds = 4.0f) : selfdestruct_in(seconds) {}
  float selfdestruct_in;

  void Start() override;
  void Update() override;

 private:
  float at_ = -1.0f;
};
