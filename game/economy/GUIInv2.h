// Loadouts: one WeaponSet per class, their saved choices, and the state of the home screen's
// weapon list.
#pragma once
#include <algorithm>
#include <array>
#include <glm/glm.hpp>
#include <string>

#include "engine/scene/Component.h"
#include "game/economy/WeaponSet.h"

class WeaponInv;

/// The loadout component (one instance, on the "GUI" object). All loadout state is static.
class GUIInv2 : public engine::Component {
 public:
  static inline GUIInv2* cs = nullptr;
  /// One loadout per class 0..3.
  static inline std::array<WeaponSet, 4> weaponset;
  /// The class being shown and edited (0..3).
  static inline int currclass = 0;
  /// `currclass` kept within 0..3, for indexing the loadouts and the class tables.
  static int ShownClass() { return std::clamp(currclass, 0, 3); }
  /// The slot being edited (0 primary .. 3 melee).
  static inline int currslot = 0;
  /// The slot whose weapon the menu's preview soldier holds when it is built next.
  static inline int previewslot = 0;
  /// The list row last hovered or touched, or null.
  static inline WeaponInv* lastw = nullptr;
  static inline glm::vec2 scroll{0.0f};

  void Awake() override;
  /// Content loaded: the default loadouts.
  void LoadEnd() override;

  /// Sets every class's default loadout (no skins); weapons missing from the catalogue stay null.
  static void LoadSet();
  /// Re-applies the saved loadouts of the signed-in account on top of the current ones; only
  /// owned weapons that fit the slot (and, for primaries, the class) and owned skins of the
  /// slot's weapon are taken.
  static void LoadSetPrefs();
  /// Puts W into the current class's loadout at `currslot` and saves it; the preview soldier
  /// follows for every slot but the special one.
  static void EquipWeapon(WeaponInv* w);
  /// Clears the skin of the current class's `currslot` and deletes its saved key.
  static void ResetSkin();
  /// Restarts the pop-in animation of the pictures the list shows for the current class and slot.
  static void ResetFx();

  /// Whether W is offered in the list of CLASSID at SLOT: same slot and, for primaries, same class.
  static bool Fits(const WeaponInv& w, int classid, int slot);

  /// Preference key of the weapon of CLASSID at SLOT for the signed-in account
  /// ("weaponset_2_primary_1234"); the skin key is this + "_skin".
  static std::string WeaponKey(int classid, int slot);
  static std::string SkinKey(int classid, int slot);

  static void ResetStatics();
};
