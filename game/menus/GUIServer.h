// The server list: the rows the master server sends, and the screen's shown flag.
#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"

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
  static inline GUIServer* cs = nullptr;
  static inline bool show = false;

  std::vector<ServerInfo> server;

  void Awake() override { cs = this; }
  static void SetActive(bool val) { show = val; }

  static void ResetStatics() {
    cs = nullptr;
    show = false;
  }
};
