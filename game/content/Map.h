// The map of the current match: its name and game mode.
#pragma once
#include <string>

#include "engine/scene/Component.h"
#include "game/net/GameProtocol.h"

class Map : public engine::Component {
 public:
  static inline Map* cs = nullptr;
  /// Name of the map pack and scene ("map1" ...).
  static inline std::string mapname;
  /// 0 team match, 1 knife-only match.
  static inline int gamemode = 0;

  void Awake() override { cs = this; }

  /// Handler of the game link: the server's answer to the authentication names the local slot,
  /// the game mode and the map to load.
  static void recv_auth(const gamemsg::RecvAuth& m);

  static void ResetStatics() {
    cs = nullptr;
    mapname.clear();
    gamemode = 0;
  }
};
