// The menu shell: sign-in state, the online counter and the switch that hides every menu screen.
#pragma once
#include <string>

#include "engine/scene/Component.h"

/// The menu shell's state. The home and sign-in screens are drawn by the GUI pass added with the
/// toolkit; what the links need is here: the sign-in flag and texts, the shown flag, HideAll
/// (the one place that knows every screen) and Connect.
class GUIMain : public engine::Component {
 public:
  static inline GUIMain* cs = nullptr;
  /// The home screen is active.
  static inline bool show = false;
  /// The master server has accepted the player.
  static inline bool auth = false;
  /// Developer switch that hides the menus (also set while an advert is open).
  static inline bool hidegui = false;
  /// Status text of the sign-in screen.
  static inline std::string sAuth = "...";
  /// Online counter text.
  static inline std::string sInfo;

  void Awake() override { cs = this; }

  static void SetActive(bool val) { show = val; }
  /// Hides every menu screen before another one is shown.
  static void HideAll();
  /// Starts a match connection to Client.IP:Client.PORT.
  static void Connect();

  static void ResetStatics();
};
