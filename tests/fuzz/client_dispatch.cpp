// libFuzzer target: arbitrary bytes through the game link's reader and its message handlers.
// Every input meets a fresh roster and HUD; what the messages change is reset after it.
#include <cstddef>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "game/core/Config.h"
#include "game/hud/HUD.h"
#include "game/net/Client.h"
#include "game/world/PLC.h"
#include "tests/fuzz/FeedStream.h"
#include "tests/fuzz/Fresh.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::log::SetQuiet(true);
  game::DefineSettings();
  // Never connected: the handlers that close the link find nothing open.
  engine::GameObject::Create("Main")->AddComponent<Client>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::GameObject* round = engine::GameObject::Create("Round");
  round->AddComponent<PLC>();
  round->AddComponent<HUD>();
  fuzz::FeedStream(data, size, [](const uint8_t* msg, int32_t len) {
    Packet p(msg, len);  // the queued copy, as the reader makes it
    Client::buffer = {p.Buffer.data(), p.Buffer.size()};
    Client::len = p.Len;
    Client::ProcessData();
    Client::buffer = {};
  });
  engine::GameObject::Destroy(round);
  engine::Scene::CollectDestroyed();
  PLC::ResetStatics();
  HUD::ResetStatics();
  fuzz::ResetAfterInput();
  return 0;
}
