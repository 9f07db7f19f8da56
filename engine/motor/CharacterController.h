// What the character motor asks of the game each fixed step: the movement controller's side.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/motor/MotorWorld.h"

namespace engine {

class Collider;

/// The game's movement controller, driven by a KinematicMotor. In every fixed step the motor
/// calls, in this order: BeforeCharacterUpdate; (overlap resolution and ground probing, then
/// OnGroundHit, OnLanded / OnLeftGround, PostGroundingUpdate); UpdateRotation; UpdateVelocity;
/// (the move, with OnMovementHit for each obstacle met); AfterCharacterUpdate. Rotation and
/// velocity come back through the references; whatever is not finite is ignored by the motor.
/// During a step the controller may read the motor's grounding, up vector and transient pose,
/// and call ForceUnground().
class CharacterController {
 public:
  virtual ~CharacterController() = default;

  virtual void BeforeCharacterUpdate(float dt) { (void)dt; }
  /// Turn ROTATION towards where the character should face.
  virtual void UpdateRotation(glm::quat& rotation, float dt) = 0;
  /// Replace VELOCITY (m/s, world space) by the one wanted for this step.
  virtual void UpdateVelocity(glm::vec3& velocity, float dt) = 0;
  virtual void AfterCharacterUpdate(float dt) { (void)dt; }
  virtual void PostGroundingUpdate(float dt) { (void)dt; }

  /// False skips ground probing for the step (the character keeps last step's status).
  virtual bool MustUpdateGrounding() { return true; }
  /// False makes the capsule pass through C (COLLIDER is null for worlds without colliders).
  virtual bool IsColliderValidForCollisions(const Collider* c) {
    (void)c;
    return true;
  }
  /// False makes ground of C never stable (the character slides off it).
  virtual bool CanBeStableOnCollider(const Collider* c) {
    (void)c;
    return true;
  }

  virtual void OnGroundHit(const MotorHit& hit) { (void)hit; }
  virtual void OnMovementHit(const MotorHit& hit) { (void)hit; }
  virtual void OnLanded() {}
  virtual void OnLeftGround() {}
};

}  // namespace engine
