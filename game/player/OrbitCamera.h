// The camera rig of the local player: it follows the head point, turns with the look input,
// keeps the pitch within limits, adds the recoil kick, and in the orbiting view of a dead player
// keeps its distance behind the body without passing through walls.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace engine {
class Transform;
}

class OrbitCamera : public engine::Component {
 public:
  // Settings.
  float FollowingSharpness = 10000.0f;
  float DefaultDistance = 6.0f;
  float MinDistance = 0.0f;
  float MaxDistance = 10.0f;
  float DistanceMovementSpeed = 10.0f;
  float DistanceMovementSharpness = 10.0f;
  bool InvertX = false, InvertY = false;
  float MinVerticalAngle = -80.0f, MaxVerticalAngle = 80.0f;
  float RotationSpeed = 10.0f;
  float RotationSharpness = 30.0f;
  float ObstructionCheckRadius = 0.5f;
  float ObstructionSharpness = 10000.0f;
  static constexpr int kMaxObstructions = 32;

  // State.
  bool firstperson = false;
  glm::vec3 planarDirection{0.0f, 0.0f, 1.0f};
  float targetPitch = 0.0f;
  float currentDistance = 6.0f, targetDistance = 6.0f;
  glm::vec3 followPosition{0.0f};
  glm::vec3 rotationInput{0.0f};
  float zoomInput = 0.0f;
  bool obstructed = false;
  /// The first-person weapon animation's camera offset in degrees of pitch (its camera bone's
  /// local pitch - 270), set by the weapon view each frame; 0 without one.
  static inline float weaponCameraPitch = 0.0f;

  void SetFirstperson(bool v);
  void SetFollowTransform(engine::Transform* t);
  /// This frame's zoom and look: the heading and pitch turn at once (the body's fixed steps move
  /// along the new heading), the rest follows in LateUpdate.
  void SetInputs(float zoom, const glm::vec3& rotation);
  /// The pitch the view aims at (degrees, positive looks down), as the position reports carry it.
  float ViewPitch() const { return targetPitch; }

  void LateUpdate() override;
  /// One step of DT seconds (LateUpdate with the frame time).
  void Step(float dt);

 private:
  engine::ObjectHandle follow_;
};
