// The rating table: 500 rows filled page by page by the master server, and the player's place.
#pragma once
#include <array>
#include <string>

#include "engine/scene/Component.h"

/// One rating row with its display texts.
struct TopPlayer {
  int gid = 0;
  std::string n;
  int pos = 0;  // 0-based rank
  int exp = 0, f = 0, d = 0, a = 0, h = 0;
  int level = 0;
  std::string sPos, sKD, sF, sD, sA, sH, sEXP, sLV;

  TopPlayer() = default;
  TopPlayer(int gid, std::string n, int pos, int exp, int f, int d, int a, int h, int level);
};

class GUIRank : public engine::Component {
 public:
  static constexpr int kRows = 500;
  /// The place of a player who is not in the rated table.
  static constexpr int kNotRated = 9999;

  static inline GUIRank* cs = nullptr;
  static inline bool show = false;
  static inline std::array<TopPlayer, kRows> tp;
  /// The player's 0-based place, or kNotRated.
  static inline int position = kNotRated;
  /// Progress 0..1 towards being rated.
  static inline float progress = 0.0f;
  static inline std::string sProgress = "0%";
  /// The localised label of the player's place.
  static inline std::string sRatingPos;

  void Awake() override { cs = this; }
  static void SetActive(bool val) { show = val; }

  static void ResetStatics();
};
