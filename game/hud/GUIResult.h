// The results screen shown after a match: the outcome, the final scoreboard from the roster as
// it was at the game end, the experience and gold earned, and the ways on: back to the menu or
// straight into the next game.
#pragma once
#include <array>
#include <optional>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/scene/Component.h"
#include "game/world/Player.h"

class GUIResult : public engine::Component {
 public:
  static inline GUIResult* cs = nullptr;
  static inline bool show = false;
  /// Experience and gold earned in the match, as decimal texts ("0" until a game end sets them).
  static inline std::string sExp = "0";
  static inline std::string sGold = "0";
  /// The match's result as the score banner last said it.
  static inline std::string result;
  /// The roster copied at the game end, and the local player's slot in it.
  static inline std::array<std::optional<Player>, 10> pl;
  static inline int localID = -1;

  std::string sReward = "НАГРАДА", sContinuePlay = "ИГРАТЬ ЕЩЁ", sExitToMenu = "ВЫЙТИ В МЕНЮ";
  engine::TexturePtr tSlide, tExp, tGold;
  float slidetime = 0.0f, slidex = -1.0f;

  void Awake() override;
  void LoadEnd() override;
  void OnGUI() override;
  static void SetActive(bool val) { show = val; }
  /// Copies every player of the roster (names, teams, classes and scores) for the board.
  static void CopyData();
  /// The copied player of slot ID, or null.
  static const Player* GetPlayer(int id);
  /// The shine's offset after a pass at NOW lasting DT: it sweeps for 1.5 s out of every 3.5 s.
  void StepShine(float now, float dt);

  static void ResetStatics();
};
