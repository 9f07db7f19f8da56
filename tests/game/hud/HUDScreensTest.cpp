// The HUD in the real start scene, rendered for real (SDL's offscreen driver, Mesa's GLES) over
// the scene once the start-up content is loaded: alive (compared with a small golden), dead,
// in preparation and at the decided end of a match, at 720 pixels high (the goldens) or at the
// height of VOLTRANE_HUD_SHOTS_HEIGHT (by hand, no comparison). Every shot is saved in
// bin/screens/hud_*.png to be looked at.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Time.h"
#include "engine/input/Input.h"

#include "game/content/CLoader.h"
#include "game/content/Map.h"
#include "game/hud/GUIResult.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDLoader.h"
#include "game/hud/HUDMessage.h"
#include "game/hud/HUDSelect.h"
#include "game/hud/HUDScore.h"
#include "game/menus/GUIMain.h"
#include "game/player/ControllTouch.h"
#include "game/player/GUIOptions.h"
#include "game/menus/Screens.h"
#include "game/weapons/Shooter.h"
#include "game/state/Match.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"
#include "tests/support/SceneShots.h"
#include "tests/support/TinyWorld.h"

using engine::TexturePtr;

namespace {

// A match under way: the local player of team 0 with the assault class, the rifle in hand, a
// pistol, grenades and a knife in its loadout.
void InMatch(int health) {
  if (!Match::Current()) Match::Begin();
  Screens::HideAll();
  // The menu's backdrop goes off with its camera in a match: the HUD is seen over a plain clear.
  GUIMain::SetActiveCamera(false);
  PLC::cs->localID = 0;
  PLC::Create(0, "PLAYER1", 12);
  PLC::UpdatePlayer(0, 0, 0, 100, 100, {0, 25, 5, 17}, {255, 255, 255, 255});
  PLC::SelectWeapon(0, 0);
  PLC::Create(1, "VIPER", 7);
  PLC::UpdatePlayer(1, 1, 1, 100, 100, {1, 25, 6, 17}, {255, 255, 255, 255});
  if (Weapon* w = Shooter::Get(0)) {
    w->sCurrclip = "24";
    w->sCurrammo = "90";
  }
  HUD::SetActive(true);
  PLC::Health(0, health, 30);
  HUD::UpdatePoints(40, 15);
  HUD::SetTimer(192, 192);
}

// Ten players on both teams and a spectator, with their scores.
void Roster() {
  const char* names[] = {"PLAYER1", "VIPER", "NOVA", "KRAKEN", "ORION", "BLAZE", "FROST", "HAWK", "RAVEN", "ZEUS"};
  for (int i = 1; i < 10; ++i) {
    PLC::Create(i, names[i], 3 + i);
    PLC::UpdatePlayer(i, i == 9 ? 2 : i % 2, i % 4, 100, 100, {1, 25, 6, 17}, {255, 255, 255, 255});
  }
  for (int i = 0; i < 9; ++i) PLC::SetScore(i, 1200 - i * 110, 9 - i, i / 2, 1500 - i * 130);
}

using sceneshots::Shot;

std::vector<Shot> AllShots() {
  return {
      {"hud_alive",
       [] {
         InMatch(70);
         HUD::SetDamage(0, 34);
         HUD::SetScoreName("ТОЧКА ЗАХВАЧЕНА", 30.0f);
       },
       true},
      {"hud_dead", [] { InMatch(0); }},
      {"hud_touch",
       [] {
         InMatch(100);
         engine::Input::touchDevice = true;  // a phone
       },
       true},
      {"hud_menu",
       [] {
         engine::Input::touchDevice = false;
         InMatch(100);
         HUD::SetEscapeMenu(true);
       }},
      {"hud_menu_touch",
       [] {
         engine::Input::touchDevice = true;  // the pause menu of a phone
         InMatch(100);
         HUD::SetEscapeMenu(true);
       }},
      {"hud_settings",
       [] {
         engine::Input::touchDevice = false;
         InMatch(100);
         HUD::SetEscapeMenu(true);
         GUIOptions::SetActive(true);
       }},
      {"hud_scoped",
       [] {
         GUIOptions::SetActive(false);
         HUD::SetEscapeMenu(false);
         InMatch(80);
         GUIMain::SetActiveCamera(true);  // a scene behind the scope's clear middle
         Shooter::cw = 3;
         Shooter::inZoom = true;
       }},
      {"hud_reload",
       [] {
         Shooter::inZoom = false;
         Shooter::cw = -1;
         InMatch(80);
         Shooter::inReload = true;
         Shooter::reload_start = engine::Time::time;
         Shooter::reload_end = engine::Time::time + 1.0f;
       }},
      {"hud_select",
       [] {
         Shooter::inReload = false;
         InMatch(100);
         HUD::SetActive(false);
         HUDSelect::SetActive(true);
       },
       true},
      {"hud_loading",
       [] {
         HUDSelect::SetActive(false);
         HUDLoader::SetMap("map2", "");
       }},
      {"hud_loading_wait", [] { HUDLoader::SetMap("null", ""); }},
      {"hud_chat",
       [] {
         HUDLoader::SetActive(false);
         InMatch(90);
         Roster();
         HUDMessage::AddChat(1, "push the point", 0);
         HUDMessage::AddChat(2, "what the fuck", 0);
         HUDMessage::AddChat(0, "covering left", 1);
         HUDMessage::AddDeath(0, 1, 0);
         HUDMessage::AddDeath(2, 0, 4);
         HUDMessage::AddDeath(3, 4, 17);
         HUDMessage::AddSkill(0, 30);
         HUDMessage::SetChatEdit(true, 1);
         HUDMessage::sEdit = "on my way";
       }},
      {"hud_score",
       [] {
         HUDMessage::SetChatEdit(false, 0);
         Match::Begin();  // a new match: the chat and the kill feed start empty
         InMatch(90);
         Roster();
         HUDScore::servername = "VOLTRANES SERVER #1";
         HUDScore::show = true;
       },
       true},
      {"result",
       [] {
         HUDScore::show = false;
         InMatch(90);
         Roster();
         GUIResult::CopyData();
         GUIResult::sExp = "120";
         GUIResult::sGold = "35";
         PLC::Clear();
         HUD::SetActive(false);
         GUIResult::result = HUD::cs->sWin;
         Screens::Show(Screen::Result);
       },
       true},
      {"hud_prepare",
       [] {
         InMatch(100);
         HUD::SetPrepare(5);
         HUD::SetKillName("VIPER");
       }},
      {"hud_end",
       [] {
         InMatch(55);
         Match::Current()->round.TimerPrepare = 0;
         HUD::SetScoreName(HUD::cs->sWin, 999.0f);
         HUD::SetSplit(true);
       }},
      // Last, since it brings up the local body and its camera: two team mates and two enemies
      // (one marked by the radar) in front, the capture zone ahead, a placed shield just hit,
      // the touch controls with the grenade ready on its key.
      {"hud_tags",
       [] {
         HUD::SetSplit(false);
         HUD::spliteffect = false;
         HUD::cs->scorename = false;
         HUD::cs->drawkillname = false;
         engine::Input::touchDevice = true;
         InMatch(90);
         tiny::Floor();
         PLC::Spawn(0, {0, 0, 0}, 0.0f);
         const struct {
           int id, team;
           const char* name;
           glm::vec3 at;
           int health;
         } bots[] = {{1, 1, "VIPER", {-2.5f, 0, 9}, 100}, {2, 0, "NOVA", {1.5f, 0, 6}, 60},
                     {3, 1, "KRAKEN", {4, 0, 14}, 35}, {4, 0, "ORION", {-6, 0, 16}, 100}};
         for (const auto& b : bots) {
           PLC::Create(b.id, b.name, 9);
           PLC::UpdatePlayer(b.id, b.team, b.id % 4, 100, 100, {1, 25, 6, 17}, {255, 255, 255, 255});
           PLC::Spawn(b.id, b.at, 180.0f);
           PLC::Health(b.id, b.health, 0);
         }
         PLC::RevealEnemies(4.0f);
         PLC::GetPlayer(3)->mark = false;  // seen by the sight line, not by the radar
         if (Map::cs) {
           engine::GameObject* z = engine::GameObject::Create("capture");
           z->transform.SetPosition({9, 0, 30});
           Map::cs->goCapture = z->handle();
         }
         HUD::cs->pointsteam = 1;
         // The shield's model comes with its weapon pack, which the start-up content leaves out:
         // a bare pool object stands in for it.
         PullObject shield;
         shield.c = GOP::kShield;
         engine::GameObject* g = engine::GameObject::Create("shield");
         g->transform.SetPosition({-1.2f, 0.0f, 4.0f});
         shield.go = g->handle();
         shield.uid = 77;
         shield.t = engine::Time::time + 100.0f;
         GOP::po.push_back(shield);
         HUD::recv_enthealth({77, 60});
       }},
  };
}

struct HUDScreens : sceneshots::Fixture {};

TEST_F(HUDScreens, TheHudOfAMatchLooksAsItShould) {
  sceneshots::ExpectShots(AllShots(), "VOLTRANE_HUD_SHOTS_HEIGHT", prefs);
}

}  // namespace
