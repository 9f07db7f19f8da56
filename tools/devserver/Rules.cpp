/*
 * Answers questions about weapons, skins, classes and perks by looking them up in the game's
 * static tables. Ids are checked before they index a table, and an unknown one gets a fixed
 * fallback such as 0, -1 or 1.0 instead of an error. Damage and Ammo share one scheme: an upgrade
 * value, when there is one, replaces the catalogue's figure. Nothing here keeps state, so calls
 * may come in any order.
 */
#include "tools/devserver/Rules.h"

#include <algorithm>

#include "game/economy/EconomyData.h"
#include "game/weapons/WeaponData.h"

namespace devserver::rules {
namespace {

constexpr int kWeapons = static_cast<int>(kCatalogueWeapons.size());

// Gives the last positive value among the first LEVEL steps; a step of 0 is passed over. Steps
// {10, 0, 20} give 10 at level 2 and 20 at level 3. The result 0 tells callers that no upgrade
// applies.
int Level(const std::array<int, 3>& steps, int level) {
  // Levels past the last step keep the last value.
  int v = 0;
  for (int i = 0; i < std::min(level, 3); ++i)
    if (steps[static_cast<size_t>(i)] > 0) v = steps[static_cast<size_t>(i)];
  return v;
}

}  // namespace

bool WeaponExists(int wid) { return wid >= 0 && wid < kWeapons; }
bool SkinExists(int sid) { return sid >= 0 && sid < static_cast<int>(kCatalogueSkins.size()); }
int WeaponSlot(int wid) { return WeaponExists(wid) ? kCatalogueWeapons[static_cast<size_t>(wid)].slot : -1; }
int SkinWeapon(int sid) { return SkinExists(sid) ? kCatalogueSkins[static_cast<size_t>(sid)].wid : -1; }

// The bound is the size of the spec table, not of the catalogue that WeaponExists checks.
float FireInterval(int wid) {
  return wid >= 0 && wid < kWeaponCount ? kWeaponSpecs[static_cast<size_t>(wid)].firerate : 1.0f;
}

int Pellets(int wid) {
  switch (wid) {
    case 2:
    case 11: return 6;
    case 21: return 12;  // two barrels of six pellets each
    default: return 1;
  }
}

// An unknown weapon has slot -1 and so gets the gun reach.
float Reach(int wid) { return WeaponSlot(wid) == 3 ? kKnifeReach : kGunReach; }

int Damage(int wid, int level) {
  if (!WeaponExists(wid)) return 0;
  // The shield weapon takes its base from the upgrade table, the others from the catalogue.
  int base = wid == kShieldWeapon ? kUpgradeSteps[static_cast<size_t>(wid)].shownDamage
                                  : kCatalogueWeapons[static_cast<size_t>(wid)].dmg;
  int up = Level(kUpgradeSteps[static_cast<size_t>(wid)].dmg, level);
  return up > 0 ? up : base;
}

int Ammo(int wid, int level) {
  if (!WeaponExists(wid)) return 0;
  int up = Level(kUpgradeSteps[static_cast<size_t>(wid)].ammo, level);
  return up > 0 ? up : kCatalogueWeapons[static_cast<size_t>(wid)].ammo;
}

float SpecialCooldown(int wid) {
  for (const SpecialTiming& t : kSpecialTimings)
    if (t.id == wid) return t.cooldown;
  return 0.0f;
}

bool Starter(int wid) {
  return WeaponExists(wid) && kCatalogueWeapons[static_cast<size_t>(wid)].coin == 0 &&
         kCatalogueWeapons[static_cast<size_t>(wid)].crystal == 0;
}

int DefaultWeapon(int cls, int slot) {
  if (cls < 0 || cls > 3 || slot < 0 || slot > 3) return 0;
  std::string_view name = kDefaultLoadouts[static_cast<size_t>(cls)][static_cast<size_t>(slot)];
  // The loadout table holds names, so the id is found by comparing them; a name without a match
  // gives 0.
  for (const CatalogueWeapon& w : kCatalogueWeapons)
    if (w.weaponname == name) return w.id;
  return 0;
}

int ClassHealth(int cls) { return cls >= 0 && cls < 4 ? kClassBase[static_cast<size_t>(cls)].health : 100; }
int ClassArmor(int cls) { return cls >= 0 && cls < 4 ? kClassBase[static_cast<size_t>(cls)].armor : 0; }
int ClassSpeed(int cls) { return cls >= 0 && cls < 4 ? kClassBase[static_cast<size_t>(cls)].speed : 100; }

int PerkBonus(int perk, int level) {
  if (perk < 0 || perk >= static_cast<int>(kPerks.size())) return 0;
  const PerkSpec& p = kPerks[static_cast<size_t>(perk)];
  // With bonus 5 and maxlevel 3, level 7 counts as 3 and gives 15; a negative level gives 0.
  return p.bonus * std::clamp(level, 0, p.maxlevel);
}

}  // namespace devserver::rules
