// The rating table: the master server's best 500 players, 25 a page over pages 0..19, and the
// player's own place (or the progress towards being rated).
#pragma once
#include <array>
#include <string>

#include "engine/scene/Component.h"
#include "game/net/MasterProtocol.h"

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
  static constexpr int kPageRows = 25;
  static constexpr int kLastPage = kRows / kPageRows - 1;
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
  static inline int currpage = 0;
  static inline std::string sCurrpage = "1-25";

  std::string sNotRanked = "NOT RANKED", sShow = "SHOW", sPlayer = "PLAYER";

  void Awake() override;
  void LoadLang();
  /// The texts again: the language table is loaded after the screens woke up.
  void LoadEnd() override { LoadLang(); }
  void OnGUI() override;

  static void SetActive(bool val);
  /// Requests the current page.
  static void Load();
  /// Turns to page P (kept within 0..19) and requests it; false when P is outside the pages.
  static bool SetPage(int p);
  /// Whether the "show me" button is offered: the player is rated within the stored rows.
  static bool CanShowMe();
  /// The page holding the player's place.
  static int PageOf(int place) { return place / kPageRows; }

  // Handler of the master link (main thread, from its dispatch).
  static void recv_rank(const mastermsg::RecvRank& m);

  static void ResetStatics();
};
