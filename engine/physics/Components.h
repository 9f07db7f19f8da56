// Physics components: colliders, rigid bodies and what contact events carry. The physics world
// (engine/physics/PhysicsWorld.h) mirrors them: a component registers itself when it becomes
// active in a scene and leaves when it is disabled, deactivated or destroyed, so a scene load
// removes the old map's colliders while objects kept across loads keep theirs. Changes to a
// collider (size, centre, trigger flag, its object's scale) are picked up at the next step.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/scene/Component.h"

namespace engine {

class Rigidbody;

class Collider : public Component {
 public:
  bool isTrigger = false;
  glm::vec3 center{0.0f};

  /// The body this collider belongs to: the nearest enabled Rigidbody on its object or an
  /// ancestor, else null (a static collider).
  Rigidbody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;
};

class BoxCollider : public Collider {
 public:
  glm::vec3 size{1.0f};
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;  // 0 X, 1 Y, 2 Z
};

/// A triangle collider of a mesh (map geometry); ray hits tell the sub-mesh of the triangle.
/// Static or on a kinematic body only: a dynamic body ignores it.
class MeshCollider : public Collider {
 public:
  MeshPtr mesh;
};

/// How AddForce and AddTorque apply their argument.
enum class ForceMode {
  Force,           // newtons, over the next step (mass matters)
  Acceleration,    // m/s², over the next step (mass ignored)
  Impulse,         // newton-seconds, at once (mass matters)
  VelocityChange,  // m/s, at once (mass ignored)
};

/// A body made of the colliders on its object and on descendants without a body of their own.
/// The fields are plain settings read by the world before every step: change them at any time.
/// `velocity` and `angularVelocity` are written back after every step; a value written by game
/// code in between replaces the body's.
class Rigidbody : public Component {
 public:
  float mass = 1.0f;
  bool isKinematic = false;
  bool useGravity = true;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  glm::bvec3 freezePosition{false};
  glm::bvec3 freezeRotation{false};
  bool continuous = false;
  bool interpolate = false;
  glm::vec3 velocity{0.0f};
  glm::vec3 angularVelocity{0.0f};

  void AddForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& t, ForceMode mode = ForceMode::Force);
  /// Freezes the horizontal position and every rotation (a body that may only fall or rise).
  void FreezeHorizontalAndRotation();
  bool IsSleeping() const { return sleeping_; }
  void Sleep() { sleepRequested_ = true; }
  void WakeUp() { wakeRequested_ = true; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  glm::vec3 force_{0.0f}, impulse_{0.0f}, torque_{0.0f}, torqueImpulse_{0.0f};  // mass-scaled
  glm::vec3 accel_{0.0f}, deltaV_{0.0f}, angAccel_{0.0f}, deltaW_{0.0f};          // mass-free
  bool sleeping_ = false;
  bool sleepRequested_ = false;
  bool wakeRequested_ = false;
};

/// One point of a contact between two colliders.
struct ContactPoint {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // pointing from the other collider towards this one
  float separation = 0.0f;
};

/// What a contact event tells the component: the other side of the contact.
struct Collision {
  GameObject* gameObject = nullptr;  // the other side's body object (or collider object)
  Collider* collider = nullptr;      // the other side's collider
  Rigidbody* rigidbody = nullptr;    // the other side's body, null when static
  Collider* thisCollider = nullptr;  // this side's collider
  glm::vec3 relativeVelocity{0.0f};
  std::vector<ContactPoint> contacts;
};

}  // namespace engine
