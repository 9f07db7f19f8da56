/*
 * Turns one row of skin data into a catalogue entry, deriving its price strings and texture names
 * once; img stays null until LoadIconSkin runs.
 */
#include "game/economy/SkinInv.h"

// localname and diffuse read the members, not the moved-from parameters, so skinname and
// weaponname must stay declared before them.
SkinInv::SkinInv(int id_, int wid_, std::string weaponname_, std::string skinname_, int crystal_, int coin_,
                 int level_)
    : id(id_),
      skinname(std::move(skinname_)),
      wid(wid_),
      weaponname(std::move(weaponname_)),
      localname(skinname),
      diffuse("d_" + Icons::Lower(Icons::FirstWord(weaponname)) + "_" + Icons::Lower(skinname)),
      level(level_),
      crystal(crystal_),
      coin(coin_),
      sCrystal(std::to_string(crystal_)),
      sCoin(std::to_string(coin_)) {}

std::vector<IconName> SkinInv::IconNames(const std::string& w, const std::string& k) {
  return {{IconSource::Pack, "i_" + Icons::Lower(Icons::FirstWord(w)) + "_" + Icons::Lower(k)},
          {IconSource::Builtin, "404_weapon_skin_icon"}};
}

void SkinInv::LoadIconSkin() { img = Icons::Find(IconNames(weaponname, skinname)); }
