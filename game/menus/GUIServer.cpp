#include "game/menus/GUIServer.h"

ServerInfo::ServerInfo(int index_, std::string ip_, int port_, int players_, std::string mapname_)
    : index(index_),
      ip(std::move(ip_)),
      port(port_),
      players(players_),
      gamemode(mapname_ == "map6" || mapname_ == "map7" ? 1 : 0),
      mapname(std::move(mapname_)),
      servername("VOLTRANES SERVER #" + std::to_string(index_)),
      sPlayers(std::to_string(players_) + "/10") {}
