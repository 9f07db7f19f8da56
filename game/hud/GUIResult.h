// The results screen shown after a match: the texts the game-end message fills.
#pragma once
#include <string>

#include "engine/scene/Component.h"

class GUIResult : public engine::Component {
 public:
  static inline GUIResult* cs = nullptr;
  static inline bool show = false;
  /// Experience and gold earned in the match, as decimal texts.
  static inline std::string sExp;
  static inline std::string sGold;
  /// The match's result as the score banner last said it.
  static inline std::string result;

  void Awake() override { cs = this; }
  static void SetActive(bool val) { show = val; }

  static void ResetStatics() {
    cs = nullptr;
    show = false;
    sExp.clear();
    sGold.clear();
    result.clear();
  }
};
