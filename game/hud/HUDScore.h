// The match scoreboard: both teams side by side in roster order (level or class badge, class,
// name, score, frags, deaths, damage), the spectators and the server's name. Held open with Tab
// (or the controller's Back) during a match; the results screen draws the same board from its
// copy of the roster.
#pragma once
#include <array>
#include <string>

#include "engine/gui/Rect.h"
#include "engine/scene/Component.h"
#include "game/world/Player.h"

class HUDScore : public engine::Component {
 public:
  static inline HUDScore* cs = nullptr;
  static inline bool show = false;
  static inline std::string servername = "N/A";

  std::string sPlayer = "ИГРОК", sFrags = "УБИЙСТВ", sDeaths = "СМЕРТЕЙ", sPoints = "ОЧКИ", sDamage = "УРОН",
              sSpectators = "ЗРИТЕЛИ:";
  engine::Rect rBack;
  std::array<engine::Rect, 2> rSide{};
  float tshowlevel = 0.0f;

  void Awake() override;
  void LoadEnd() override { Awake(); }
  void OnResize() override;
  void OnGUI() override;

  /// The whole board (also drawn by the results screen).
  void DrawScore();
  void DrawPlayer(const Player& p, const engine::Rect& r, bool invert);
  /// The class badge's opacity over the level box at NOW in the cycle ending at TSHOWLEVEL (0: the level shows).
  static float BadgeAlpha(float now, float tshowlevel);
  /// The player of roster index I the board shows: the results' copy while they are shown.
  static const Player* Source(int i);

  static void ResetStatics();
};
