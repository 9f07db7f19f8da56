// libFuzzer target: arbitrary bytes through the game link's reader and its message handlers.
#include <cstddef>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "game/core/Config.h"
#include "game/hud/HUD.h"
#include "game/net/Client.h"
#include "game/world/PLC.h"
#include "tests/fuzz/FeedStream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::log::SetQuiet(true);
  game::DefineSettings();
  engine::GameObject* o = engine::GameObject::Create("Main");
  o->AddComponent<Client>();  // never connected: the handlers that close it find nothing open
  o->AddComponent<PLC>();
  o->AddComponent<HUD>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FeedStream(data, size, [](const uint8_t* msg, int32_t len) {
    Packet p(msg, len);  // the queued copy, as the reader makes it
    Client::buffer = {p.Buffer.data(), p.Buffer.size()};
    Client::len = p.Len;
    Client::ProcessData();
    Client::buffer = {};
  });
  return 0;
}
