// The character motor as a scene component: it moves its object once per fixed step.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/motor/KinematicMotor.h"
#include "engine/scene/Component.h"

namespace engine {

class CapsuleCollider;

/// Moves its object as a KinematicMotor driven by `controller` (set by the game; without one
/// the motor stands still). The frame loop runs every motor once per fixed step, after the
/// components' FixedUpdate and before the physics world's step, and draws the object between
/// its last two steps. Queries go to PhysicsWorld::Current() against the layers the object's
/// layer collides with; the object's own colliders are never met. On waking it adds a
/// CapsuleCollider matching the capsule when the object has none (triggers and other queries
/// see the character through it).
///
/// Moving the object's transform (a spawn) puts the motor there, as SetPosition does.
class CharacterMotor : public Component {
 public:
  KinematicMotor motor;
  CharacterController* controller = nullptr;
  bool interpolate = true;

  /// Teleports: no sweep, and the next drawn frame shows the new place.
  void SetPosition(const glm::vec3& pos);
  void SetRotation(const glm::quat& rot);
  /// The next ground probes find nothing for TIME seconds (a jump).
  void ForceUnground(float time = 0.1f) { motor.ForceUnground(time); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  /// Runs one step of every enabled motor (the frame loop's fixed step).
  static void StepAll(float dt);
  /// Places every interpolated motor's object ALPHA (0..1) past its last step.
  static void InterpolateAll(float alpha);

 private:
  void StepOne(float dt);
  void WriteTransform(const glm::vec3& p, const glm::quat& q);
  glm::vec3 prevPos_{0.0f}, curPos_{0.0f}, writtenPos_{0.0f};
  glm::quat prevRot_{1, 0, 0, 0}, curRot_{1, 0, 0, 0}, writtenRot_{1, 0, 0, 0};
};

}  // namespace engine
