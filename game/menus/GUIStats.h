// The statistics screen: the player's name, level and experience towards the next level, and
// the lifetime statistics from the master server.
#pragma once
#include <string>

#include "engine/scene/Component.h"

class GUIStats : public engine::Component {
 public:
  static inline GUIStats* cs = nullptr;
  static inline bool show = false;

  std::string sFrags, sDeaths, sKD, sGames, sWinrate, sExp;

  void Awake() override;
  void LoadLang();
  /// The texts again: the language table is loaded after the screens woke up.
  void LoadEnd() override { LoadLang(); }
  void OnGUI() override;

  static void SetActive(bool v) { show = v; }

  static void ResetStatics() {
    cs = nullptr;
    show = false;
  }
};
