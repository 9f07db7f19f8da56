// One loadout: a weapon and an optional skin for each of the four slots.
#pragma once
#include "game/economy/EconomyData.h"

class WeaponInv;
class SkinInv;

/// Slots of a loadout.
inline constexpr int kSlotPrimary = 0;
inline constexpr int kSlotSecondary = 1;
inline constexpr int kSlotSpecial = 2;
inline constexpr int kSlotMelee = 3;
inline constexpr int kSlotCount = 4;

/// One class's loadout. The entries point into the catalogue (GUIInv), which lives for the
/// whole process; null means nothing chosen (a skin) or no catalogue yet (a weapon).
struct WeaponSet {
  WeaponInv* primary = nullptr;
  WeaponInv* secondary = nullptr;
  WeaponInv* special = nullptr;
  WeaponInv* melee = nullptr;
  SkinInv* skin_primary = nullptr;
  SkinInv* skin_secondary = nullptr;
  SkinInv* skin_special = nullptr;
  SkinInv* skin_melee = nullptr;

  /// The weapon field of SLOT (0..3); SLOT must be in range.
  WeaponInv*& WeaponAt(int slot);
  WeaponInv* WeaponAt(int slot) const;
  /// The skin field of SLOT (0..3); SLOT must be in range.
  SkinInv*& SkinAt(int slot);
  SkinInv* SkinAt(int slot) const;

  /// The weapon id of SLOT as sent to the game server (255 when the slot is empty or SLOT is
  /// not 0..3).
  int WeaponId(int slot) const;
  /// The skin id of SLOT as sent to the game server, 255 for none.
  int SkinId(int slot) const;
};
