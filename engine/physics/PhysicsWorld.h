// The physics world: the one place that knows Bullet. It mirrors the scene's colliders, bodies
// and joints, steps in the frame loop's fixed steps, answers ray, line, sphere and overlap
// queries and delivers contact and trigger events to components.
#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "engine/physics/Components.h"
#include "engine/physics/Layers.h"

namespace engine {

class GameObject;
class Transform;

/// What a query hit.
struct RaycastHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // facing the query's origin
  float distance = 0.0f;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's body, null when static
  int triangleIndex = -1;          // mesh colliders: the triangle, counted over all sub-meshes
  int submeshIndex = -1;           // mesh colliders: the sub-mesh holding that triangle

  /// The object that owns the hit: the body's object, else the collider's.
  GameObject* gameObject() const;
  Transform* transform() const;
};

/// What a query tests. Every query says whether it hits triggers; none does unless asked.
struct QueryFilter {
  uint32_t layerMask = PhysicsLayers::kDefaultRaycast;
  bool hitTriggers = false;
  /// What a new filter takes for hitBackFaces (a developer switch of the whole game).
  static inline bool defaultHitBackFaces = false;
  bool hitBackFaces = defaultHitBackFaces;  // mesh triangles seen from behind
  bool skipStatic = false;                // only colliders of bodies (kinematic or dynamic)
  const GameObject* ignore = nullptr;     // colliders of this object and its descendants
  const std::vector<const Collider*>* ignoreColliders = nullptr;
  /// When set, colliders it answers false for are passed through.
  const std::function<bool(const Collider*)>* accept = nullptr;

  static QueryFilter Layers(uint32_t mask, bool triggers = false) {
    QueryFilter f;
    f.layerMask = mask;
    f.hitTriggers = triggers;
    return f;
  }
};

/// A collider found overlapping a shape, with the way out of it.
struct Overlap {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  glm::vec3 normal{0.0f};  // push the shape along this to separate
  float depth = 0.0f;      // by this much
};

class PhysicsWorld {
 public:
  /// The world of the running scene. Scenes share one object list, so there is one world per
  /// process: loading a scene empties it of the old scene's colliders (they are destroyed) and
  /// objects kept across loads keep theirs.
  static PhysicsWorld& Current();

  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  glm::vec3 gravity() const;
  void SetGravity(const glm::vec3& g);

  /// One fixed step: picks up moved objects and changed settings, simulates DT seconds, writes
  /// the bodies back to their objects and sends the contact and trigger events.
  void Step(float dt);
  /// Places interpolated bodies between their last two steps (ALPHA 0..1 past the last step);
  /// the frame loop calls it after the fixed steps of a frame.
  void Interpolate(float alpha);
  /// Picks up added, removed and moved colliders now (queries do this themselves).
  void Sync();

  // Queries. DIR need not be unit length; a zero DIR or a distance that is not positive and
  // finite finds nothing. They see colliders where the last step (or the first query of the
  // frame) found them: code that moved or changed colliders since and must see them now calls
  // Sync() first.
  bool Raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, RaycastHit* hit,
               const QueryFilter& filter = {});
  /// Every collider along the ray (one hit each, the nearest), nearest first, at most MAXHITS.
  int RaycastAll(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, RaycastHit* hits, int maxHits,
                 const QueryFilter& filter = {});
  /// True when the segment FROM-TO hits something; HIT (optional) gets the first.
  bool Linecast(const glm::vec3& from, const glm::vec3& to, RaycastHit* hit = nullptr, const QueryFilter& filter = {});
  bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& dir, float maxDistance, RaycastHit* hit,
                  const QueryFilter& filter = {});
  /// Up to MAXHITS colliders the swept sphere meets, nearest first, one hit each. Colliders the
  /// sphere already overlaps at the start come first with distance 0.
  int SphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& dir, float maxDistance, RaycastHit* hits,
                    int maxHits, const QueryFilter& filter = {});
  /// The closest hit of an upright capsule (the segment P0-P1 thickened by RADIUS) swept along DIR.
  bool CapsuleCast(const glm::vec3& p0, const glm::vec3& p1, float radius, const glm::vec3& dir, float maxDistance,
                   RaycastHit* hit, const QueryFilter& filter = {});
  int OverlapSphere(const glm::vec3& center, float radius, Overlap* out, int maxOut, const QueryFilter& filter = {});
  int OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation, Overlap* out,
                 int maxOut, const QueryFilter& filter = {});
  int OverlapCapsule(const glm::vec3& p0, const glm::vec3& p1, float radius, Overlap* out, int maxOut,
                     const QueryFilter& filter = {});

  /// The velocity of BODY's material at world point P (zero for static colliders).
  glm::vec3 PointVelocity(const Rigidbody* body, const glm::vec3& p) const;
  /// Applies an impulse at world point P to a dynamic body (nothing for others).
  void ApplyImpulseAt(Rigidbody* body, const glm::vec3& impulse, const glm::vec3& p);
  /// How a kinematic body moved in the current step, as the transform carrying its old pose to
  /// its new one (identity for anything else).
  glm::mat4 KinematicStepMotion(const Rigidbody* body) const;

  // Registration, called by the components themselves.
  void Register(Collider* c);
  void Unregister(Collider* c);
  void Register(Rigidbody* b);
  void Unregister(Rigidbody* b);
  void Register(class Joint* j);
  void Unregister(class Joint* j);

  /// Counts for tests and the console: collision objects and joints in the Bullet world.
  int objectCount() const;
  int jointCount() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
