// Physics components: colliders and rigid bodies. The physics world (Bullet) mirrors them; until
// an object is registered with a world they are plain data.
#pragma once
#include <glm/glm.hpp>

#include "engine/assets/Assets.h"
#include "engine/scene/Component.h"

namespace engine {

class Collider : public Component {
 public:
  bool isTrigger = false;
  glm::vec3 center{0.0f};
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

/// A static triangle collider of a mesh (map geometry).
class MeshCollider : public Collider {
 public:
  MeshPtr mesh;
};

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
};

}  // namespace engine
