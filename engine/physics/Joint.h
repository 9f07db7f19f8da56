// A joint between the body on its object and the body on another object (ragdoll bones).
#pragma once
#include "engine/assets/ObjectTemplate.h"
#include "engine/scene/Component.h"

namespace engine {

/// Holds this object's Rigidbody to the Rigidbody of `connected` (or to the world when null)
/// with a cone-twist or hinge joint and its limits. Anchor and axes are in this object's space.
class Joint : public Component {
 public:
  JointDesc settings;  // settings.connectedNode is not used here: `connected` says it
  GameObject* connected = nullptr;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
