// Shared by the dispatcher fuzz targets: puts back, after every input, the static state that the
// messages of a link may change, so that an input leaves nothing behind (each input is
// reproducible on its own, and every allocation it makes is freed again or reported as a leak).
// The heavy objects a target builds once (the catalogue, the links) stay; what their messages
// change is reset here.
#pragma once
#include <cstdio>
#include <cstdlib>

#include "engine/core/Prefs.h"
#include "engine/core/Routine.h"
#include "engine/scene/Scene.h"
#include "game/content/CLoader.h"
#include "game/content/Map.h"
#include "game/core/Console.h"
#include "game/core/Main.h"
#include "game/hud/GUIResult.h"
#include "game/hud/HUDIndicator.h"
#include "game/hud/HUDLoader.h"
#include "game/hud/HUDMessage.h"
#include "game/state/Match.h"
#include "game/hud/HUDScore.h"
#include "game/hud/HUDSelect.h"
#include "game/menus/GUILobby.h"
#include "game/menus/GUIMain.h"
#include "game/menus/GUIName.h"
#include "game/menus/GUIPlay.h"
#include "game/menus/GUIRank.h"
#include "game/menus/GUITop.h"
#include "game/net/Client.h"
#include "game/net/GP.h"
#include "game/net/MasterClient.h"
#include "game/player/Controll.h"
#include "game/player/GUIOptions.h"
#include "game/player/Spectator.h"
#include "game/weapons/Shooter.h"
#include "game/world/GOP.h"

namespace fuzz {

/// ResetStatics of a component that exists in the target: everything but its instance pointer.
template <class C>
void ResetKeepingInstance() {
  C* keep = C::cs;
  C::ResetStatics();
  C::cs = keep;
}

/// How many scene objects the target built before the first input.
inline size_t builtObjects = 0;

/// Called at the end of the target's set-up: what exists now is what every input starts from.
inline void MarkBuilt() {
  builtObjects = engine::Scene::Objects().size();
  Match::Begin();  // the inputs play into a match, as after a connect
}

inline void ResetAfterInput() {
  engine::Routines::Clear();  // a map load a message queued
  // What a match builds goes the way the client lets it go when the match is left.
  Controll::DestroyControll();
  Spectator::Destroy();
  GOP::Clear();
  Shooter::Clear();
  engine::Scene::CollectDestroyed();
  // Anything else still standing would carry one input's state into the next.
  const auto& objects = engine::Scene::Objects();
  if (objects.size() > builtObjects) {
    for (size_t i = builtObjects; i < objects.size(); ++i)
      std::fprintf(stderr, "fuzz: scene object \"%s\" outlived its input\n", objects[i]->name.c_str());
    std::abort();
  }
  ResetKeepingInstance<Client>();
  ResetKeepingInstance<MasterClient>();
  ResetKeepingInstance<GUILobby>();
  Main::ResetStatics();
  MainConfig::IP = "127.0.0.1";
  MainConfig::PORT = 8882;
  Console::ResetStatics();
  Controll::ResetStatics();
  CLoader::ResetStatics();
  Map::ResetStatics();
  GP::ResetStatics();
  GUIMain::ResetStatics();
  GUIName::ResetStatics();
  GUITop::ResetStatics();
  GUIPlay::ResetStatics();
  GUIResult::ResetStatics();
  HUDMessage::ResetStatics();
  Match::Begin();  // each input plays into a match of its own, as after a connect
  HUDScore::ResetStatics();
  HUDIndicator::ResetStatics();
  HUDSelect::ResetStatics();
  HUDLoader::ResetStatics();
  GUIOptions::ResetStatics();
  engine::Prefs::DeleteAll();
}

}  // namespace fuzz
