// The weapon shop: one weapon as a turnable model with its skins, stat lines (with the bought
// upgrades), the three upgrade tracks with their prerequisite, prices in coins and crystals
// with their level rules, the buy button and the confirmation that sends the purchase.
#pragma once
#include <array>
#include <string>

#include "engine/scene/Component.h"
#include "game/menus/DragScroll.h"
#include "game/gui/MenuDraw.h"

class WeaponInv;
class SkinInv;

class WeaponScreen : public engine::Component {
 public:
  static inline WeaponScreen* cs = nullptr;

  /// What the buy area offers for the current selection.
  enum class BuyState {
    None,          // nothing to buy here (no weapon, a skin of a weapon not owned, a full track)
    Owned,         // the weapon or skin is owned
    NeedsPrevious, // the selected track's predecessor has no level yet
    Locked,        // the player's level is too low even for crystals
    Offer,         // a purchase can be started
  };

  /// The pending purchase (send_buy(buy_class, buy_id, currency)) and what the dialog shows.
  menu::BuyOffer offer;
  int buy_level = 0;
  int buy_id = 0;
  int buy_class = 0;
  /// The selected track's predecessor is not bought yet.
  bool require = false;
  float backoffset = 0.0f;
  menu::DragScroll listDrag;
  /// Mouse drag over the model turns it.
  bool turning = false;
  float turnx = 0.0f;

  std::string sPurchased, sBack, sBuy, sNoSkin, sRequired, sLevel, sDamage, sFirerate, sRecoil, sClip, sAmmo, sDefend,
      sNeedPrev, sUpgrade;
  std::array<std::string, 4> sWeaponUpgrade, sUpgradeDesc, sUpgradeDescDef;
  std::array<std::string, 3> sPoints;
  /// The description of the selected track, built when it is selected.
  std::string sDesc;

  void Awake() override;
  void LoadLang();
  /// The texts again: the language table is loaded after the screens woke up.
  void LoadEnd() override { LoadLang(); }
  void OnGUI() override;

  /// Opens the shop on W: builds its model and shows the screen.
  static void Open(WeaponInv* w);
  /// Builds the preview model of W (none when no template is found, which is logged).
  static void CreateView(WeaponInv* w);
  /// Selects skin K (none: the weapon's own look) on the model; an owned one is equipped.
  void SelectSkin(SkinInv* k);
  /// Selects upgrade track T (0 ammunition, 1 magazine, 2 damage) and builds its description.
  void SelectTrack(int t);

  /// The tracks shown for W in order (icon 0, 1, 2), and whether track T of W has a
  /// prerequisite that is not met with the bought levels.
  static std::array<int, 3> TracksOf(const WeaponInv& w, int* count);
  static bool NeedsPrevious(const WeaponInv& w, int t);
  /// The bought level of track T of W, kept within the track's step count.
  static int Level(const WeaponInv& w, int t);
  static int Steps(const WeaponInv& w, int t);
  /// The value of track T of W at LEVEL: the catalogue value at 0, the step's value above.
  static int ValueAt(const WeaponInv& w, int t, int level);
  /// The buy area's state for the current selection.
  BuyState Buy() const;
  /// Fills `offer` and the buy fields for the current selection and opens the dialog.
  void StartBuy();

  static void ResetStatics() { cs = nullptr; }

 private:
  void DrawWeapon();
  void DrawSkins();
  void DrawTTX();
  void DrawTTXLine(const Rect& r, const std::string& label, const std::string& val, float fbonus, float fval);
  void DrawCosts();
  void DrawWeaponUpgrade();
  void DrawPerk(const Rect& r, int track, bool drawline);
  void DrawWeaponUpgradeInfo();
  void DrawBuyButton();
};
