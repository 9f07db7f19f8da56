// The home screen's weapon list: the weapons that fit the selected class and slot, a press to
// equip an owned one, and the round view button that opens the weapon shop for the row.
#pragma once
#include <vector>

#include "engine/gui/Rect.h"
#include "game/menus/DragScroll.h"

class WeaponInv;

class InventoryList {
 public:
  static constexpr int kRows = 16;

  /// The weapons listed for CLASSID and SLOT, in catalogue order (owned or not).
  static std::vector<WeaponInv*> Listed(int classid, int slot);
  /// The largest scroll offset for N rows in a view VISIBLE high (reference units scaled).
  static float MaxScroll(int n, float visible);

  static void LoadEnd();
  /// Draws the list (called by the home screen's GUI pass).
  static void Draw();
  /// Opens the weapon shop for W.
  static void View(WeaponInv* w);

  static void ResetStatics();

  static inline menu::DragScroll listDrag;
  static inline float lasty = 0.0f;
  static inline float dtime = 0.0f;
};
