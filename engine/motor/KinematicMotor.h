// The kinematic capsule motor: once per fixed step it asks a CharacterController for rotation
// and velocity and moves the capsule through a MotorWorld, resolving overlaps, probing and
// snapping to ground, climbing steps, holding on ledges, pushing dynamic bodies and riding
// kinematic ones. It is plain data and functions of its inputs: no scene, no physics engine.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/motor/CharacterController.h"
#include "engine/motor/MotorWorld.h"

namespace engine {

struct MotorSettings {
  MotorCapsule capsule;                   // radius 0.5, height 2, centre 1 m up
  float groundProbeDistance = 0.2f;       // how far below the feet ground is looked for
  float maxStableSlopeAngle = 60.0f;      // steeper ground is not stable (degrees)
  float maxStepHeight = 0.5f;             // highest step climbed
  bool stepAndLedgeHandling = true;       // climb steps; stay on ledges
  float maxVelocityForLedgeSnap = 4.0f;   // faster than this, leaving a ledge does not snap down
  float maxStableDistanceFromLedge = 5.0f;  // stable on a ledge up to this far from its edge
  float pushForce = 0.2f;                 // share of the speed into a dynamic body given to it per step
  bool interactiveRigidbodyHandling = true;  // ride kinematic bodies and keep their momentum
  bool safeMovement = true;               // resolve overlaps before moving
};

/// The result of the last ground probe.
struct GroundingStatus {
  bool foundAnyGround = false;    // there is ground below
  bool isStableOnGround = false;  // and it is within the slope limit
  bool snappingPrevented = false;  // left a ledge too fast to be snapped down
  bool onLedge = false;
  glm::vec3 groundNormal{0.0f, 1.0f, 0.0f};
  glm::vec3 groundPoint{0.0f};
  MotorHit groundHit;
};

/// Vector helpers that never give NaN: a zero (or broken) vector normalises to zero.
struct MotorMath {
  static glm::vec3 SafeNormalize(const glm::vec3& v);
  static glm::vec3 ProjectOnPlane(const glm::vec3& v, const glm::vec3& n);
  /// The unit direction along surface NORMAL that DIR points to, seen with UP as up:
  /// normalise(normal x (dir x up)); zero when DIR is zero or along UP.
  static glm::vec3 TangentToSurface(const glm::vec3& dir, const glm::vec3& normal, const glm::vec3& up);
  static bool Finite(const glm::vec3& v);
};

class KinematicMotor {
 public:
  MotorSettings settings;

  /// Runs one step of DT seconds: the controller's callbacks in their order and the move.
  void Step(CharacterController& controller, MotorWorld& world, float dt);

  /// Puts the character at POS (and ROT): no sweep, no interpolation from the old place.
  void SetPosition(const glm::vec3& pos);
  void SetRotation(const glm::quat& rot);
  void SetPositionAndRotation(const glm::vec3& pos, const glm::quat& rot) { SetPosition(pos), SetRotation(rot); }
  /// The next ground probes find no ground for TIME seconds (a jump leaving the ground).
  void ForceUnground(float time = 0.1f);
  /// Replaces the velocity (a spawn stops the character); a vector that is not finite is ignored.
  void SetVelocity(const glm::vec3& v);

  const glm::vec3& transientPosition() const { return position_; }
  const glm::quat& transientRotation() const { return rotation_; }
  const glm::vec3& velocity() const { return velocity_; }
  glm::vec3 characterUp() const { return rotation_ * glm::vec3(0, 1, 0); }
  glm::vec3 characterForward() const { return rotation_ * glm::vec3(0, 0, 1); }
  const GroundingStatus& grounding() const { return grounding_; }
  const GroundingStatus& lastGrounding() const { return lastGrounding_; }
  /// The velocity of the platform the character stands on (zero when none).
  const glm::vec3& attachedVelocity() const { return attachedVelocity_; }
  /// How many capsule sweeps the last step made (ground probe, move, steps).
  int sweepsLastStep() const { return sweeps_; }

  bool IsStableOnNormal(const glm::vec3& normal) const;

 private:
  struct Ctx;
  bool SweepCounted(Ctx& c, const glm::vec3& pos, const glm::vec3& dir, float dist, MotorHit* hit);
  void ResolveOverlaps(Ctx& c, bool includeStatic);
  void ProbeGround(Ctx& c, float distance);
  bool EvaluateGround(Ctx& c, const MotorHit& hit, const glm::vec3& at, glm::vec3* normal, bool* ledge,
                      glm::vec3* emptySide);
  void Move(Ctx& c, glm::vec3 delta);
  bool TryStep(Ctx& c, const glm::vec3& horizontal, float length);

  glm::vec3 position_{0.0f};
  glm::quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 velocity_{0.0f};
  glm::vec3 attachedVelocity_{0.0f};
  GroundingStatus grounding_, lastGrounding_;
  glm::vec3 ledgeEmptySide_{0.0f};
  float ungroundTime_ = 0.0f;
  int sweeps_ = 0;
  bool staticCheckDue_ = true;
  int stepsSinceStaticCheck_ = 0;
};

}  // namespace engine
