// One weapon of the inventory catalogue: prices, required level, preview placement, the figures
// of the weapon screen and the upgrade steps.
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "game/economy/Icons.h"

/// A catalogue weapon. `purch` is written by the master server's inventory message.
class WeaponInv {
 public:
  WeaponInv(int id, std::string weaponname, int classid, int clip, int ammo, int dmg, glm::vec3 pos,
            glm::vec3 rot, int coin, int crystal, int slot, int level, int force);

  int id = 0;
  std::string weaponname;
  int classid = 0;
  engine::TexturePtr img;
  int clip = 0;
  int ammo = 0;
  int dmg = 0;
  glm::vec3 pos{0.0f};
  glm::vec3 rot{0.0f};
  bool purch = false;
  int crystal = 0;
  int coin = 0;
  std::string sCrystal, sCoin;
  int slot = 0;
  int level = 0;
  int force = 0;
  std::string localname;
  std::string sDamage, sFirerate, sRecoil, sClip, sAmmo;
  float fDamage = 0, fFirerate = 0, fRecoil = 0, fClip = 0, fAmmo = 0;
  float fFireratestock = 0, fReloadtime = 0;
  std::vector<int> up_dmg, up_clip, up_ammo;

  void SetLocalName(const std::string& s) { localname = s; }

  /// Names tried for the first icon, at construction: built-in images only.
  static std::vector<IconName> IconNamesBuiltin(const std::string& weaponname);
  /// Names tried once content is loaded: pack textures by full then first word, then the
  /// built-in default icon.
  static std::vector<IconName> IconNamesLoaded(const std::string& weaponname);
  /// Replaces the icon by the first of IconNamesLoaded found (its white silhouette follows).
  void LoadIconWeapon();
  /// The icon's white silhouette (Icons::MakeWhite), made when first drawn: a match shows only
  /// a few of the catalogue's weapons.
  const engine::TexturePtr& WhiteIcon() const;

  /// Fills the shown figures: rate of fire per minute counting one reload per magazine, recoil
  /// (1 when there is none), and the bar fractions.
  void SetTTX(int damage, float firerate, float recoil, int clip, int ammo, float reloadtime);
  /// The values at upgrade levels 1..3 of each track; zeros end a track.
  void SetUpgrade(int d0, int d1, int d2, int c0, int c1, int c2, int a0, int a1, int a2);

  /// Shots per minute of a weapon with this fire interval, magazine and reload time.
  static float FireRatePerMinute(float firerate, int clip, float reloadtime);

 private:
  mutable engine::TexturePtr white_;
  mutable engine::TexturePtr whiteOf_;  // the icon white_ was made from
};
