/*
 * Holds the loadout of each class as pointers into GUIInv's catalogue, so that catalogue must
 * exist before a loadout is filled. LoadSet puts in the defaults, and LoadSetPrefs, called once
 * the inventory message has marked what is owned, lays the saved choices over them. Running
 * LoadSet again afterwards would put the defaults back. EquipWeapon and ResetSkin change the
 * loadout and the preferences together, so that both agree at the next load.
 */
#include "game/economy/GUIInv2.h"

#include <fmt/format.h>

#include <string_view>

#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "game/core/Main.h"
#include "game/economy/GUIInv.h"

using engine::Prefs;

namespace {

// Indexed by slot number, so the order must follow the slots. The texts are part of the saved
// keys: changing one orphans the choices players have already stored.
constexpr std::array<std::string_view, kSlotCount> kSlotKeyNames = {"_primary_", "_secondary_", "_special_",
                                                                    "_melee_"};
constexpr int kClassCount = 4;

bool ValidClassAndSlot(int c, int slot) { return c >= 0 && c < kClassCount && slot >= 0 && slot < kSlotCount; }

}  // namespace

void GUIInv2::Awake() { cs = this; }

void GUIInv2::LoadEnd() { LoadSet(); }

std::string GUIInv2::WeaponKey(int classid, int slot) {
  if (slot < 0 || slot >= kSlotCount) return {};
  // The account id ends the key, so Main::uid must be set before loading or saving, or the choices
  // land under another key.
  return fmt::format("weaponset_{}{}{}", classid, kSlotKeyNames[static_cast<size_t>(slot)], Main::uid);
}

std::string GUIInv2::SkinKey(int classid, int slot) { return WeaponKey(classid, slot) + "_skin"; }

bool GUIInv2::Fits(const WeaponInv& w, int classid, int slot) {
  // Only primaries are tied to a class; a secondary weapon fits slot 1 of all four classes.
  return w.slot == slot && (slot != kSlotPrimary || w.classid == classid);
}

void GUIInv2::LoadSet() {
  for (int c = 0; c < kClassCount; ++c) {
    WeaponSet& set = weaponset[static_cast<size_t>(c)];
    for (int s = 0; s < kSlotCount; ++s) {
      std::string_view name = kDefaultLoadouts[static_cast<size_t>(c)][static_cast<size_t>(s)];
      set.WeaponAt(s) = GUIInv::GetWeaponByName(std::string(name));
      set.SkinAt(s) = nullptr;
    }
  }
}

void GUIInv2::LoadSetPrefs() {
  for (int c = 0; c < kClassCount; ++c) {
    WeaponSet& set = weaponset[static_cast<size_t>(c)];
    for (int s = 0; s < kSlotCount; ++s) {
      std::string wkey = WeaponKey(c, s);
      // With no saved weapon the slot is left alone, its skin included.
      if (!Prefs::HasKey(wkey)) continue;
      int wid = Prefs::GetInt(wkey, -1);
      WeaponInv* w = GUIInv::GetWeapon(wid);
      // A saved weapon that is unknown, not owned or unfit leaves the current one in place.
      if (w && w->purch && Fits(*w, c, s)) set.WeaponAt(s) = w;
      // A slot with a saved weapon gets its saved skin or none: a skin must never stay on a
      // slot whose weapon it does not belong to.
      SkinInv* chosen = nullptr;
      std::string skey = SkinKey(c, s);
      if (w && Prefs::HasKey(skey)) {
        SkinInv* k = GUIInv::GetSkin(Prefs::GetInt(skey, -1));
        // The last test covers a saved weapon rejected above: the slot then still holds another
        // weapon, and the saved skin would not belong to it.
        if (k && k->purch && k->wid == w->id && set.WeaponAt(s) == w) chosen = k;
      }
      set.SkinAt(s) = chosen;
    }
  }
}

void GUIInv2::EquipWeapon(WeaponInv* w) {
  if (!w || !ValidClassAndSlot(currclass, currslot)) return;
  weaponset[static_cast<size_t>(currclass)].WeaponAt(currslot) = w;
  Prefs::SetInt(WeaponKey(currclass, currslot), w->id);
  // The special slot's throwables make a poor preview, so the soldier keeps the last one.
  if (currslot != kSlotSpecial) previewslot = currslot;
}

void GUIInv2::ResetSkin() {
  if (!ValidClassAndSlot(currclass, currslot)) return;
  weaponset[static_cast<size_t>(currclass)].SkinAt(currslot) = nullptr;
  Prefs::DeleteKey(SkinKey(currclass, currslot));
}

void GUIInv2::ResetFx() {
  for (auto& w : GUIInv::weapon) {
    if (!w || !Fits(*w, currclass, currslot) || w->id < 0 || w->id >= kWeaponPlaces) continue;
    GUIInv::wscale[static_cast<size_t>(w->id)] = 0.0f;
    // Growth is timed from this moment, so the scale has to go back to 0 together with the time.
    GUIInv::wtime[static_cast<size_t>(w->id)] = engine::Time::time;
  }
}

void GUIInv2::ResetStatics() {
  cs = nullptr;
  weaponset = {};
  currclass = 0;
  currslot = 0;
  previewslot = 0;
  lastw = nullptr;
  scroll = glm::vec2(0.0f);
}
