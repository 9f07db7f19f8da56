// The game figures the devserver's rules need, read from the game's own tables (weapon table,
// inventory catalogue, class perks): one place that turns them into server-side numbers.
#pragma once
#include <array>
#include <cstdint>

namespace devserver::rules {

inline constexpr float kKnifeReach = 2.0f;
inline constexpr float kGunReach = 256.0f;

bool WeaponExists(int wid);
bool SkinExists(int sid);
/// Loadout slot of a weapon: 0 primary, 1 secondary, 2 special, 3 melee (-1 when unknown).
int WeaponSlot(int wid);
/// The weapon a skin belongs to (-1 when unknown).
int SkinWeapon(int sid);
/// Seconds between two shots.
float FireInterval(int wid);
/// Hits one shot may report (pellets; two rounds of pellets for the double-barrelled gun).
int Pellets(int wid);
float Reach(int wid);
/// Damage of one hit at damage-upgrade level LEVEL (0 = none bought).
int Damage(int wid, int level);
/// Reserve rounds at ammunition-upgrade level LEVEL.
int Ammo(int wid, int level);
/// Seconds before a thrown or placed weapon can be used again (0 for others).
float SpecialCooldown(int wid);
/// Owned by every account from the start (both prices 0).
bool Starter(int wid);
/// The weapon a loadout of class CLS gets in SLOT when its own choice is not usable.
int DefaultWeapon(int cls, int slot);

int ClassHealth(int cls);
int ClassArmor(int cls);
int ClassSpeed(int cls);
/// Effect of perk PERK at LEVEL (health points, regeneration per second, armour points, skill
/// seconds, special seconds).
int PerkBonus(int perk, int level);

}  // namespace devserver::rules
