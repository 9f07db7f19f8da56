// libFuzzer target: arbitrary bytes through the game link's reader and its message handlers.
// The roster and the HUD live for the whole run, as in the client; after every input they are
// put back as they were built, and what else the messages change is reset.
#include <cstddef>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "game/state/Config.h"
#include "game/hud/HUD.h"
#include "game/net/Client.h"
#include "game/weapons/Shooter.h"
#include "game/world/PLC.h"
#include "tests/fuzz/FeedStream.h"
#include "tests/fuzz/Fresh.h"

namespace {
PLC* roster = nullptr;
HUD* hud = nullptr;
// Copies of both as built, which every input starts from.
const PLC* freshRoster = nullptr;
const HUD* freshHud = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::log::SetQuiet(true);
  game::DefineSettings();
  // Never connected: the handlers that close the link find nothing open.
  engine::GameObject::Create("Main")->AddComponent<Client>();
  engine::GameObject* round = engine::GameObject::Create("Round");
  roster = round->AddComponent<PLC>();
  hud = round->AddComponent<HUD>();
  freshRoster = new PLC(*roster);
  freshHud = new HUD(*hud);
  Shooter::InitWeapons();  // the client builds its weapon table at start-up
  fuzz::MarkBuilt();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FeedStream(data, size, [](std::span<const uint8_t> msg) {
    Client::ProcessData(msg);
  });
  PLC::Clear();  // the avatars go as the client lets them go
  *roster = *freshRoster;
  *hud = *freshHud;
  fuzz::ResetKeepingInstance<PLC>();
  fuzz::ResetKeepingInstance<HUD>();
  fuzz::ResetAfterInput();
  return 0;
}
