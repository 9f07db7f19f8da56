// A throwing axe: it sticks where it strikes the world, leaving a mark on every client; a player
// struck in flight is reported by the thrower's client and the axe is gone.
#pragma once
#include "engine/scene/Component.h"

namespace engine {
class Rigidbody;
}

class Tomahawk : public engine::Component {
 public:
  engine::Rigidbody* rb = nullptr;

  void Awake() override;
  void OnCollisionEnter(const engine::Collision& c) override;
  void OnTriggerEnter(engine::Collider* other) override;
};
