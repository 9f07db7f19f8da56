// The server list: the game servers the master server reports, filtered by game mode, with the
// selected server's map, a refresh locked for 3 s after each press, connect, and the way to the
// match-making queues.
#pragma once
#include <string>
#include <vector>

#include "engine/gui/Rect.h"
#include "engine/scene/Component.h"
#include "game/menus/DragScroll.h"
#include "game/net/MasterProtocol.h"

/// One server-list row.
struct ServerInfo {
  int index = 0;
  std::string ip;  // dotted address
  int port = 0;
  int players = 0;
  int gamemode = 0;  // 1 for the knife-only maps "map6" and "map7"
  std::string mapname;
  std::string servername;  // "VOLTRANES SERVER #" + index
  std::string sPlayers;    // players + "/10"

  ServerInfo() = default;
  ServerInfo(int index, std::string ip, int port, int players, std::string mapname);
};

class GUIServer : public engine::Component {
 public:
  static constexpr float kRefreshLock = 3.0f;

  static inline GUIServer* cs = nullptr;
  static inline bool show = false;
  /// The mode filter: -1 every server, 0 or 1 only servers of that mode.
  static inline int gamemode = -1;

  std::vector<ServerInfo> server;
  /// Index into `server` of the selected row, or -1.
  int currserver = -1;
  float scroll = 0.0f;
  /// Game time before which refresh is locked.
  float timerefresh = 0.0f;
  menu::DragScroll listDrag;
  float backoffset = 0.0f;
  std::string sRefresh = "REFRESH", sBack = "BACK", sConnect = "CONNECT", sServerName, sServerMap, sServerMode,
              sServerPlayer, sQuick;
  std::string sGameMode[4];

  void Awake() override;
  void LoadLang();
  /// The texts again: the language table is loaded after the screens woke up.
  void LoadEnd() override { LoadLang(); }
  void OnGUI() override;

  static void SetActive(bool val);
  /// The rows the filter shows, as indices into `server`.
  std::vector<int> Visible() const;
  /// The refresh button: empties the list and asks again, unless locked; true when it asked.
  bool Refresh();
  /// Points the game link at the selected server and starts the match; false with none selected.
  bool ConnectSelected();
  /// Replaces or extends the list from a list message.
  void OnList(bool clear, std::vector<ServerInfo> rows);
  /// The name of the listed server at PORT, or "N/A" when the list does not hold it.
  static std::string NameOfPort(int port);
  const ServerInfo* Selected() const;
  /// The back button of this screen, also drawn by the rating and statistics screens.
  bool DrawBackButton();

  // Handler of the master link (main thread, from its dispatch).
  static void recv_list(const mastermsg::RecvList& m);

  static void ResetStatics();

 private:
  void DrawServer(int i, const engine::Rect& r, const ServerInfo& s, int index);
  void DrawScreenMap(const ServerInfo& s);
};
