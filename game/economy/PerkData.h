// Perks and upgrade tracks (PerkData) and one class's perk levels (PerkDataTree).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"

/// One class perk or weapon-upgrade track.
class PerkData {
 public:
  PerkData(int id, std::string n, int maxlevel, int bonus, std::vector<int> cost, PerkData* prev);

  int id = 0;
  /// Name, also the picture key ("GUI/perks/perk_" + n).
  std::string n;
  int maxlevel = 0;
  /// Effect per level.
  int bonus = 0;
  engine::TexturePtr tex;
  /// Price factor of each step: the step from level L costs cost[L] × 1000 coins or cost[L]
  /// crystals.
  std::vector<int> cost;
  /// The perk that needs at least one level before this one can be bought, or null.
  PerkData* prev = nullptr;

  /// The picture's built-in image name.
  std::string PictureName() const { return "GUI/perks/perk_" + n; }
};

/// One class's perks: the shared PerkData objects and the levels bought (written by the master
/// server's upgrades message, 8 per class).
struct PerkDataTree {
  static constexpr int kPlaces = 8;
  std::array<PerkData*, kPlaces> perk{};
  std::array<int, kPlaces> perklevel{};

  /// perk[perkid].bonus × perklevel[perkid]; 0 for an empty place or an id outside 0..7.
  int GetBonus(int perkid) const;
};
