// One player hit of a shot, as the attack message carries it.
#pragma once
#include <glm/vec3.hpp>

struct AttackData {
  int vid = 0;     // roster index of the player hit
  int hitbox = 0;  // 1 head, 0 elsewhere
  glm::vec3 hitpos{0.0f};
  bool operator==(const AttackData&) const = default;
};
