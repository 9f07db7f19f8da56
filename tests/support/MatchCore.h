// The base scene object "Core" of a match as the game tests need it: the roster and the HUD on it,
// the settings defined, the clock at zero and a match begun (as by a connect); the whole game is
// shut down after the test.
#pragma once
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "game/state/Config.h"
#include "game/state/Match.h"
#include "game/core/Game.h"
#include "game/hud/HUD.h"
#include "game/world/PLC.h"

namespace testsupport {

struct MatchCore : ::testing::Test {
  PLC* plc = nullptr;
  HUD* hud = nullptr;
  void SetUp() override {
    game::DefineSettings();
    engine::Time::Reset();
    engine::GameObject* o = engine::GameObject::Create("Core");
    plc = o->AddComponent<PLC>();
    hud = o->AddComponent<HUD>();
    Match::Begin();
  }
  void TearDown() override { game::Shutdown(); }
};

}  // namespace testsupport
