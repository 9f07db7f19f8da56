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
  /// This object's pose in the connected object's space (in the world when there is none) that
  /// the limits count from. Instantiate sets it from the template; unset, the pose the objects
  /// have when the joint is first made is taken.
  bool hasRestPose = false;
  glm::vec3 restPosition{0.0f};
  glm::quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
