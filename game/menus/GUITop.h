// The top bar of every menu screen: the dark band with the logo, the home, settings and
// full-screen icons, the player's level and name (a button to the name screen), the two
// balances the master server reports, and, over a match, the continue control.
#pragma once
#include <string>

#include "engine/gui/Rect.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/net/MasterProtocol.h"

class GUITop : public engine::Component {
 public:
  static inline GUITop* cs = nullptr;
  /// Phase 0..1 of the continue arrow's animation.
  static inline float backoffset = 0.0f;

  std::string sContinue = "CONTINUE", sOptions = "SETTINGS", sLeaveBattle;
  engine::Rect rLogo, rLogoBack, rLogoLeft, rLogoRight, rLine, rBottom, rFull, rFullCenter;

  void Awake() override;
  void LoadLang();
  void LoadEnd() override;
  void OnResize() override;
  /// The Home key opens the developer map loader while a menu screen is shown.
  void Update() override;

  /// The bar of every menu screen; over a match (the HUD shown) it has the full-screen icon and
  /// the continue control instead of the name box and balances.
  static void DrawMenu();
  /// The same with the match's face chosen by the caller.
  static void DrawMenu(bool inMatch);
  /// The pause menu of a match on a touch screen: the band and logo, then (unless the settings
  /// are open) continue, settings, the debug switch and leaving the battle.
  static void DrawMenuMobile();
  /// The debug switch of the touch pause menu: the key areas and the frame-rate display.
  static void ToggleDebug();
  /// The two balances, as the money message reports them (crystals first).
  static void SetMoney(int crystal, int coin);

  // Handler of the master link (main thread, from its dispatch).
  static void recv_money(const mastermsg::RecvMoney& m);

  static void ResetStatics();

 private:
  void Draw(bool inMatch);
  void DrawBand();
  void DrawMobile();
  /// The frame-rate display object while the debug display is on (it survives scene loads).
  static inline engine::ObjectHandle goAFPS;
  void DrawName();
  void DrawGold();
};
