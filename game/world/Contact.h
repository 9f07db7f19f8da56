// A contact charge: it sticks to the first surface or player it touches; its thrower's client
// reports where it stuck (once) and marks the spot.
#pragma once
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace engine {
class Rigidbody;
}

class Contact : public engine::Component {
 public:
  engine::Rigidbody* rb = nullptr;
  engine::Transform* trObj = nullptr;  // the model

  void Awake() override;
  void OnCollisionEnter(const engine::Collision& c) override;
  void OnTriggerEnter(engine::Collider* other) override;

 private:
  // Sticks; reports when the pool's record allows and the throw is ours.
  void Stick(const glm::vec3* normal, bool report);
};
