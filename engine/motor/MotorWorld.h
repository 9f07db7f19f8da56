// The collision queries a character motor needs, as an interface: the physics world answers
// them in the game (PhysicsMotorWorld), and a test can answer them with a few planes.
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class Collider;
class Rigidbody;

/// The capsule in the character's own space: it stands on the character's origin when
/// center.y = height / 2.
struct MotorCapsule {
  float radius = 0.5f;
  float height = 2.0f;
  glm::vec3 center{0.0f, 1.0f, 0.0f};
};

enum class MotorBodyKind { Static, Kinematic, Dynamic };

struct MotorHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};  // facing the capsule
  float distance = 0.0f;
  const Collider* collider = nullptr;
  Rigidbody* body = nullptr;
  MotorBodyKind kind = MotorBodyKind::Static;
};

/// A collider the capsule overlaps, and how to get out of it.
struct MotorOverlap {
  glm::vec3 normal{0.0f};
  float depth = 0.0f;
  MotorBodyKind kind = MotorBodyKind::Static;
};

class MotorWorld {
 public:
  virtual ~MotorWorld() = default;

  /// Colliders for which ACCEPT answers false are passed through (the controller's choice).
  std::function<bool(const Collider*)> accept;

  /// The closest obstacle met by CAPSULE placed at POS and ROT and swept along the unit
  /// direction DIR over DISTANCE; obstacles it moves away from or along are not met.
  virtual bool Sweep(const MotorCapsule& capsule, const glm::vec3& pos, const glm::quat& rot, const glm::vec3& dir,
                     float distance, MotorHit* hit) = 0;
  /// Up to MAXOUT colliders the capsule overlaps at POS and ROT, deepest first; static
  /// colliders only when INCLUDESTATIC.
  virtual int Overlaps(const MotorCapsule& capsule, const glm::vec3& pos, const glm::quat& rot, MotorOverlap* out,
                       int maxOut, bool includeStatic) = 0;
  /// The closest hit of a ray from FROM along the unit direction DIR over DISTANCE.
  virtual bool Ray(const glm::vec3& from, const glm::vec3& dir, float distance, MotorHit* hit) = 0;

  /// How the kinematic body of GROUND moved since the last step (identity when it did not).
  virtual glm::mat4 PlatformMotion(const MotorHit& ground) {
    (void)ground;
    return glm::mat4(1.0f);
  }
  /// Changes the velocity of the dynamic body of HIT by DELTAV at world point AT.
  virtual void Push(const MotorHit& hit, const glm::vec3& deltaV, const glm::vec3& at) {
    (void)hit, (void)deltaV, (void)at;
  }
  /// The velocity of the body of HIT at world point AT (zero for static colliders).
  virtual glm::vec3 BodyVelocity(const MotorHit& hit, const glm::vec3& at) {
    (void)hit, (void)at;
    return glm::vec3(0.0f);
  }
};

}  // namespace engine
