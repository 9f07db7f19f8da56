/*
 * Maps a slot number to the matching weapon or skin field and reads ids through that mapping. The
 * non-const accessors return a reference to the field, so a caller can assign through them.
 */
#include "game/economy/WeaponSet.h"

#include "game/economy/SkinInv.h"
#include "game/economy/WeaponInv.h"

WeaponInv*& WeaponSet::WeaponAt(int slot) {
  switch (slot) {
    case kSlotPrimary: return primary;
    case kSlotSecondary: return secondary;
    case kSlotSpecial: return special;
    default: return melee;
  }
}

// The cast picks the non-const overload, which writes nothing; without it this method would call
// itself forever.
WeaponInv* WeaponSet::WeaponAt(int slot) const { return const_cast<WeaponSet*>(this)->WeaponAt(slot); }

SkinInv*& WeaponSet::SkinAt(int slot) {
  switch (slot) {
    case kSlotPrimary: return skin_primary;
    case kSlotSecondary: return skin_secondary;
    case kSlotSpecial: return skin_special;
    default: return skin_melee;
  }
}

SkinInv* WeaponSet::SkinAt(int slot) const { return const_cast<WeaponSet*>(this)->SkinAt(slot); }

int WeaponSet::WeaponId(int slot) const {
  // WeaponAt sends any unknown number to melee, so without this check slot 7 would report the
  // melee weapon's id.
  if (slot < 0 || slot >= kSlotCount) return kNoSkin;
  const WeaponInv* w = WeaponAt(slot);
  return w ? w->id : kNoSkin;
}

int WeaponSet::SkinId(int slot) const {
  if (slot < 0 || slot >= kSlotCount) return kNoSkin;
  const SkinInv* k = SkinAt(slot);
  return k ? k->id : kNoSkin;
}
