#include "game/content/Map.h"

#include "engine/core/Log.h"
#include "game/content/CLoader.h"
#include "game/core/Console.h"
#include "game/world/PLC.h"

void Map::recv_auth(const gamemsg::RecvAuth& m) {
  // A map that cannot be a pack name can never be loaded, so the match cannot start: leave it.
  if (!CLoader::IsPlainName(m.mapname)) {
    engine::Log("Client - recv_auth: map name refused ({} bytes)", m.mapname.size());
    Console::Command("dropmenu");
    return;
  }
  mapname = m.mapname;
  gamemode = m.gamemode;
  if (PLC::cs) PLC::cs->localID = m.localID;
  CLoader::LoadLevel(m.mapname, CLoader::map_version);
}
