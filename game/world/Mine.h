// A thrown mine: it drops straight once it touches something and, when it has come to rest,
// its thrower's client reports where it lies, once per throw.
#pragma once
#include "engine/scene/Component.h"

namespace engine {
class Rigidbody;
}

class Mine : public engine::Component {
 public:
  /// Below this speed (m/s) a mine in contact has come to rest.
  static constexpr float kRestSpeed = 0.01f;
  engine::Rigidbody* rb = nullptr;
  bool updatepos = false;  // settled and reported

  void Awake() override;
  void OnEnable() override { updatepos = false; }
  void OnCollisionEnter(const engine::Collision& c) override;
  void OnCollisionStay(const engine::Collision& c) override;
};
