// The game link's handlers as the client has them, for the targets that feed them messages: the
// roster and the HUD live for the whole run; after every input they are put back as they were
// built, and what else the messages change is reset.
#pragma once
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "game/hud/HUD.h"
#include "game/net/Client.h"
#include "game/state/Config.h"
#include "game/weapons/Shooter.h"
#include "game/world/PLC.h"
#include "tests/fuzz/Fresh.h"

namespace fuzz {

struct GameRound {
  PLC* roster = nullptr;
  HUD* hud = nullptr;
  // Copies of both as built, which every input starts from.
  const PLC* freshRoster = nullptr;
  const HUD* freshHud = nullptr;

  void Build() {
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
    MarkBuilt();
  }

  void Reset() {
    PLC::Clear();  // the avatars go as the client lets them go
    *roster = *freshRoster;
    *hud = *freshHud;
    ResetKeepingInstance<PLC>();
    ResetKeepingInstance<HUD>();
    ResetAfterInput();
  }
};

}  // namespace fuzz
