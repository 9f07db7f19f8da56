// The economy's fixed data: the catalogue of weapons and skins, upgrade steps and prices, class
// perks, class base values, default loadouts and the purchase kinds of the buy message.
#pragma once
#include <algorithm>
#include <array>
#include <glm/glm.hpp>
#include <string_view>

/// Places of the catalogue arrays and of the per-weapon arrays indexed by weapon id; the
/// inventory message carries one byte per place.
inline constexpr int kWeaponPlaces = 32;
inline constexpr int kSkinPlaces = 64;
/// The value that means "no skin" in loadouts, player records and on the wire.
inline constexpr int kNoSkin = 255;
/// The shield: its damage figure is shown as protection, with a bar that is full at 150.
inline constexpr int kShieldWeapon = 20;

/// One catalogue weapon (the arguments of the WeaponInv constructor); `shownName` is empty
/// when the weapon is shown under its own name.
struct CatalogueWeapon {
  int id;
  std::string_view weaponname;
  std::string_view shownName;
  int classid;
  int slot;
  int clip;
  int ammo;
  int dmg;
  int coin;
  int crystal;
  int level;
  int force;
  glm::vec3 pos;
  glm::vec3 rot;
};

// clang-format off
inline constexpr std::array<CatalogueWeapon, 29> kCatalogueWeapons = {{
  // id  weaponname         shown       class slot clip ammo dmg  coin    crystal level force  preview pos / rot
  { 0, "AK47",             {},          0, 0, 30,  90,  7,      0,   0,  0,  5, {0, 0, 2.3f}, {0, 0, 0}},
  { 1, "MP5",              {},          1, 0, 30, 120,  5,      0,   0,  0,  4, {0, 0, 2.3f}, {0, 0, 0}},
  { 2, "SPAS12",           {},          2, 0,  6,  24,  6,      0,   0,  0,  7, {0, 0, 2.3f}, {0, 0, 0}},
  { 3, "L96",              {},          3, 0, 10,  20, 50,      0,   0,  0, 12, {0, 0, 2.3f}, {0, 0, 0}},
  { 4, "COLT1911",         {},          4, 1,  7,  35,  5,      0,   0,  0,  2, {0, 0, 1.5f}, {0, 0, 0}},
  { 5, "GRENADE",          {},          5, 2,  1,   1, 60,      0,   0,  0, 15, {0, 0, 1.5f}, {45, 0, 0}},
  { 6, "MINE",             {},          5, 2,  1,   1, 50,      0,   0,  0, 15, {0, 0, 2.3f}, {0, 45, 235}},
  { 7, "TOMAHAWK",         {},          5, 2,  1,   1, 55,      0,   0,  0,  4, {0, 0, 2.3f}, {45, 0, 0}},
  { 8, "CONTACT GRENADE",  {},          5, 2,  1,   1, 65,   3000,  10,  0, 15, {0, 0, 1.5f}, {45, 0, 0}},
  { 9, "M4A1",             {},          0, 0, 30,  90,  8,  10000, 100,  0,  5, {0, 0, 2.3f}, {0, 0, 0}},
  {10, "KRISS VECTOR",     {},          1, 0, 25, 150,  7,   5000,  50,  0,  4, {0, 0, 2.3f}, {0, 0, 0}},
  {11, "JACKHAMMER",       {},          2, 0, 10,  30,  7,  15000, 150,  0,  7, {0, 0, 2.3f}, {0, 0, 0}},
  {12, "VINTOREZ",         {},          3, 0, 10,  60, 25,  20000, 200,  0,  6, {0, 0, 2.3f}, {0, 0, 0}},
  {13, "ASVAL",            {},          0, 0, 20, 100,  9,  30000, 150, 10,  5, {0, 0, 2.3f}, {0, 0, 0}},
  {14, "DEAGLE",           {},          4, 1,  7,  35,  8,   5000,  15,  0,  5, {0, 0, 1.5f}, {180, 90, 90}},
  {15, "MAUSER98K",        {},          3, 0,  5,  25, 60,  50000, 250, 10, 12, {0, 0, 2.3f}, {0, 0, 0}},
  {16, "THOMPSON1928A1",   {},          1, 0, 30, 150,  7,  15000, 100, 10,  4, {0, 0, 2.3f}, {0, 0, 0}},
  {17, "TACTICAL",         {},          5, 3,  1,   1, 30,      0,   0,  0,  1, {0, 0, 2.0f}, {45, 0, 0}},
  {18, "BABOCHKA",         "BALISONG",  5, 3,  1,   1, 40,  25000,  50,  0,  1, {0, 0, 1.8f}, {45, 0, 0}},
  {19, "KERAMBIT",         "KARAMBIT",  5, 3,  1,   1, 50, 100000, 100, 10,  1, {0, 0, 1.7f}, {15, 180, 0}},
  {20, "SHIELD",           {},          5, 2,  1,   1,  0,   5000,  25,  0,  0, {0, 0, 14},   {0, 0, 90}},
  {21, "TOZ34",            {},          2, 0,  2,  20, 14,  25000, 200, 10,  7, {0, 0, 2.3f}, {0, 0, 0}},
  {22, "HK416",            {},          0, 0, 30, 120,  9,  50000, 250, 12,  5, {0, 0, 2.3f}, {180, 90, 90}},
  {23, "CROSSBOW",         {},          3, 0,  1,  20, 75,  50000, 250, 12,  2, {0, 0, 2.3f}, {0, 0, 0}},
  {24, "MPX",              {},          1, 0, 30, 150,  8,  50000, 250, 12,  4, {0, 0, 2.3f}, {0, 0, 0}},
  {25, "USP",              {},          4, 1, 12,  36,  5,  10000,  50, 12,  2, {0, 0, 2.3f}, {90, 0, 0}},
  {26, "TEC9",             {},          1, 0, 20, 100,  7,  50000, 250, 12,  4, {0, 0, 2.3f}, {0, 0, 0}},
  {27, "FNSCARL",          {},          0, 0, 20, 120,  9,  60000, 300, 12,  7, {0, 0, 2.3f}, {0, 0, 0}},
  {28, "PPSH",             {},          1, 0, 30, 120,  7,  50000, 250,  0,  4, {0, 0, 2.3f}, {90, 0, 0}},
}};
// clang-format on

/// A weapon's shown damage and the value each upgrade track reaches at level 1, 2, 3; 0 ends a
/// track (a weapon without a track has all three 0).
struct UpgradeSteps {
  int id;
  int shownDamage;
  std::array<int, 3> dmg;
  std::array<int, 3> clip;
  std::array<int, 3> ammo;
};

// clang-format off
inline constexpr std::array<UpgradeSteps, 29> kUpgradeSteps = {{
  // id shown  up_dmg        up_clip       up_ammo
  { 0,   7, { 8,  0, 0}, {31, 32,  0}, {100, 110, 128}},
  { 1,   5, { 6,  0, 0}, {31, 32, 33}, {140, 160, 200}},
  { 2,   6, { 7,  0, 0}, { 7,  8,  0}, { 27,  30,  36}},
  { 3,  50, {55, 60, 0}, {11, 12, 13}, { 24,  30,  39}},
  { 4,   5, { 6,  0, 0}, { 8,  0,  0}, { 38,  42,  48}},
  { 5,  60, {70, 85, 0}, { 0,  0,  0}, {  0,   0,   0}},
  { 6,  50, {55, 60, 0}, { 0,  0,  0}, {  0,   0,   0}},
  { 7,  55, {60, 70, 0}, { 0,  0,  0}, {  0,   0,   0}},
  { 8,  65, {70, 80, 0}, { 0,  0,  0}, {  0,   0,   0}},
  { 9,   8, { 9,  0, 0}, {31, 32, 33}, {100, 115, 132}},
  {10,   7, { 8,  0, 0}, {26, 27, 30}, {160, 170, 187}},
  {11,   7, { 8,  0, 0}, {11, 12,  0}, { 35,  40,  60}},
  {12,  25, {27, 30, 0}, {11, 12, 13}, { 66,  84, 104}},
  {13,   9, {10,  0, 0}, {22, 24, 26}, {110, 125, 156}},
  {14,   8, { 9,  0, 0}, { 8,  9,  0}, { 40,  46,  54}},
  {15,  60, {65, 75, 0}, { 0,  0,  0}, { 30,  35,  45}},
  {16,   7, { 8,  0, 0}, {35, 40, 50}, {160, 175, 204}},
  {17,  30, {35, 40, 0}, { 0,  0,  0}, {  0,   0,   0}},
  {18,  40, {45, 50, 0}, { 0,  0,  0}, {  0,   0,   0}},
  {19,  50, {55, 60, 0}, { 0,  0,  0}, {  0,   0,   0}},
  {20, 100, {120, 140, 0}, { 0, 0,  0}, {  0,   0,   0}},
  {21,  14, {16,  0, 0}, { 0,  0,  0}, { 22,  26,  32}},
  {22,   9, {10,  0, 0}, {31, 32, 34}, {130, 140, 170}},
  {23,  75, {80, 95, 0}, { 0,  0,  0}, { 22,  25,  30}},
  {24,   8, { 9,  0, 0}, {31, 32, 35}, {160, 175, 204}},
  {25,   5, { 6,  7, 0}, {15, 18,  0}, { 40,  46,  54}},
  {26,   7, { 8,  0, 0}, {23, 27, 32}, {120, 150, 192}},
  {27,   9, {10,  0, 0}, {22, 24, 26}, {140, 160, 182}},
  {28,   7, { 8,  0, 0}, {31, 32, 35}, {130, 150, 180}},
}};
// clang-format on

/// One catalogue skin (the arguments of the SkinInv constructor); `shownName` is empty when the
/// skin is shown under its own name.
struct CatalogueSkin {
  int id;
  int wid;
  std::string_view weaponname;
  std::string_view skinname;
  std::string_view shownName;
  int crystal;
  int coin;
  int level;
};

// clang-format off
inline constexpr std::array<CatalogueSkin, 51> kCatalogueSkins = {{
  // id wid weaponname         skinname       shown      crystal coin  level
  { 0, 18, "BABOCHKA",       "BLUE",        {},         5,  2500,  0},
  { 1, 18, "BABOCHKA",       "CAMOUFLAGE",  {},         5,  2500,  0},
  { 2, 18, "BABOCHKA",       "GOLD",        {},        11,  5500,  5},
  { 3, 18, "BABOCHKA",       "KELT",        {},        25, 12500,  8},
  { 4, 18, "BABOCHKA",       "SHARK",       {},        46, 23000, 12},
  { 5, 14, "DEAGLE",         "BLACK_SNAKE", "SNAKE",   12, 12000, 10},
  { 6, 19, "KERAMBIT",       "BLUE",        {},         5,  5000,  0},
  { 7, 19, "KERAMBIT",       "CAMOUFLAGE",  {},         5,  5000,  0},
  { 8, 19, "KERAMBIT",       "GOLD",        {},        11, 11000,  5},
  { 9, 19, "KERAMBIT",       "RED",         {},        25, 25000, 12},
  {10, 19, "KERAMBIT",       "RED_ART",     "ART",     50, 50000, 14},
  {11, 10, "KRISS VECTOR",   "OWL",         {},        25, 25000,  0},
  {12,  3, "L96",            "ALLIGATOR",   {},        35, 35000, 10},
  {13,  9, "M4A1",           "WOLF",        {},        30, 30000,  0},
  {14, 17, "TACTICAL",       "ALLIGATOR",   {},        50, 15000,  8},
  {15, 17, "TACTICAL",       "BLOOD",       {},        30,  9000,  6},
  {16, 17, "TACTICAL",       "CAMOUFLAGE",  {},         5,  1500,  0},
  {17, 17, "TACTICAL",       "GOLD",        {},        11,  3300,  5},
  {18, 17, "TACTICAL",       "HOME",        {},        30,  9000,  6},
  {19, 12, "VINTOREZ",       "ORANGE",      "VOLTRANE", 21, 21000, 14},
  {20, 12, "VINTOREZ",       "TIGER",       {},        50, 50000,  0},
  {21,  0, "AK47",           "BEAR",        {},        45, 45000,  0},
  {22,  1, "MP5",            "PIRANHA",     {},        30, 30000,  0},
  {23,  2, "SPAS12",         "ORANGE",      "VOLTRANE", 15, 15000,  0},
  {24, 11, "JACKHAMMER",     "STONE",       {},        25, 25000,  0},
  {25,  2, "SPAS12",         "VULKAN",      {},        30, 30000,  0},
  {26, 13, "ASVAL",          "NEON",        {},        50, 50000,  0},
  {27, 13, "ASVAL",          "ORANGE",      "VOLTRANE", 21, 21000,  0},
  {28, 23, "CROSSBOW",       "CAMOUFLAGE",  {},        20, 20000,  0},
  {29, 23, "CROSSBOW",       "WOOD",        {},        30, 30000, 15},
  {30, 14, "DEAGLE",         "CYBER",       {},        15, 15000, 12},
  {31, 22, "HK416",          "BLACK",       {},        10, 10000,  0},
  {32, 22, "HK416",          "GOLD",        {},        15, 15000,  0},
  {33, 22, "HK416",          "CAMOUFLAGE",  {},        20, 20000,  0},
  {34, 22, "HK416",          "RED",         {},        50, 50000, 20},
  {35,  9, "M4A1",           "STEAMPUNK",   {},        30, 30000,  0},
  {36, 15, "MAUSER",         "GOLD",        {},        30, 30000,  0},
  {37, 24, "MPX",            "WOOD",        {},        25, 25000, 12},
  {38, 24, "MPX",            "YELLOW",      {},        25, 25000, 15},
  {39, 16, "THOMPSON1928A1", "GOLD",        {},        10, 10000,  0},
  {40, 21, "TOZ34",          "CYBER",       {},        25, 25000, 12},
  {41, 20, "SHIELD",         "STOP",        {},         5,  5000,  0},
  {42, 20, "SHIELD",         "POLICE",      {},         5,  5000,  0},
  {43, 20, "SHIELD",         "GREYCAMO",    {},         7,  7000,  6},
  {44, 20, "SHIELD",         "GREENCAMO",   {},         7,  7000,  6},
  {45, 20, "SHIELD",         "ABSTRACT",    {},         7,  7000,  6},
  {46, 20, "SHIELD",         "BLUE",        {},        10, 10000,  8},
  {47, 20, "SHIELD",         "CRYSTAL",     {},        10, 10000,  8},
  {48, 20, "SHIELD",         "AMERICAN",    {},        12, 12000,  8},
  {49, 20, "SHIELD",         "FLASH",       {},        18, 18000, 15},
  {50, 20, "SHIELD",         "LION",        {},        20, 20000, 15},
}};
// clang-format on

/// The three weapon-upgrade tracks (also the track ids of the buy message).
enum class UpgradeTrack : int { Ammo = 0, Clip = 1, Damage = 2 };
inline constexpr int kUpgradeTrackCount = 3;
/// Highest level of any upgrade track.
inline constexpr int kUpgradeMaxSteps = 3;

/// The price of one upgrade step, as the decimal texts the shop shows and parses.
struct UpgradePrice {
  std::string_view coin;
  std::string_view crystal;
};

/// Upgrade prices by track and by the level already bought (the price of the next step).
inline constexpr std::array<std::array<UpgradePrice, kUpgradeMaxSteps>, kUpgradeTrackCount> kUpgradePrices = {{
    {{{"3000", "3"}, {"9000", "9"}, {"27000", "27"}}},       // ammunition
    {{{"3000", "3"}, {"9000", "9"}, {"27000", "27"}}},       // magazine
    {{{"9000", "9"}, {"18000", "18"}, {"999000", "999"}}},  // damage
}};

/// The weapon-upgrade tracks as PerkData: id, name (also the picture key) and predecessor
/// (-1 = none); maximum level and bonus are 0 for every track.
struct UpgradeTrackSpec {
  int id;
  std::string_view n;
  int prev;
};
inline constexpr std::array<UpgradeTrackSpec, kUpgradeTrackCount> kUpgradeTracks = {{
    {0, "AMMO", -1},
    {1, "CLIP", 0},
    {2, "DAMAGE", 1},
}};

/// Weapons whose shop shows no magazine track: ammunition then damage, with no prerequisite.
inline constexpr std::array<int, 3> kNoClipTrackWeapons = {15, 21, 23};
/// Explosives: a body they kill is thrown up rather than pushed away from the killer.
inline constexpr std::array<int, 3> kExplosiveWeapons = {5, 6, 8};
/// Scoped weapons: the zoom-or-fire action raises and lowers their scope.
inline constexpr std::array<int, 5> kScopedWeapons = {3, 12, 15, 22, 23};
/// Knives: the zoom-or-fire action swings them.
inline constexpr std::array<int, 3> kKnifeWeapons = {17, 18, 19};

/// Whether weapon ID is in TABLE (one of the tables above).
template <size_t N>
constexpr bool WeaponIn(const std::array<int, N>& table, int id) {
  return std::find(table.begin(), table.end(), id) != table.end();
}

/// The class perks; `prev` is the perk that needs a level first (-1 = none) and `cost[L]` the
/// price factor of the step from level L to L + 1 (× 1000 coins, or crystals).
struct PerkSpec {
  int id;
  std::string_view n;
  int maxlevel;
  int bonus;
  int prev;
  std::array<int, 10> cost;
};

inline constexpr int kPerkHealth = 0;
inline constexpr int kPerkRegeneration = 1;
inline constexpr int kPerkArmor = 2;
inline constexpr int kPerkUltimate = 3;
inline constexpr int kPerkSpecial = 4;

// clang-format off
inline constexpr std::array<PerkSpec, 5> kPerks = {{
  {kPerkHealth,       "HEALTH",       10, 5, -1,                {1, 3, 6, 9, 12, 15, 18, 21, 24, 27}},
  {kPerkRegeneration, "REGENERATION",  5, 1, kPerkHealth,       {1, 3, 6, 9, 12}},
  {kPerkArmor,        "ARMOR",        10, 5, kPerkRegeneration, {1, 3, 6, 9, 12, 15, 18, 21, 24, 27}},
  {kPerkUltimate,     "ULTIMATE",      5, 1, -1,                {1, 3, 6, 9, 12}},
  {kPerkSpecial,      "SPECIAL",       5, 1, kPerkUltimate,     {1, 3, 6, 9, 12}},
}};
// clang-format on

/// Seconds of the class skill's cooldown before the ULTIMATE perk's bonus is taken off.
inline constexpr int kSkillCooldownBase = 30;

/// Health, armour and speed (percent) of each class before perks: assault, scout, heavy, sniper.
struct ClassBase {
  int health;
  int armor;
  int speed;
};
inline constexpr std::array<ClassBase, 4> kClassBase = {{
    {120, 0, 100},
    {100, 0, 114},
    {140, 0, 78},
    {80, 0, 90},
}};

/// The loadout every class starts with, by weapon name, slots primary to melee, no skins.
inline constexpr std::array<std::array<std::string_view, 4>, 4> kDefaultLoadouts = {{
    {"AK47", "COLT1911", "GRENADE", "TACTICAL"},
    {"MP5", "COLT1911", "GRENADE", "TACTICAL"},
    {"SPAS12", "COLT1911", "GRENADE", "TACTICAL"},
    {"L96", "COLT1911", "GRENADE", "TACTICAL"},
}};

/// Purchase kinds of the buy message: the class byte c of send_buy(c, iid, currency).
inline constexpr int kBuyWeapon = 0;  // iid = weapon id
inline constexpr int kBuySkin = 1;    // iid = skin id
/// An upgrade step of weapon W; iid = the track id.
constexpr int BuyUpgradeKind(int w) { return 100 + w; }
/// A perk step of class C; iid = the perk id.
constexpr int BuyPerkKind(int c) { return 200 + c; }

/// Currencies of the buy message.
inline constexpr int kCurrencyNone = -1;
inline constexpr int kCurrencyCoin = 0;
inline constexpr int kCurrencyCrystal = 1;
