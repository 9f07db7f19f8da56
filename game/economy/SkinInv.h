// One weapon skin of the inventory catalogue: its weapon, prices, required level and textures.
#pragma once
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "game/economy/Icons.h"

/// A catalogue skin. `purch` is written by the master server's inventory message.
class SkinInv {
 public:
  /// The crystal price comes before the coin price here (unlike WeaponInv).
  SkinInv(int id, int wid, std::string weaponname, std::string skinname, int crystal, int coin, int level);

  int id = 0;
  std::string skinname;
  int wid = 0;
  /// The weapon's name as written in the skin table; used only to build texture names.
  std::string weaponname;
  std::string localname;
  engine::TexturePtr img;
  /// Name of the weapon texture the skin puts on the model ("d_kriss_owl"); the butt's is
  /// `diffuse` + "2".
  std::string diffuse;
  bool purch = false;
  int level = 0;
  int crystal = 0;
  int coin = 0;
  std::string sCrystal, sCoin;

  void SetLocalName(const std::string& s) { localname = s; }

  /// Names tried for the icon: the pack texture, then the built-in placeholder.
  static std::vector<IconName> IconNames(const std::string& weaponname, const std::string& skinname);
  void LoadIconSkin();
};
