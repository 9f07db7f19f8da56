// The local body's movement controller: the rules the character motor asks for once per fixed
// step (ground running, air control, gravity, drag, jumps with grace times), and the position
// report that ends every step.
#pragma once
#include <array>
#include <limits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/motor/CharacterController.h"
#include "engine/motor/KinematicMotor.h"
#include "engine/scene/Component.h"

/// One position report as it goes on the wire.
struct PosReport {
  float x = 0, y = 0, z = 0;
  float pitch = 0, yaw = 0;
  int flags = 0;
};

class ExampleCharacterController : public engine::Component, public engine::CharacterController {
 public:
  // Settings (the values a new controller has; the local player's are set when it is built).
  float MaxStableMoveSpeed = 10.0f;
  float StableMovementSharpness = 15.0f;
  float OrientationSharpness = 10.0f;
  float MaxAirMoveSpeed = 10.0f;
  float AirAccelerationSpeed = 5.0f;
  float Drag = 0.1f;
  bool AllowJumpingWhenSliding = false;
  float JumpSpeed = 10.0f;
  float JumpPreGroundingGraceTime = 0.0f;
  float JumpPostGroundingGraceTime = 0.0f;
  bool OrientTowardsGravity = false;
  glm::vec3 Gravity{0.0f, -9.81f, 0.0f};
  std::vector<const engine::Collider*> IgnoredColliders;

  /// The motor that drives this controller (set with it).
  engine::KinematicMotor* Motor = nullptr;

  // Inputs, set every frame by the input bridge.
  /// MOVEINPUT: world-space direction whose length 0..1 is the throttle; LOOKINPUT: facing.
  void SetInputs(const glm::vec3& moveInput, const glm::vec3& lookInput);
  void Jump();
  /// An impulse added once at the end of the next velocity update.
  void AddVelocity(const glm::vec3& v) { _internalVelocityAdd += v; }

  // The motor's callbacks.
  void UpdateRotation(glm::quat& rotation, float dt) override;
  void UpdateVelocity(glm::vec3& velocity, float dt) override;
  void AfterCharacterUpdate(float dt) override;
  bool IsColliderValidForCollisions(const engine::Collider* c) override;

  // The position sender.
  std::array<float, 3> sendpos{}, sendrot{};
  float lastsend = 0.0f;
  /// Sends the body's position, heading, pitch and move keys when they changed, at most once
  /// per 0.03 s of real time.
  void UpdateSendPosition();
  /// The report due at real time NOW for a body at POS with rotation ROT, view pitch PITCH and
  /// move input MOVE (the bridge's, before its turn into world space); false when nothing is
  /// due. Updates the sender's state as a send would; WALKED gets the horizontal distance moved.
  bool NextReport(float now, const glm::vec3& pos, const glm::quat& rot, float pitch, const glm::vec3& move,
                  PosReport* out, float* walked);
  /// Hundredths, halves to the even neighbour, the product taken in single precision.
  static float RoundCoord(float v);
  static glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up);

  // Transient state.
  glm::vec3 _moveInputVector{0.0f};
  glm::vec3 _lookInputVector{0.0f};
  glm::vec3 _smoothedLookInputDirection{0.0f, 0.0f, 1.0f};
  glm::vec3 _internalVelocityAdd{0.0f};
  bool _jumpRequested = false, _jumpConsumed = false, _jumpedThisFrame = false;
  float _timeSinceJumpRequested = std::numeric_limits<float>::infinity();
  float _timeSinceLastAbleToJump = 0.0f;

 private:
  bool OnJumpableGround() const;
};
