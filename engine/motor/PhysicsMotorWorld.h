// The character motor's queries answered by the physics world.
#pragma once
#include "engine/motor/MotorWorld.h"
#include "engine/physics/Layers.h"

namespace engine {

class GameObject;
class PhysicsWorld;

/// Sweeps and rays against the colliders of the layers LAYERMASK, never triggers, never the
/// colliders of SELF (the character's own capsule) and its children.
class PhysicsMotorWorld : public MotorWorld {
 public:
  PhysicsMotorWorld(PhysicsWorld& world, const GameObject* self, uint32_t layerMask)
      : world_(world), self_(self), mask_(layerMask) {}

  bool Sweep(const MotorCapsule& capsule, const glm::vec3& pos, const glm::quat& rot, const glm::vec3& dir, float distance,
             MotorHit* hit) override;
  int Overlaps(const MotorCapsule& capsule, const glm::vec3& pos, const glm::quat& rot, MotorOverlap* out,
               int maxOut, bool includeStatic) override;
  bool Ray(const glm::vec3& from, const glm::vec3& dir, float distance, MotorHit* hit) override;
  glm::mat4 PlatformMotion(const MotorHit& ground) override;
  void Push(const MotorHit& hit, const glm::vec3& deltaV, const glm::vec3& at) override;
  glm::vec3 BodyVelocity(const MotorHit& hit, const glm::vec3& at) override;

 private:
  PhysicsWorld& world_;
  const GameObject* self_;
  uint32_t mask_;
};

}  // namespace engine
