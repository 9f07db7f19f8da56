#include "game/economy/WeaponSet.h"

#include "game/economy/SkinInv.h"
#include "game/economy/WeaponInv.h"

WeaponInv*& WeaponSet::Weapon(int slot) {
  switch (slot) {
    case kSlotPrimary: return primary;
    case kSlotSecondary: return secondary;
    case kSlotSpecial: return special;
    default: return melee;
  }
}

WeaponInv* WeaponSet::Weapon(int slot) const { return const_cast<WeaponSet*>(this)->Weapon(slot); }

SkinInv*& WeaponSet::Skin(int slot) {
  switch (slot) {
    case kSlotPrimary: return skin_primary;
    case kSlotSecondary: return skin_secondary;
    case kSlotSpecial: return skin_special;
    default: return skin_melee;
  }
}

SkinInv* WeaponSet::Skin(int slot) const { return const_cast<WeaponSet*>(this)->Skin(slot); }

int WeaponSet::WeaponId(int slot) const {
  const WeaponInv* w = Weapon(slot);
  return w ? w->id : kNoSkin;
}

int WeaponSet::SkinId(int slot) const {
  const SkinInv* k = Skin(slot);
  return k ? k->id : kNoSkin;
}
