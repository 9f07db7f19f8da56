// The combat-side weapon table: per weapon id its model name, slot, class, magazine, timings,
// recoil shake, aim spread, special-weapon timings and the placement in an avatar's hand.
#pragma once
#include <array>
#include <glm/glm.hpp>
#include <string_view>

/// Weapon groups of the combat table; each firing group has its own muzzle flash.
enum class WeaponClass : int {
  Automatic = 0,
  Submachinegun = 1,
  Shotgun = 2,
  Sniper = 3,
  Handgun = 4,
  Special = 5,
  Knife = 6,
};

/// One row of the weapon table: the arguments InitWeapons gives CreateWeapon (name .. reloadtime),
/// SetWeaponData (clip, ammo, firerate) and SetWeaponShake (shake values before quartering; all
/// three 0 for the weapons without shake), and the spread half-range v of `spread` = (v, v, 0).
struct WeaponSpec {
  int id;
  std::string_view name;
  bool canfire;
  int slot;
  int classid;
  float reloadtime;
  int clip;
  int ammo;
  float firerate;
  float shakex;
  float shakey;
  float shakeamount;
  float spread;

  constexpr bool HasShake() const { return shakex != 0.0f || shakey != 0.0f || shakeamount != 0.0f; }
};

/// Number of weapons of the game; weapon ids are 0 .. kWeaponCount - 1.
inline constexpr int kWeaponCount = 29;

// clang-format off
inline constexpr std::array<WeaponSpec, kWeaponCount> kWeaponSpecs = {{
  // id  name              fire   slot class reload clip ammo  firerate  shake x, y, amount  spread
  { 0, "ak47",            true,  0, 0, 1.8f, 30,  90, 0.0774f,  3.0f, 2.0f, 3.0f, 0.03f},
  { 1, "mp5",             true,  0, 1, 1.8f, 30, 120, 0.075f,   1.5f, 0.0f, 2.0f, 0.01f},
  { 2, "spas12",          true,  0, 2, 1.8f,  6,  24, 0.6f,    15.0f, 2.0f, 4.0f, 0.0f},
  { 3, "l96",             true,  0, 3, 1.8f, 10,  20, 1.25f,    4.0f, 4.0f, 5.0f, 0.0f},
  { 4, "colt1911",        true,  1, 4, 1.8f,  7,  35, 0.1554f,  2.0f, 1.0f, 5.0f, 0.0f},
  { 5, "grenade",         false, 2, 5, 1.8f,  1,   1, 1.0f,     0.0f, 0.0f, 0.0f, 0.0f},
  { 6, "mine",            false, 2, 5, 1.8f,  1,   1, 1.0f,     0.0f, 0.0f, 0.0f, 0.0f},
  { 7, "tomahawk",        false, 2, 5, 1.8f,  1,   1, 1.0f,     0.0f, 0.0f, 0.0f, 0.0f},
  { 8, "contact",         false, 2, 5, 1.8f,  1,   1, 1.0f,     0.0f, 0.0f, 0.0f, 0.0f},
  { 9, "m4a1",            true,  0, 0, 1.8f, 30,  90, 0.0719f,  2.0f, 2.0f, 3.0f, 0.015f},
  {10, "kriss",           true,  0, 1, 1.8f, 25, 150, 0.06f,    1.0f, 0.0f, 2.0f, 0.008f},
  {11, "jackhammer",      true,  0, 2, 1.8f, 10,  30, 0.25f,   17.0f, 3.0f, 4.0f, 0.0f},
  {12, "vintorez",        true,  0, 3, 1.8f, 10,  60, 0.25f,    8.0f, 3.0f, 3.0f, 0.0f},
  {13, "asval",           true,  0, 0, 1.8f, 20, 100, 0.0667f,  2.0f, 3.0f, 3.0f, 0.01f},
  {14, "deagle",          true,  1, 4, 1.8f,  7,  35, 0.1667f,  5.0f, 2.0f, 5.0f, 0.0f},
  {15, "mauser98k",       true,  0, 3, 4.0f,  5,  25, 1.1f,     7.0f, 4.0f, 5.0f, 0.0f},
  {16, "thompson1928a1",  true,  0, 1, 1.8f, 30, 150, 0.0857f,  1.5f, 0.2f, 2.0f, 0.01f},
  {17, "tactical",        true,  3, 6, 1.8f,  1,   1, 0.5f,     0.0f, 0.0f, 0.0f, 0.0f},
  {18, "babochka",        true,  3, 6, 1.8f,  1,   1, 0.45f,    0.0f, 0.0f, 0.0f, 0.0f},
  {19, "kerambit",        true,  3, 6, 1.8f,  1,   1, 0.4f,     0.0f, 0.0f, 0.0f, 0.0f},
  {20, "shield",          false, 2, 5, 1.8f,  1,   1, 1.0f,     0.0f, 0.0f, 0.0f, 0.0f},
  {21, "toz34",           true,  0, 2, 2.5f,  2,  20, 1.5f,    20.0f, 2.0f, 2.0f, 0.011f},
  {22, "hk416",           true,  0, 0, 1.8f, 30, 120, 0.075f,   2.0f, 2.0f, 3.0f, 0.0f},
  {23, "crossbow",        true,  0, 3, 1.8f,  1,  20, 1.5f,     1.0f, 0.0f, 2.0f, 0.0f},
  {24, "mpx",             true,  0, 1, 1.8f, 30, 150, 0.07f,    1.0f, 0.0f, 2.0f, 0.009f},
  {25, "usp",             true,  1, 4, 1.8f, 12,  36, 0.1345f,  3.0f, 1.0f, 5.0f, 0.0f},
  {26, "tec9",            true,  0, 1, 1.8f, 20, 100, 0.075f,   1.5f, 0.0f, 2.0f, 0.009f},
  {27, "fnscarl",         true,  0, 1, 1.8f, 20, 120, 0.096f,   2.0f, 2.0f, 3.0f, 0.009f},
  {28, "ppsh",            true,  0, 1, 1.8f, 30, 120, 0.099f,   2.0f, 2.0f, 3.0f, 0.01f},
}};
// clang-format on

/// Timings of the thrown and placed weapons (SetWeaponData2); every other weapon keeps 0.
struct SpecialTiming {
  int id;
  float cooldown;  // seconds before the weapon can be selected again
  float senduse;   // seconds from selecting it to sending the throw
  float enduse;    // seconds from selecting it to switching back
};

inline constexpr std::array<SpecialTiming, 5> kSpecialTimings = {{
    {5, 11.0f, 0.4f, 0.75f},
    {6, 12.0f, 0.0f, 0.35f},
    {7, 10.0f, 0.0f, 0.35f},
    {8, 11.0f, 0.4f, 0.75f},
    {20, 12.0f, 0.1f, 0.45f},
}};

/// Where a weapon model sits in an avatar's hand (SetPWeaponTransform): local position, Euler
/// rotation in degrees and scale. Weapons 5-8 have no entry and keep zero vectors.
struct HandPlacement {
  int id;
  glm::vec3 pos;
  glm::vec3 rot;
  glm::vec3 scl;
};

// clang-format off
inline constexpr std::array<HandPlacement, 25> kHandPlacements = {{
  { 0, {-0.07f, 0.04f, 0.0f},     {2.0f, -92.0f, -84.0f},            {1.25f, 1.25f, 1.25f}},
  { 1, {-0.09f, 0.03f, 0.0f},     {0.51f, -92.09f, -85.61f},         {1.25f, 1.25f, 1.25f}},
  { 2, {-0.06f, 0.03f, -0.01f},   {1.77f, -90.08f, -84.86f},         {1.25f, 1.25f, 1.1f}},
  { 3, {-0.1f, 0.04f, 0.01f},     {2.24f, -91.03f, -90.06f},         {1.35f, 1.35f, 1.2f}},
  { 4, {-0.146f, 0.04f, 0.052f},  {0.0f, 0.0f, -90.0f},              {1.25f, 1.25f, 1.25f}},
  { 9, {-0.031f, 0.021f, -0.012f},{1.504f, -92.424f, -85.568f},      {1.25f, 1.25f, 1.25f}},
  {10, {-0.06f, 0.04f, 0.03f},    {2.6f, -90.95f, -87.1f},           {0.8f, 0.8f, 0.8f}},
  {11, {-0.066f, 0.055f, 0.002f}, {3.5f, -91.5f, -86.5f},            {1.25f, 1.25f, 1.25f}},
  {12, {-0.076f, 0.014f, 0.005f}, {179.097f, 87.91f, 99.41f},        {1.25f, 1.25f, 1.25f}},
  {13, {-0.073f, 0.014f, 0.005f}, {0.0f, 0.0f, -90.0f},              {1.25f, 1.25f, 1.25f}},
  {14, {-0.11f, 0.04f, 0.02f},    {1.46f, -92.23f, -90.16f},         {1.25f, 1.25f, 1.25f}},
  {15, {-0.1f, 0.04f, 0.01f},     {0.0f, 0.0f, -90.0f},              {1.35f, 1.35f, 1.2f}},
  {16, {-0.275f, 0.03f, 0.074f},  {0.0f, 0.0f, -90.0f},              {1.25f, 1.25f, 1.25f}},
  {17, {-0.116f, 0.027f, 0.113f}, {0.0f, -30.0f, -158.0f},           {1.25f, 1.25f, 1.25f}},
  {18, {-0.09f, 0.05f, 0.078f},   {0.0f, -30.0f, -158.0f},           {1.25f, 1.25f, 1.25f}},
  {19, {-0.096f, 0.021f, 0.072f}, {-196.593f, 160.564f, -156.182f},  {1.25f, 1.25f, 1.25f}},
  {20, {-0.275f, 0.03f, 0.074f},  {0.0f, 0.0f, -90.0f},              {1.0f, 1.0f, 1.0f}},
  {21, {-0.06f, 0.036f, 0.063f},  {1.77f, -90.08f, -84.86f},         {1.25f, 1.25f, 1.0f}},
  {22, {-0.031f, 0.021f, -0.012f},{1.504f, -92.424f, -85.568f},      {1.1f, 1.1f, 1.1f}},
  {23, {-0.077f, 0.018f, 0.033f}, {179.097f, 87.91f, 99.41f},        {1.25f, 1.25f, 1.2f}},
  {24, {-0.09f, 0.03f, 0.0f},     {0.51f, -92.09f, -85.61f},         {1.25f, 1.25f, 1.25f}},
  {25, {-0.13f, 0.02f, 0.05f},    {0.0f, -90.0f, -90.0f},            {1.25f, 1.25f, 1.25f}},
  {26, {-0.09f, 0.04f, 0.01f},    {0.0f, -90.0f, -90.0f},            {1.25f, 1.25f, 1.25f}},
  {27, {-0.12f, 0.037f, 0.03f},   {0.0f, -90.0f, -90.0f},            {1.25f, 1.25f, 1.25f}},
  {28, {-0.1f, 0.037f, 0.03f},    {0.0f, -90.0f, -90.0f},            {1.25f, 1.25f, 1.25f}},
}};
// clang-format on

/// The weapons whose `spread` InitWeapons sets, in the order it sets them.
inline constexpr std::array<int, 11> kSpreadOrder = {0, 9, 13, 21, 27, 1, 10, 16, 24, 26, 28};

/// Muzzle-flash templates per weapon class (empty for the classes that have none).
inline constexpr std::array<std::string_view, 7> kMuzzleTemplates = {
    "prefabs/muzzle_automatic_first", "prefabs/muzzle_submachinegun_first", "prefabs/muzzle_shotgun_first",
    "prefabs/muzzle_sniper_first",    "prefabs/muzzle_handgun_first",       "",
    "",
};
inline constexpr std::string_view kMuzzleSilent = "prefabs/muzzle_silent_first";
/// Weapons with a silenced muzzle instead of their class's flash.
inline constexpr std::array<int, 3> kSilentWeapons = {12, 13, 25};

/// The muzzle-flash template of weapon ID (of class CLASSID), or empty when it has none.
constexpr std::string_view MuzzleTemplate(int id, int classid) {
  for (int s : kSilentWeapons)
    if (s == id) return kMuzzleSilent;
  if (classid < 0 || classid >= static_cast<int>(kMuzzleTemplates.size())) return {};
  return kMuzzleTemplates[static_cast<size_t>(classid)];
}
