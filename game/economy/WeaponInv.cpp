/*
 * Builds a catalogue weapon and prepares what the weapon screen shows of it. The constructor takes
 * a first icon from the built-in images, and LoadIconWeapon replaces it once content is there.
 * SetTTX turns raw figures into texts and bar fractions, and SetUpgrade stores the upgrade steps;
 * both can be called again, as they overwrite earlier results.
 */
#include "game/economy/WeaponInv.h"

#include <fmt/format.h>

#include <cmath>

#include "game/economy/EconomyData.h"

namespace {

// Bars of the weapon screen are full at these figures.
constexpr float kDamageFull = 100.0f;
constexpr float kShieldProtectionFull = 150.0f;
constexpr float kFirerateFull = 500.0f;
constexpr float kRecoilFull = 10.0f;
constexpr float kClipFull = 50.0f;
constexpr float kAmmoFull = 200.0f;

// A number in the shortest form of up to seven significant digits (3 -> "3", 0.9 -> "0.9"), so
// float noise such as 0.90000004 does not show.
std::string DefaultNumber(float v) { return fmt::format("{:.7g}", v); }

// Replaces the contents of out. Values of zero or less are left out, so 10, 15, 0 gives a track of
// two steps.
void AppendSteps(std::vector<int>& out, int a, int b, int c) {
  out.clear();
  for (int v : {a, b, c})
    if (v > 0) out.push_back(v);
}

}  // namespace

WeaponInv::WeaponInv(int id_, std::string weaponname_, int classid_, int clip_, int ammo_, int dmg_, glm::vec3 pos_,
                     glm::vec3 rot_, int coin_, int crystal_, int slot_, int level_, int force_)
    : id(id_),
      weaponname(std::move(weaponname_)),
      classid(classid_),
      clip(clip_),
      ammo(ammo_),
      dmg(dmg_),
      pos(pos_),
      rot(rot_),
      crystal(crystal_),
      coin(coin_),
      sCrystal(std::to_string(crystal_)),
      sCoin(std::to_string(coin_)),
      slot(slot_),
      level(level_),
      force(force_),
      localname(weaponname) {
  // Needs Icons::lookup installed beforehand; otherwise img stays null until LoadIconWeapon.
  img = Icons::Find(IconNamesBuiltin(weaponname));
}

// Remade when img has changed since the last call, or when an icon exists but no silhouette came
// out of the last attempt.
const engine::TexturePtr& WeaponInv::WhiteIcon() const {
  if (whiteOf_ != img || (!white_ && img)) {
    white_ = Icons::MakeWhite(img);
    whiteOf_ = img;
  }
  return white_;
}

// Keeps the name's case. "Big Gun" gives "w/i_Big Gun" then "w/i_Big"; a one-word name gives a
// single entry, so it is not looked up twice.
std::vector<IconName> WeaponInv::IconNamesBuiltin(const std::string& w) {
  std::vector<IconName> names{{IconSource::Builtin, "w/i_" + w}};
  std::string first = "w/i_" + Icons::FirstWord(w);
  if (first != names.back().name) names.push_back({IconSource::Builtin, first});
  return names;
}

std::vector<IconName> WeaponInv::IconNamesLoaded(const std::string& w) {
  std::vector<IconName> names{{IconSource::Pack, "i_" + Icons::Lower(w)}};
  std::string first = "i_" + Icons::Lower(Icons::FirstWord(w));
  if (first != names.back().name) names.push_back({IconSource::Pack, first});
  names.push_back({IconSource::Builtin, "404_weapon_default_icon"});
  return names;
}

void WeaponInv::LoadIconWeapon() {
  img = Icons::Find(IconNamesLoaded(weaponname));
}

float WeaponInv::FireRatePerMinute(float firerate, int clip_, float reloadtime) {
  float cycle = static_cast<float>(clip_) * firerate + reloadtime;
  // Guards the division when interval, magazine and reload time are all zero.
  if (cycle <= 0.0f) return 0.0f;
  // With 30 shots 0.1 s apart and a 2 s reload, a cycle lasts 5 s, which gives 360 shots a minute.
  return 60.0f / cycle * static_cast<float>(clip_);
}

void WeaponInv::SetTTX(int damage, float firerate, float recoil, int clip_, int ammo_, float reloadtime) {
  float rate = FireRatePerMinute(firerate, clip_, reloadtime);
  // A recoil of 0.05 shows as 5 and fills half the bar.
  float r = recoil > 0.0f ? recoil * 100.0f : 1.0f;
  sDamage = std::to_string(damage);
  sFirerate = std::to_string(std::lround(rate));
  sRecoil = DefaultNumber(r);
  sClip = std::to_string(clip_);
  sAmmo = std::to_string(ammo_);
  // The shield's figure is measured against 150, so 75 fills half its bar, where another weapon
  // would fill three quarters.
  fDamage = static_cast<float>(damage) / (id == kShieldWeapon ? kShieldProtectionFull : kDamageFull);
  fFirerate = rate / kFirerateFull;
  fRecoil = r / kRecoilFull;
  fClip = static_cast<float>(clip_) / kClipFull;
  fAmmo = static_cast<float>(ammo_) / kAmmoFull;
  fFireratestock = firerate;
  fReloadtime = reloadtime;
}

void WeaponInv::SetUpgrade(int d0, int d1, int d2, int c0, int c1, int c2, int a0, int a1, int a2) {
  AppendSteps(up_dmg, d0, d1, d2);
  AppendSteps(up_clip, c0, c1, c2);
  AppendSteps(up_ammo, a0, a1, a2);
}
