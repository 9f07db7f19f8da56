// The menu screens of the real start scene, rendered for real (SDL's offscreen driver, Mesa's
// GLES) once the start-up content is loaded, and compared with small golden images with a
// tolerance: the main menu, the shop, the lobby, the server list and the rating table at 720
// pixels high. Every other screen is saved beside them (bin/screens/menu_*.png) to be looked at.
// VOLTRANE_UPDATE_GOLDEN=1 rewrites the goldens; VOLTRANE_MENU_SHOTS_HEIGHT=1440 renders the
// whole set at another height instead (by hand, no comparison).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/core/FrameLoop.h"
#include "engine/core/Platform.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "engine/render/Png.h"
#include "engine/render/WindowPlatform.h"
#include "game/content/CLoader.h"
#include "game/core/Config.h"
#include "game/core/Game.h"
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
#include "tests/support/Golden.h"

namespace fs = std::filesystem;
using engine::TexturePtr;

namespace {

// Content is loaded well before this frame; the screens are shot after it, one every kStep.
constexpr long kStart = 700;
constexpr long kStep = 12;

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

struct Shot {
  std::string name;
  std::function<void()> setup;
  bool golden = false;
};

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

struct MenuScreens : ::testing::Test {
  std::string prefs =
      (fs::temp_directory_path() / ("menu_screens_" + std::to_string(::getpid()))).string();
  void TearDown() override {
    game::Shutdown();
    engine::Settings::ResetAll();
    engine::Time::Reset();
    engine::Application::SetDataPath("");
    std::remove(prefs.c_str());
  }
};

TEST_F(MenuScreens, EveryScreenLooksAsItShould) {
  int h = 720;
  if (const char* e = std::getenv("VOLTRANE_MENU_SHOTS_HEIGHT")) h = std::max(360, std::atoi(e));
  int w = h * 16 / 9;
  bool compare = h == 720;
  fs::path dir = fs::path(VOLTRANE_BIN_DIR) / "screens";
  fs::create_directories(dir);
  std::vector<Shot> shots = AllShots();
  engine::WindowOptions o;
  o.width = w;
  o.height = h;
  std::vector<std::string> files;
  for (size_t k = 0; k < shots.size(); ++k) {
    std::string file = (dir / (shots[k].name + "_" + std::to_string(h) + ".png")).string();
    fs::remove(file);
    files.push_back(file);
    o.screenshots.push_back({kStart + kStep * static_cast<long>(k + 1), file});
  }
  game::DefineSettings();
  engine::Settings::Set("prefs.file", prefs);
  engine::Settings::Set("lang", "en");
  engine::Settings::Set("master.port", "1");  // nothing answers: the test sets the profile itself
  engine::Settings::Set("seed", "7");
  engine::Application::SetDataPath(std::string(VOLTRANE_BIN_DIR) + "/data");
  std::unique_ptr<engine::Platform> platform = engine::CreateWindowPlatform(o);
  ASSERT_TRUE(platform) << "the offscreen driver gives a GLES 3 context";
  game::Boot();
  engine::FrameLoop loop(*platform);
  // The pointer rests in a corner where nothing reacts to it.
  engine::InputInject::PointerMove(static_cast<float>(w - 2), static_cast<float>(h - 2));
  while (engine::Time::frameCount < kStart) {
    loop.RunFrame(1.0f / 30.0f);
    if (CLoader::proceed && GUIMain::show && !GUIMain::auth) Profile();
  }
  ASSERT_TRUE(CLoader::proceed) << "the start-up content loads within " << kStart << " frames";
  for (size_t k = 0; k < shots.size(); ++k) {
    shots[k].setup();
    for (long f = 0; f < kStep; ++f) loop.RunFrame(1.0f / 30.0f);
  }
  platform.reset();
  for (size_t k = 0; k < shots.size(); ++k) {
    SCOPED_TRACE(shots[k].name);
    TexturePtr shot = engine::ReadPngFile(files[k]);
    ASSERT_TRUE(shot) << files[k];
    if (compare && shots[k].golden) golden::Expect(shots[k].name + "_720", shot);
  }
}

}  // namespace
