// Physics layers and the one table of which layers collide. A scene object's layer is both its
// render layer (cameras' culling masks) and its physics layer.
#pragma once
#include <cstdint>

namespace engine {

struct PhysicsLayers {
  static constexpr int kWorld = 0;           // the map and anything not placed elsewhere
  static constexpr int kFirstPerson = 1;     // weapon models drawn by the weapon camera
  static constexpr int kIgnoreRaycast = 2;   // collides, but the default ray mask leaves it out
  static constexpr int kAvatars = 8;         // other players' bodies and hit boxes (triggers)
  static constexpr int kMenuPreview = 9;     // the menu's 3D preview
  static constexpr int kBodies = 10;         // thrown objects and the local body
  static constexpr int kShields = 11;        // settled shields
  static constexpr int kRagdolls = 12;       // ragdoll bones
  static constexpr int kCount = 32;

  static constexpr uint32_t Bit(int layer) { return layer >= 0 && layer < kCount ? 1u << layer : 0u; }
  static constexpr uint32_t kAll = 0xffffffffu;
  /// What a ray cast tests when the caller gives no mask: every layer but kIgnoreRaycast.
  static constexpr uint32_t kDefaultRaycast = kAll & ~(1u << kIgnoreRaycast);

  /// The collision matrix: the pairs of layers that collide (and so exchange contact and
  /// trigger events); every pair not listed does not. Layers 1 and 9 and the unused layers
  /// collide with nothing.
  struct Pair {
    int a, b;
  };
  static constexpr Pair kCollidingPairs[] = {
      {kWorld, kWorld},          {kWorld, kIgnoreRaycast},    {kWorld, kAvatars},        {kWorld, kBodies},
      {kWorld, kShields},        {kWorld, kRagdolls},         {kIgnoreRaycast, kIgnoreRaycast},
      {kIgnoreRaycast, kAvatars}, {kIgnoreRaycast, kBodies},  {kIgnoreRaycast, kShields},
      {kIgnoreRaycast, kRagdolls},
      {kAvatars, kBodies},       // thrown objects enter the hit boxes
      {kBodies, kShields},       // settled shields block the local body and throws
      {kShields, kRagdolls},     {kRagdolls, kRagdolls},
      // Not {kBodies, kBodies}: a throw starts inside the thrower's own capsule.
  };

  /// The layers that LAYER collides with.
  static constexpr uint32_t CollisionMask(int layer) {
    uint32_t m = 0;
    for (const Pair& p : kCollidingPairs) {
      if (p.a == layer) m |= Bit(p.b);
      if (p.b == layer) m |= Bit(p.a);
    }
    return m;
  }
  static constexpr bool Collide(int a, int b) { return (CollisionMask(a) & Bit(b)) != 0; }
};

}  // namespace engine
