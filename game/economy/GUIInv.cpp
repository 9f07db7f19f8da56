#include "game/economy/GUIInv.h"

#include <fmt/format.h>
#include "game/content/CLoader.h"
#include "game/menus/GUIMain.h"

#include <algorithm>
#include <cstdint>
#include <cmath>

#include "game/state/Lang.h"
#include "game/economy/GUIInv2.h"
#include "game/weapons/WeaponData.h"

void GUIInv::PostAwake() {
  cs = this;
  if (!weapon[0]) {
    for (const CatalogueWeapon& c : kCatalogueWeapons) {
      auto w = std::make_unique<WeaponInv>(c.id, std::string(c.weaponname), c.classid, c.clip, c.ammo, c.dmg, c.pos,
                                           c.rot, c.coin, c.crystal, c.slot, c.level, c.force);
      if (!c.shownName.empty()) w->SetLocalName(std::string(c.shownName));
      weapon[static_cast<size_t>(c.id)] = std::move(w);
    }
    for (const CatalogueSkin& c : kCatalogueSkins) {
      auto k = std::make_unique<SkinInv>(c.id, c.wid, std::string(c.weaponname), std::string(c.skinname), c.crystal,
                                         c.coin, c.level);
      if (!c.shownName.empty()) k->SetLocalName(std::string(c.shownName));
      skin[static_cast<size_t>(c.id)] = std::move(k);
    }
  }
  LoadLang();
  // With an empty start-up queue the content-loaded broadcast arrived before the catalogue
  // existed, so its icons, figures and default loadouts were set on nothing: set them now.
  if (contentLoaded) {
    LoadIcons();
    SetTTX();
    SetUpgrade();
    GUIInv2::LoadSet();
  }
}

void GUIInv::LoadLang() {
  sStat = Lang::GetString("_STATS");
  sFrags = Lang::GetString("_FRAGS");
  sDeaths = Lang::GetString("_DEATHS");
  sKD = Lang::GetString("_KD");
  sGames = Lang::GetString("_GAMES_TOTAL");
  sWinrate = Lang::GetString("_WIN_RATE");
}

void GUIInv::LoadEnd() {
  contentLoaded = true;
  for (int i = 0; i < kProgressImages; ++i)
    tProgress[static_cast<size_t>(i)] =
        Icons::Find({{IconSource::Builtin, fmt::format("GUI/progress/progress_circle_{}", i)}});
  LoadIcons();
}

void GUIInv::LoadIcons() {
  for (auto& w : weapon)
    if (w) w->LoadIconWeapon();
  for (auto& k : skin)
    if (k) k->LoadIconSkin();
}

void GUIInv::SetTTX() {
  // The figures come from the weapon table's base values, which are what Shooter's records
  // hold before upgrades; reading the table keeps them right on a client without models.
  for (const WeaponSpec& s : kWeaponSpecs) {
    WeaponInv* w = GetWeapon(s.id);
    if (!w) continue;
    w->SetTTX(kUpgradeSteps[static_cast<size_t>(s.id)].shownDamage, s.firerate, s.spread, s.clip, s.ammo,
              s.reloadtime);
  }
}

void GUIInv::SetUpgrade() {
  for (const UpgradeSteps& u : kUpgradeSteps) {
    WeaponInv* w = GetWeapon(u.id);
    if (!w) continue;
    w->SetUpgrade(u.dmg[0], u.dmg[1], u.dmg[2], u.clip[0], u.clip[1], u.clip[2], u.ammo[0], u.ammo[1], u.ammo[2]);
  }
}

WeaponInv* GUIInv::GetWeaponByName(const std::string& weaponname) {
  for (auto& w : weapon)
    if (w && w->weaponname == weaponname) return w.get();
  return nullptr;
}

WeaponInv* GUIInv::GetWeapon(int id) {
  if (id < 0 || id >= kWeaponPlaces) return nullptr;
  return weapon[static_cast<size_t>(id)].get();
}

SkinInv* GUIInv::GetSkin(int id) {
  if (id < 0 || id >= kSkinPlaces) return nullptr;
  return skin[static_cast<size_t>(id)].get();
}

void GUIInv::SetStats(int exp, int frags, int deaths, int gamewin, int gametotal, int level_, int nextexp,
                      int baseexp) {
  // The values come from the master server: their differences are taken in 64 bits, so that no
  // pair of 32-bit values can overflow.
  const int64_t gained = int64_t{exp} - baseexp;
  const int64_t span = int64_t{nextexp} - baseexp;
  sStats[0] = std::to_string(gained);
  sStats[1] = std::to_string(frags);
  sStats[2] = std::to_string(deaths);
  sStats[3] = gametotal == 0
                  ? std::string("0%")
                  : fmt::format("{:.2f}%", static_cast<float>(gamewin) / static_cast<float>(gametotal) * 100.0f);
  sStats[4] = std::to_string(gametotal);
  sStats[5] = std::to_string(level_);
  sStats[6] = std::to_string(span);
  sStats[7] = deaths == 0 ? std::string("0")
                          : fmt::format("{:.2f}", static_cast<float>(frags) / static_cast<float>(deaths));
  sStats[8] = std::to_string(exp);
  // The progress image index must stay inside the 21 images, whatever the server sends (a
  // level span of 0, or experience outside it).
  int p = 0;
  if (span > 0) {
    float f = static_cast<float>(gained) / static_cast<float>(span) * 20.0f;
    p = static_cast<int>(std::trunc(std::clamp(f, 0.0f, static_cast<float>(kProgressImages - 1))));
  }
  progress = p;
  level = level_;
}

void GUIInv::ResetStatics() {
  cs = nullptr;
  for (auto& w : weapon) w.reset();
  for (auto& k : skin) k.reset();
  key.clear();
  for (auto& t : tProgress) t.reset();
  progress = 0;
  level = 1;
  wscale.fill(0.0f);
  wtime.fill(0.0f);
  contentLoaded = false;
}

// ---------------------------------------------------------------- handlers of the master link

void GUIInv::recv_stats(const mastermsg::RecvStats& m) {
  if (GUIInv::cs)
    GUIInv::cs->SetStats(m.exp, m.frags, m.deaths, m.gamewin, m.gametotal, m.level, m.nextexp, m.baseexp);
}

void GUIInv::recv_inv(const mastermsg::RecvInv& m) {
  // Ownership only grows: a 0 byte never takes an item away.
  for (int i = 0; i < static_cast<int>(m.weapons.size()); ++i)
    if (WeaponInv* w = GUIInv::GetWeapon(i); w && m.weapons[static_cast<size_t>(i)] > 0) w->purch = true;
  for (int i = 0; i < static_cast<int>(m.skins.size()); ++i)
    if (SkinInv* k = GUIInv::GetSkin(i); k && m.skins[static_cast<size_t>(i)] > 0) k->purch = true;
  GUIInv::key = m.key;
  GUIInv2::LoadSetPrefs();
  // The home screen rebuilds with the new inventory, unless content is still loading.
  if (!CLoader::inDownload && CLoader::LoadList.empty() && GUIMain::show) {
    GUIMain::SetActive(false);
    GUIMain::SetActive(true);
  }
}
