// The map-loading screen shown while a match is being joined: the map's preview, the game mode,
// the map's name and a tip; a back button while the connection is still being prepared.
#pragma once
#include <array>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/gui/Rect.h"
#include "engine/scene/Component.h"

class HUDLoader : public engine::Component {
 public:
  static inline HUDLoader* cs = nullptr;
  static inline bool show = false;
  /// Shown before the map is known (the back button is offered).
  static inline bool preload = true;
  static inline engine::TexturePtr tMap;
  static inline std::string fullname;
  static inline int hintid = 0;

  engine::TexturePtr tLogo, tBack;
  engine::Rect rMap, rBottom, rLogo, rHint, rHintText, rLabelMode, rLabelMap;
  std::string sBack = "НАЗАД", sHint = "СОВЕТ";
  std::array<std::string, 2> sHintMsg;
  std::array<std::string, 4> sGameMode;

  void Awake() override;
  void LoadEnd() override;
  void OnResize() override;
  void OnGUI() override;
  /// Shows the screen for MAPNAME ("null": not known yet, a new tip each time).
  static void SetMap(const std::string& mapname, const std::string& fullname);
  /// Shows or hides the screen; hidden, it lets its map preview go (a large picture that only
  /// this screen draws, set again by the next SetMap).
  static void SetActive(bool val) {
    show = val;
    if (!val) tMap = nullptr;
  }
  /// The back button's rectangle (shown while preloading).
  engine::Rect BackRect() const;

  static void ResetStatics();
};
