// The character screen: the class's soldier, its health, armour and speed with the perks'
// effect, the five perks as a tree with their prerequisites, and buying a perk step with coins
// or crystals.
#pragma once
#include <array>
#include <string>

#include "engine/scene/Component.h"
#include "game/gui/MenuDraw.h"

class PerkData;

class CharScreen : public engine::Component {
 public:
  static inline CharScreen* cs = nullptr;

  menu::BuyOffer offer;
  int buy_id = 0;
  int buy_class = 0;
  bool require = false;
  float backoffset = 0.0f;
  std::string sBack, sBuy;
  std::array<std::string, 5> sPerkName, sPerkDesc;

  void Awake() override;
  void LoadLang();
  /// The texts again: the language table is loaded after the screens woke up.
  void LoadEnd() override { LoadLang(); }
  void OnGUI() override;

  /// Selects perk P (its level now is what the price panel shows).
  static void SelectPerk(PerkData* p);

  static void ResetStatics() { cs = nullptr; }

 private:
  void DrawPlayer();
  void DrawTree();
  void DrawPerk(const Rect& r, PerkData* p, bool drawline);
  void DrawTTX();
  void DrawPerkInfo();
  void DrawBuy();
};
