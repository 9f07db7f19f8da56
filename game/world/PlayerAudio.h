// Footsteps of the players: a step every 2.25 to 2.35 m walked, its sound chosen by the floor's
// material under the feet, played on the avatar's own source.
#pragma once
#include <array>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/assets/Assets.h"

struct Player;
namespace engine {
class Transform;
}

struct PlayerAudio {
  enum Floor { kNone = -1, kConcrete = 0, kMetal = 1, kGrass = 2, kSand = 3 };

  /// A step when the player has walked past its mark. T is the local body for the local player
  /// (null for the others, who step where they are drawn).
  static void UpdateAudio(Player& p, const engine::Transform* t);
  /// The floor under POS: its material's letters 4..6 ("MET", "GRA", "SAN") tell metal, grass and
  /// sand, anything else is concrete; kNone when there is no map floor right below.
  static int GetMaterialDown(const glm::vec3& pos);
  /// The kind of floor a material named NAME is.
  static int FloorOfMaterial(const std::string& name);
  /// The clip of step N (1-based) on FLOOR, loaded on first use; null when missing.
  static engine::AudioClipPtr Clip(int floor, int n);

  static void ResetStatics();
};
