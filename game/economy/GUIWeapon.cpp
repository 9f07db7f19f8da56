/*
 * Keeps the state behind the weapon screen: which weapon, skin and upgrade track are selected, and
 * how far each weapon has been upgraded. The upgrades message fills the level table, and the level
 * and price lookups read it for the selected track. All of this state is static and shared with
 * other screens, and the same message also writes the class perk levels and key in GUIChar.
 * SetActive builds the tracks on its first call, so a track can be selected only after that.
 */
#include "game/economy/GUIWeapon.h"

#include <algorithm>
#include "game/economy/GUIChar.h"
#include "game/weapons/Shooter.h"

#include "engine/scene/GameObject.h"
#include "game/economy/WeaponInv.h"

void GUIWeapon::Awake() { cs = this; }

void GUIWeapon::SetActive(bool v) {
  show = v;
  showconfirm = false;
  currency = kCurrencyNone;
  // Only hiding clears the selection; showing leaves `wpn` and `skin` as they were.
  if (!v) {
    if (go) engine::GameObject::Destroy(go);
    go = nullptr;
    // The renderers belong to the preview model just destroyed.
    mrGun = nullptr;
    mrButt = nullptr;
    wpn = nullptr;
    skin = nullptr;
    currupgrade = nullptr;
  }
  ry = 90.0f;
  scroll = glm::vec2(0.0f);
  InitWeaponUpgrade();
}

void GUIWeapon::InitWeaponUpgrade() {
  // Track 0 marks the whole set as built, so later calls keep the existing objects and
  // `currupgrade` stays valid.
  if (perks[0]) return;
  for (const UpgradeTrackSpec& t : kUpgradeTracks) {
    // A predecessor must come earlier in the table, otherwise its place is still empty here and
    // the link becomes null.
    PerkData* prev = t.prev >= 0 ? perks[static_cast<size_t>(t.prev)].get() : nullptr;
    perks[static_cast<size_t>(t.id)] = std::make_unique<PerkData>(t.id, std::string(t.n), 0, 0, std::vector<int>{}, prev);
  }
}

namespace {

// The selected track's id for a negative argument, else the argument.
int TrackOf(int currperk_id) {
  if (currperk_id >= 0) return currperk_id;
  return GUIWeapon::currupgrade ? GUIWeapon::currupgrade->id : -1;
}

// The bought level of TRACK in U, or -1 for an unknown track.
int LevelOf(const WeaponUpgrades& u, int track) {
  switch (static_cast<UpgradeTrack>(track)) {
    case UpgradeTrack::Ammo: return u.ammo;
    case UpgradeTrack::Clip: return u.clip;
    case UpgradeTrack::Damage: return u.dmg;
  }
  // GetPrice takes -1 as no price, while GetCurrLevel clamps it to 0.
  return -1;
}

}  // namespace

int GUIWeapon::GetCurrLevel(int currperk_id) {
  int track = TrackOf(currperk_id);
  if (!wpn || wpn->id < 0 || wpn->id >= kWeaponPlaces) return 0;
  // A level the server reports beyond the track's steps counts as the last step.
  return std::clamp(LevelOf(wp[static_cast<size_t>(wpn->id)], track), 0, GetMaxLevel(track));
}

int GUIWeapon::GetMaxLevel(int currperk_id) {
  if (!wpn) return 0;
  switch (TrackOf(currperk_id)) {
    case static_cast<int>(UpgradeTrack::Ammo): return static_cast<int>(wpn->up_ammo.size());
    case static_cast<int>(UpgradeTrack::Clip): return static_cast<int>(wpn->up_clip.size());
    case static_cast<int>(UpgradeTrack::Damage): return static_cast<int>(wpn->up_dmg.size());
    default: return 0;
  }
}

void GUIWeapon::GetPrice(int wid, std::string& sCoin, std::string& sCrystal) {
  int track = TrackOf(-1);
  if (track < 0 || track >= kUpgradeTrackCount || wid < 0 || wid >= kWeaponPlaces) return;
  int level = LevelOf(wp[static_cast<size_t>(wid)], track);
  // A track at its last step has no next price.
  if (level < 0 || level >= kUpgradeMaxSteps) return;
  // The bought level is the index of the next step: at level 2 the entry [track][2] prices the
  // step from 2 to 3.
  const UpgradePrice& p = kUpgradePrices[static_cast<size_t>(track)][static_cast<size_t>(level)];
  sCoin = std::string(p.coin);
  sCrystal = std::string(p.crystal);
}

bool GUIWeapon::HasClipTrack(const WeaponInv& w) {
  if (w.slot != 0 && w.slot != 1) return false;
  return !WeaponIn(kNoClipTrackWeapons, w.id);
}

void GUIWeapon::ResetStatics() {
  cs = nullptr;
  show = false;
  wpn = nullptr;
  skin = nullptr;
  go = nullptr;
  ry = 90.0f;
  currupgrade = nullptr;
  for (auto& p : perks) p.reset();
  wp = {};
  showconfirm = false;
  currency = kCurrencyNone;
  mrGun = nullptr;
  mrButt = nullptr;
  orgtex.reset();
  orgtex2.reset();
  scroll = glm::vec2(0.0f);
}

// ---------------------------------------------------------------- handlers of the master link

void GUIWeapon::recv_upgrades(const mastermsg::RecvUpgrades& m) {
  for (size_t k = 0; k < GUIChar::perktree.size(); ++k)
    for (size_t l = 0; l < PerkDataTree::kPlaces; ++l)
      GUIChar::perktree[k].perklevel[l] = m.perks[k * PerkDataTree::kPlaces + l];
  for (int i = 0; i < kWeaponPlaces; ++i) {
    // Three values per weapon, in the order ammo, clip, damage: weapon 5 reads places 15, 16 and
    // 17.
    size_t o = static_cast<size_t>(i) * 3;
    int ammo = m.upgrades[o], clip = m.upgrades[o + 1], dmg = m.upgrades[o + 2];
    wp[static_cast<size_t>(i)] = WeaponUpgrades(ammo, clip, dmg);
    Shooter::SetWeaponDataUpgrades(i, clip, ammo);
  }
  GUIChar::key = m.key;
  currupgrade = nullptr;
}
