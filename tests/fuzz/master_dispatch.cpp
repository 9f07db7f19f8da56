// libFuzzer target: arbitrary bytes through the master link's reader and its message handlers,
// over the real catalogue and menu data. What the messages change is reset after every input
// (only the catalogue's owned flags, which only ever grow, carry over).
#include <cstddef>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "game/state/Config.h"
#include "game/economy/GUIChar.h"
#include "game/economy/GUIInv.h"
#include "game/economy/GUIInv2.h"
#include "game/economy/GUIWeapon.h"
#include "game/menus/GUILobby.h"
#include "game/menus/GUIRank.h"
#include "game/menus/GUIServer.h"
#include "game/net/MasterClient.h"
#include "game/net/MasterProtocol.h"
#include "tests/fuzz/FeedStream.h"
#include "tests/fuzz/Fresh.h"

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
  gui->AddComponent<GUILobby>();
  // The link is never connected, so its sends go nowhere; no game link exists, so a message
  // that would start a match connects nothing.
  engine::GameObject::Create("Main")->AddComponent<MasterClient>()->PostAwake();
  fuzz::MarkBuilt();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bool rated = false;
  fuzz::FeedStream(data, size, [&rated](std::span<const uint8_t> msg) {
    rated = rated || msg[1] == static_cast<uint8_t>(mastermsg::In::rank);
    MasterClient::ProcessData(msg);
  });
  std::vector<ServerInfo>().swap(servers->server);  // lists append across messages
  std::vector<PlayerLobby>().swap(GUILobby::pl);
  GUIInv::key.clear();
  GUIInv::key.shrink_to_fit();
  // The rating table is large and only its page message writes it.
  if (rated) GUIRank::ResetStatics();
  fuzz::ResetAfterInput();
  return 0;
}
