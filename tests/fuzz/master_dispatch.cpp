// libFuzzer target: arbitrary bytes through the master link's reader and its message handlers,
// over the real catalogue and menu data.
#include <cstddef>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "game/core/Config.h"
#include "game/economy/GUIChar.h"
#include "game/economy/GUIInv.h"
#include "game/economy/GUIInv2.h"
#include "game/economy/GUIWeapon.h"
#include "game/menus/GUILobby.h"
#include "game/menus/GUIServer.h"
#include "game/net/MasterClient.h"
#include "tests/fuzz/FeedStream.h"

namespace {
GUIServer* servers = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::log::SetQuiet(true);
  game::DefineSettings();
  engine::GameObject* gui = engine::GameObject::Create("GUI");
  servers = gui->AddComponent<GUIServer>();
  gui->AddComponent<GUIInv>()->PostAwake();
  gui->AddComponent<GUIInv2>();
  gui->AddComponent<GUIChar>();
  gui->AddComponent<GUIWeapon>();
  // The link is never connected, so its sends go nowhere; no game link exists, so a message
  // that would start a match connects nothing.
  engine::GameObject::Create("Main")->AddComponent<MasterClient>()->PostAwake();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  servers->server.clear();  // lists append across messages; keep one input's worth
  fuzz::FeedStream(data, size, [](const uint8_t* msg, int32_t len) {
    Packet p(msg, len);
    MasterClient::buffer = {p.Buffer.data(), p.Buffer.size()};
    MasterClient::len = p.Len;
    MasterClient::ProcessData();
    MasterClient::buffer = {};
  });
  return 0;
}
