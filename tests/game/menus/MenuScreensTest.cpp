// The menu screens of the real start scene, rendered for real (SDL's offscreen driver, Mesa's
// GLES) once the start-up content is loaded, and compared with small golden images with a
// tolerance: the main menu, the shop, the lobby, the server list and the rating table at 720
// pixels high. Every other screen is saved beside them (bin/screens/menu_*.png) to be looked at.
// VOLTRANE_UPDATE_GOLDEN=1 rewrites the goldens; VOLTRANE_MENU_SHOTS_HEIGHT=1440 renders the
// whole set at another height instead (by hand, no comparison).
#include <gtest/gtest.h>

#include <functional>

#include "engine/gui/GUI.h"

#include "game/content/CLoader.h"

#include "game/economy/GUIChar.h"
#include "game/economy/GUIInv.h"
#include "game/economy/GUIInv2.h"
#include "game/economy/GUIWeapon.h"
#include "game/menus/GUIDev.h"
#include "game/menus/GUILobby.h"
#include "game/menus/GUIMain.h"
#include "game/menus/GUIName.h"
#include "game/menus/GUIPlay.h"
#include "game/menus/GUIRank.h"
#include "game/menus/GUIServer.h"
#include "game/menus/GUITop.h"
#include "game/menus/Screens.h"
#include "game/menus/WeaponScreen.h"
#include "game/player/Controll.h"
#include "tests/support/SceneShots.h"

using engine::TexturePtr;

namespace {

// A signed-in player with money, statistics, a few owned items and a place in the rating.
void Profile() {
  GUIMain::auth = true;
  GUIMain::sInfo = "24";
  Controll::playername = "PLAYER1";
  GUITop::SetMoney(1500, 20000);
  if (GUIInv::cs) GUIInv::cs->SetStats(1250, 340, 210, 31, 58, 7, 2000, 1000);
  for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 9, 17, 14})
    if (WeaponInv* w = GUIInv::GetWeapon(id)) w->purch = true;
  if (SkinInv* k = GUIInv::GetSkin(21)) k->purch = true;
  GUIWeapon::wp[0] = WeaponUpgrades(2, 1, 0);
  GUIChar::perktree[0].perklevel[kPerkHealth] = 4;
  GUIChar::perktree[0].perklevel[kPerkUltimate] = 2;
  const char* names[] = {"VIPER", "NOVA", "KRAKEN", "ORION", "BLAZE", "FROST", "HAWK", "RAVEN", "ZEUS", "ONYX"};
  for (int i = 0; i < GUIRank::kPageRows; ++i) {
    std::string n = std::string(names[i % 10]) + (i >= 10 ? std::to_string(i) : "");
    if (i == 6) n = "PLAYER1";
    GUIRank::tp[static_cast<size_t>(i)] =
        TopPlayer(0, n, i, 90000 - i * 2100, 900 - i * 17, 300 + i * 5, 60 - i, 100 - i, 30 - i / 3);
  }
  GUIRank::position = 6;
  GUIRank::sProgress = "YOUR PLACE: <color=#FF0>7</color>";
}

using sceneshots::Shot;

std::vector<Shot> AllShots() {
  return {
      {"menu_main", [] { Screens::Show(Screen::Main); }, true},
      {"menu_shop",
       [] {
         WeaponScreen::Open(GUIInv::GetWeapon(0));
         WeaponScreen::cs->SelectTrack(1);
       },
       true},
      {"menu_lobby",
       [] {
         GUILobby::pl = {{1, "VIPER", 0, 0}, {2, "NOVA", 1, 1},  {3, "PLAYER1", 0, 2},
                         {4, "ORION", 1, 3}, {5, "BLAZE", 0, 1}, {6, "FROST", 1, 0}};
         Screens::Show(Screen::Lobby);
         GUILobby::AddChat(2, "hi all");
         GUILobby::AddChat(3, "ready when you are");
         GUILobby::selectclass = 2;
       },
       true},
      {"menu_server",
       [] {
         Screens::Show(Screen::Server);
         GUIServer::cs->OnList(true, {ServerInfo(1, "127.0.0.1", 25001, 6, "map2"),
                                      ServerInfo(2, "127.0.0.1", 25002, 0, "map3"),
                                      ServerInfo(3, "127.0.0.1", 25003, 9, "map6"),
                                      ServerInfo(4, "127.0.0.1", 25004, 2, "map5")});
         GUIServer::cs->currserver = 0;
       },
       true},
      {"menu_rank", [] { Screens::Show(Screen::Rank); }, true},
      {"menu_signin",
       [] {
         GUIMain::auth = false;
         GUIMain::sAuth = "LOST CONNECTION";
         Screens::Show(Screen::Main);
       }},
      {"menu_quit",
       [] {
         GUIMain::auth = true;
         Screens::Show(Screen::Main);
         GUIMain::askquit = true;
       }},
      {"menu_name",
       [] {
         Screens::Show(Screen::Name);
         GUIName::errorname = 3;
       }},
      {"menu_name_edit",
       [] {
         Screens::Show(Screen::Name);
         GUIName::inEdit = true;
         GUIName::errorname = 0;
       }},
      {"menu_shop_skin",
       [] {
         GUIName::inEdit = false;
         WeaponScreen::Open(GUIInv::GetWeapon(13));
         WeaponScreen::cs->SelectSkin(GUIInv::GetSkin(26));
       }},
      {"menu_shop_confirm",
       [] {
         WeaponScreen::Open(GUIInv::GetWeapon(10));
         WeaponScreen::cs->StartBuy();
         GUIWeapon::currency = 1;
       }},
      {"menu_char",
       [] {
         Screens::Show(Screen::Char);
         GUIChar::currperk = GUIChar::perks[kPerkRegeneration].get();
       }},
      {"menu_play", [] { Screens::Show(Screen::Play); }},
      {"menu_play_search",
       [] {
         Screens::Show(Screen::Play);
         GUIPlay::state = 1;
         GUIPlay::UpdateQueue(1, 4);
       }},
      {"menu_stats", [] { Screens::Show(Screen::Stats); }},
      {"menu_dev",
       [] {
         GUIPlay::state = 0;
         Screens::Show(Screen::Dev);
         GUIDev::cs->state = 1;
         GUIDev::LoadMapList(GUIDev::LocalMapDir());
       }},
      {"menu_options", [] { Screens::Show(Screen::Options); }},
  };
}

struct MenuScreens : sceneshots::Fixture {};

TEST_F(MenuScreens, EveryScreenLooksAsItShould) {
  // Nothing answers at the master: the profile is set as soon as the main menu shows.
  sceneshots::ExpectShots(AllShots(), "VOLTRANE_MENU_SHOTS_HEIGHT", prefs, [] {
    if (CLoader::proceed && GUIMain::show && !GUIMain::auth) Profile();
  });
}

}  // namespace
