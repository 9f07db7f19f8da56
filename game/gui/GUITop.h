// The top bar of the menus: the player's two balances.
#pragma once
#include <string>

#include "engine/scene/Component.h"

class GUITop : public engine::Component {
 public:
  static inline GUITop* cs = nullptr;
  static inline int iCrystal = 0;
  static inline int iCoin = 0;
  static inline std::string sCrystal = "0";
  static inline std::string sCoin = "0";

  void Awake() override { cs = this; }

  static void ResetStatics() {
    cs = nullptr;
    iCrystal = 0;
    iCoin = 0;
    sCrystal = "0";
    sCoin = "0";
  }
};
