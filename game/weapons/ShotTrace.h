// The trace of one pellet: which player, pooled object or piece of the world it strikes, the hit
// it adds to the shot's list, the reports it sends at once and the effects it leaves.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "game/weapons/AttackData.h"

namespace engine {
class GameObject;
class PhysicsWorld;
struct RaycastHit;
}  // namespace engine
class Weapon;
struct WeaponRig;

/// What a shot can strike, as the roster and the pool know it (tests put in their own); a part
/// left empty finds nothing (no player, no pooled object) or does nothing (flinch, create).
struct ShotTargets {
  /// The roster index of the player whose hit box OBJ is (or is below), when that player has
  /// its avatar; none otherwise.
  std::function<std::optional<int>(const engine::GameObject* obj)> playerOf;
  /// The avatar of player INDEX flinches from a hit; HELDSLOT is the slot of its weapon in hand.
  std::function<void(int index, int heldSlot)> flinch;
  struct Pooled {
    int kind = 0;
    int32_t uid = 0;
    int ownerid = -1;
  };
  /// The pooled object OBJ is (or is part of).
  std::function<std::optional<Pooled>(const engine::GameObject* obj)> poolOf;
  /// A new pooled object (tracer 8, decal 0), as the pool's Create takes it.
  std::function<void(int kind, const glm::vec3& pos, const glm::vec3& rot, const glm::vec3& force, int iparam,
                     int iparam2)>
      create;
};

class ShotTrace {
 public:
  static constexpr float kGunRange = 256.0f;
  static constexpr float kKnifeRange = 2.0f;
  static constexpr float kTracerMinDistance = 6.0f;
  static constexpr float kHeadBand = 1.5f;

  /// The roster's avatars and the pool's objects.
  static ShotTargets GameTargets();
  static inline ShotTargets targets = GameTargets();

  /// One pellet of weapon W along DIR (camera forward plus OFFSET, not normalised) from the
  /// rig's camera: appends the player hit to HITS, sends the object and bolt reports, plays
  /// the knife's sounds and clip and leaves tracer, decal and blood. Returns true when a knife
  /// struck something (its next swing comes 0.5 s later).
  static bool Trace(engine::PhysicsWorld& world, const WeaponRig& rig, Weapon& w, const glm::vec3& dir,
                    const glm::vec3& offset, std::vector<AttackData>& hits);

  /// The hit belongs to a player: it is recorded (with the head test), bled on and flinched.
  static bool CheckPlayerDamage(engine::PhysicsWorld& world, const engine::RaycastHit& hit, const glm::vec3& dir,
                                std::vector<AttackData>& hits);
  /// The hit is on a pooled object that counts as struck (shields and enemy mines are reported).
  static bool CheckEntDamage(const engine::RaycastHit& hit);

  /// What a shot's rays test: the default layers, and of the triggers only the players' hit boxes.
  /// Ragdolls are passed through: a dead body is no target and stops no shot.
  static bool ShotAccepts(const engine::GameObject* obj, bool isTrigger);
};
