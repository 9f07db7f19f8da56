// The upgrade levels bought for one weapon.
#pragma once

/// Levels of the three tracks of one weapon, 0 = none bought; written by the master server's
/// upgrades message.
struct WeaponUpgrades {
  int ammo = 0;
  int clip = 0;
  int dmg = 0;

  WeaponUpgrades() = default;
  WeaponUpgrades(int ammo_, int clip_, int dmg_) : ammo(ammo_), clip(clip_), dmg(dmg_) {}
};
