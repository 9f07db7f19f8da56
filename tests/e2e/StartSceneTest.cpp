// Boots the real start scene (the builder the client runs) and feeds each link's table one
// message per handler: every handler must find the component it works through in the running
// client, not only in unit tests that add their own components.
//
// Adding a component or a handler: put the component into game::Boot's start scene and add a row
// below with a message whose effect shows that the handler reached its owner.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "engine/runtime/FrameLoop.h"
#include "engine/core/Platform.h"
#include "engine/core/Settings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/state/Config.h"
#include "game/core/Console.h"
#include "game/core/Game.h"
#include "game/core/Main.h"
#include "game/economy/GUIInv.h"
#include "game/economy/Icons.h"
#include "game/economy/WeaponInv.h"
#include "game/menus/GUIMain.h"
#include "game/hud/GUIResult.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDMessage.h"
#include "game/hud/HUDScore.h"
#include "game/menus/GUILobby.h"
#include "game/menus/GUIServer.h"
#include "game/menus/CharScreen.h"
#include "game/menus/WeaponScreen.h"
#include "game/menus/GUIDev.h"
#include "game/menus/GUIStats.h"
#include "game/menus/GUIRank.h"
#include "game/menus/GUIPlay.h"
#include "game/net/Client.h"
#include "game/net/MasterClient.h"
#include "game/player/Controll.h"
#include "game/content/CLoader.h"
#include "game/content/Map.h"
#include "game/menus/GUIName.h"
#include "game/menus/GUITop.h"
#include "game/menus/Screens.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/player/GUIOptions.h"
#include "game/state/Account.h"
#include "game/state/Match.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"
#include "tests/support/NetPeer.h"

using testpeer::Bytes;
using testpeer::Encode;

namespace {

// The game keeps its state in statics that outlive a single test, so each test boots the whole
// start scene in SetUp and takes it down again in TearDown. The process id in the preference
// file's name keeps two test processes running at once from sharing a file.
struct StartScene : ::testing::Test {
  std::string prefs = (std::filesystem::temp_directory_path() / ("start_scene_" + std::to_string(::getpid()))).string();
  engine::Platform platform;  // headless
  // Declared after the platform because members are built in order of declaration and the loop
  // takes the platform in its constructor.
  engine::FrameLoop loop{platform};

  void SetUp() override {
    // The settings have to be defined before they can be given values, and the values have to be
    // in place before Boot builds the scene.
    game::DefineSettings();
    engine::Settings::Set("content.startup", "none");
    engine::Settings::Set("prefs.file", prefs);
    engine::Settings::Set("master.port", "1");  // nothing listens: the sign-in fails at once
    game::Boot();
    // Three frames of 16 ms run before each test body, so a test starts from a scene that has
    // already been stepped, with the main menu up.
    for (int i = 0; i < 3; ++i) loop.RunFrame(0.016f);
  }
  void TearDown() override {
    // The game goes down while the test's settings still hold; only then are they reset. The file
    // is removed last, so one written during the shutdown goes too, and a file that was never
    // written is no error.
    game::Shutdown();
    engine::Settings::ResetAll();
    std::remove(prefs.c_str());
  }

  // One message through a link's own dispatch, as its per-frame step delivers it.
  static void ToClient(const Bytes& m) {
    // The message is handled within this call: the table below checks its effect straight
    // afterwards without running a frame.
    Client::ProcessData(m);
  }
  static void ToMaster(const Bytes& m) {
    MasterClient::ProcessData(m);
  }
};

// Both functions look the game's objects up when they are called, not when the table is built, so
// a row can use a player that an earlier row brought in.
struct HandlerCase {
  const char* handler;
  std::function<void()> deliver;
  std::function<bool()> reachedOwner;
};

// The rows share one scene and their order matters. The first makes slot 3 the local player and
// sets the knife-only mode, the next ones fill slots 3 and 4, and the disconnect row empties slot
// 4, so every row about that slot stands above it. Values carry over as well: slot 3 gets the
// weapons {1, 2, 3, 4}, so the later change to index 1 must put weapon 2 in its hands.
TEST_F(StartScene, EveryHandlerFindsItsOwner) {
  Account::Begin();  // the account a sign-in starts, which the wallet goes into
  Match::Begin();  // the match a connect starts, which the chat and the kill feed go into
  const HandlerCase cases[] = {
      {"Client.recv_auth (roster)", [] { ToClient(Encode(gamemsg::RecvAuth{3, 1, "map6"})); },
       [] { return PLC::cs && PLC::cs->localID == 3; }},
      {"Client.recv_special (roster, HUD)", [] { ToClient(Encode(gamemsg::RecvSpecial{3, 0, 0, 0})); },
       [] { return HUD::timeskill > 0.0f; }},
      {"Client.recv_capture (HUD)", [] { ToClient(Encode(gamemsg::RecvCapture{0, 1, 1})); },
       [] { return HUD::cs && HUD::cs->pointsteam == 1; }},
      {"Client.recv_gameend (results, HUD)", [] { ToClient(Encode(gamemsg::RecvGameEnd{120, 40, 0})); },
       [] { return GUIResult::sExp == "120" && HUD::tDevDropMenu > 0.0f; }},
      {"Client.recv_playerinfo (roster)", [] { ToClient(Encode(gamemsg::RecvPlayerInfo{3, "me", 9})); },
       [] { return PLC::GetPlayer(3) && PLC::GetPlayer(3)->playername == "me"; }},
      {"Client.recv_playerupdate (roster)",
       [] { ToClient(Encode(gamemsg::RecvPlayerUpdate{3, 1, 2, 100, 100, {1, 2, 3, 4}, {255, 255, 255, 255}})); },
       [] { return PLC::GetPlayer(3) && PLC::GetPlayer(3)->team == 1; }},
      {"Client.recv_playerupdate (avatar)",
       [] {
         // Slot 4 is the remote player of the table. Its info and update come as a pair, and the
         // row then looks for the avatar's object, which the spawn, attack and kill rows go on to
         // use.
         ToClient(Encode(gamemsg::RecvPlayerInfo{4, "bot", 3}));
         ToClient(Encode(gamemsg::RecvPlayerUpdate{4, 0, 1, 100, 100, {0, 4, 5, 17}, {255, 255, 255, 255}}));
       },
       [] { return PLC::GetPlayer(4) && PLC::GetPlayer(4)->po && PLC::GetPlayer(4)->po->go; }},
      {"Client.recv_pos (roster, avatar)", [] { ToClient(Encode(gamemsg::RecvPos{3, 2, 0, 1, 0, 90, 4})); },
       [] { return PLC::GetPlayer(3) && PLC::GetPlayer(3)->Pos == glm::vec3(2, 0, 1); }},
      {"Client.recv_special kind 2 (weapons, pool)", [] { ToClient(Encode(gamemsg::RecvSpecial{3, 2, 50, 0})); },
       [] {
         // The message puts more than one effect into the pool, so the whole pool is searched for
         // both kinds instead of looking at its last entry as the rows for single effects do.
         bool regen = false, scan = false;
         for (const PullObject& o : GOP::po) regen |= o.c == GOP::kRegen, scan |= o.c == GOP::kScanGreen;
         return regen && scan;
       }},
      {"Client.recv_changeweapon (avatar)", [] { ToClient(Encode(gamemsg::RecvChangeWeapon{3, 1})); },
       [] { return PLC::GetPlayer(3) && PLC::GetPlayer(3)->currwid == 2; }},
      {"Client.recv_reload (avatar)",
       [] {
         // The flag is cleared first, so that finding it set can only be the work of this message.
         // Slot 3 must exist by now, since it is used here without a check.
         PLC::GetPlayer(3)->resetanim = false;
         ToClient(Encode(gamemsg::RecvReload{3}));
       },
       [] { return PLC::GetPlayer(3) && PLC::GetPlayer(3)->resetanim; }},
      {"Client.recv_effect (pool)", [] { ToClient(Encode(gamemsg::RecvEffect{3, 0})); },
       [] { return !GOP::po.empty() && GOP::po.back().c == GOP::kRegen; }},
      {"Client.recv_bolt (pool)", [] { ToClient(Encode(gamemsg::RecvBolt{0, 1, 2, 3, 0, 0, 0})); },
       [] { return !GOP::po.empty() && GOP::po.back().c == GOP::kArrow; }},
      {"Client.recv_detonate (pool)", [] { ToClient(Encode(gamemsg::RecvDetonate{77, 1, 0, 1})); },
       [] { return !GOP::po.empty() && GOP::po.back().c == GOP::kExplosion; }},
      {"Client.recv_specialdrop (avatar)",
       [] {
         // The reload row left this flag set and no frame has run since, so without clearing it
         // this row would pass whatever the handler did.
         PLC::GetPlayer(3)->resetanim = false;
         ToClient(Encode(gamemsg::RecvSpecialDrop{3, 5, 7, 0, 0, 0, 0, 0, 0, 0}));
       },
       [] { return PLC::GetPlayer(3) && PLC::GetPlayer(3)->resetanim; }},
      {"Client.recv_spawn (avatar)", [] { ToClient(Encode(gamemsg::RecvSpawn{4, 5, 0, 5, 90, 60})); },
       [] { return PLC::GetPlayer(4) && PLC::GetPlayer(4)->po && PLC::GetPlayer(4)->po->go->transform.position() == glm::vec3(5, 0, 5); }},
      // A knife-only match (the game mode of the reply above): the spawn put the knife in hand.
      {"Client.recv_attack (avatar)",
       [] {
         // Cleared for the same reason, this time on slot 4. An attack with an empty hit list is
         // enough to start the animation.
         PLC::GetPlayer(4)->resetanim = false;
         ToClient(Encode(gamemsg::RecvAttack{4, {}}));
       },
       [] { return PLC::GetPlayer(4) && PLC::GetPlayer(4)->currwid == 17 && PLC::GetPlayer(4)->resetanim; }},
      {"Client.recv_kill (avatar)", [] { ToClient(Encode(gamemsg::RecvKill{3, 4, 0, 0})); },
       [] { return PLC::GetPlayer(4) && PLC::GetPlayer(4)->health == 0 && !PLC::GetPlayer(4)->po->bc()->enabled(); }},
      {"Client.recv_playerscore (roster)", [] { ToClient(Encode(gamemsg::RecvPlayerScore{4, 30, 2, 1, 250})); },
       [] { return PLC::GetPlayer(4) && PLC::GetPlayer(4)->sFrags == "2"; }},
      {"Client.recv_disconnect (roster)", [] { ToClient(Encode(gamemsg::RecvDisconnect{4})); },
       [] { return PLC::GetPlayer(4) == nullptr; }},
      {"Client.recv_chat (chat)", [] { ToClient(Encode(gamemsg::RecvChat{3, 0, "gg"})); },
       [] { return Match::Current() && !Match::Current()->chat.empty() && Match::Current()->chat.back().msg == "gg"; }},
      {"Client.recv_kill (roster, kill feed)", [] { ToClient(Encode(gamemsg::RecvKill{3, 3, 0, 1})); },
       [] { return Match::Current() && !Match::Current()->death.empty() && Match::Current()->death.back().wid == 1; }},
      {"Client.recv_gameend (results' roster copy)", [] { ToClient(Encode(gamemsg::RecvGameEnd{7, 8, 2})); },
       [] { return GUIResult::GetPlayer(3) != nullptr; }},
      {"Client.recv_health (roster, HUD)", [] { ToClient(Encode(gamemsg::RecvHealth{3, 55, 10})); },
       [] { return HUD::cs && HUD::cs->sHealth == "55"; }},
      {"Client.recv_startround (HUD)", [] { ToClient(Encode(gamemsg::RecvStartRound{0, 300})); },
       [] { return HUD::cs && HUD::cs->TimerRound == 300; }},
      {"Client.recv_setspeed (roster, local player)", [] { ToClient(Encode(gamemsg::RecvSetSpeed{3, 120})); },
       [] { return Controll::speed_factor > 1.1f; }},
      {"MasterClient.recv_list (server list)",
       [] { ToMaster(Encode(mastermsg::RecvList{1, {{2, "127.0.0.1", 25001, 4, "map3"}}})); },
       [] { return GUIServer::cs && GUIServer::cs->server.size() == 1 && GUIServer::cs->server[0].port == 25001; }},
      {"MasterClient.recv_stats (inventory)",
       [] { ToMaster(Encode(mastermsg::RecvStats{500, 10, 5, 3, 6, 7, 900, 100})); },
       [] { return GUIInv::level == 7; }},
      {"MasterClient.recv_inv (catalogue)",
       [] {
         mastermsg::RecvInv m;
         m.weapons[5] = 1;
         ToMaster(Encode(m));
       },
       [] { return GUIInv::GetWeapon(5) && GUIInv::GetWeapon(5)->purch; }},
      {"MasterClient.recv_lobbyplayer (lobby, catalogue)",
       [] { ToMaster(Encode(mastermsg::RecvLobbyPlayer{{{77, "ann", 1, 0}}})); },
       [] { return GUILobby::pl.size() == 1; }},
      {"MasterClient.recv_status (menu)", [] { ToMaster(Encode(mastermsg::RecvStatus{321, 1, 2, 3})); },
       [] { return GUIMain::sInfo == "321"; }},
      {"MasterClient.recv_money (top bar)", [] { ToMaster(Encode(mastermsg::RecvMoney{5, 777})); },
       [] { return Account::CurrentWallet().coin == 777; }},
      {"MasterClient.recv_name (player name)", [] { ToMaster(Encode(mastermsg::RecvName{"newname", 2})); },
       [] { return GUIName::serverName == "newname" && GUIName::errorname == 2; }},
      {"MasterClient.recv_auth_google (identity)",
       [] { ToMaster(Encode(mastermsg::RecvAuthGoogle{"uid42", "secret"})); }, [] { return Main::uid == "uid42"; }},
      {"MasterClient.recv_rcon (console)", [] { ToMaster(Encode(mastermsg::RecvRcon{"rcon says hi"})); },
       [] { return !Console::loglist.empty() && Console::loglist.back() == "rcon says hi"; }},
      {"MasterClient.recv_play (lobby)", [] { ToMaster(Encode(mastermsg::RecvPlay{"127.0.0.1", 25002, 1})); },
       [] { return GUILobby::show && Client::PORT == 25002; }},
      {"MasterClient.recv_chat (lobby)", [] { ToMaster(Encode(mastermsg::RecvChat{77, "gl hf"})); },
       [] { return GUILobby::cm.size() == 1 && GUILobby::cm[0].msg == "gl hf"; }},
      {"MasterClient.recv_mmstatus (play queue)", [] { ToMaster(Encode(mastermsg::RecvMmStatus{1, 3})); },
       [] { return GUIPlay::sFind == "ПОИСК ИГРОКОВ 3/6"; }},
      {"MasterClient.recv_rank (rating)", [] { ToMaster(Encode(mastermsg::RecvRank{57, 0, 0, {}})); },
       [] { return GUIRank::position == 57 && GUIRank::CanShowMe(); }},
  };
  // A failed row is reported by name and the rest still run. As later rows build on earlier ones,
  // one failure can bring others with it: look at the first one reported.
  for (const HandlerCase& c : cases) {
    c.deliver();
    EXPECT_TRUE(c.reachedOwner()) << c.handler << " did not reach its owner in the start scene";
  }
}

// The match is first filled with state that differs from the idle values, then ended by the
// server's message, and each piece is checked to be back at rest.
TEST_F(StartScene, TheEndOfAMatchReleasesEverythingItMadeButTheLocalSlot) {
  ToClient(Encode(gamemsg::RecvAuth{2, 0, "map6"}));
  for (int id : {1, 2}) {
    ToClient(Encode(gamemsg::RecvPlayerInfo{id, "p", 1}));
    // The team is the slot less one, so slot 1 plays for team 0 and slot 2, the local player, for
    // team 1.
    ToClient(Encode(gamemsg::RecvPlayerUpdate{id, id - 1, 0, 100, 100, {1, 2, 3, 4}, {}}));
  }
  // Both messages name the local slot, 2, and so give the HUD a running timer and change the
  // player's speed factor. Had these never moved, the checks for 0 and 1 at the end would prove
  // nothing.
  ToClient(Encode(gamemsg::RecvSpecial{2, 0, 0, 0}));
  ToClient(Encode(gamemsg::RecvSetSpeed{2, 70}));
  HUD::SetActive(true);
  // The pack opens on a worker thread: frames go on until it is there.
  for (int i = 0; i < 1000 && !CLoader::mapBundle; ++i) {
    // The sleep gives the worker real time, as frames alone could run out before it is done: 1000
    // rounds of 5 ms allow at least 5 seconds.
    loop.RunFrame(0.016f);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(CLoader::mapBundle, nullptr) << "the map pack opened";
  ASSERT_GT(HUD::timeskill, 0.0f);

  ToClient(Encode(gamemsg::RecvGameEnd{120, 40, 1}));
  // The message starts a countdown that runs on frame time, so no sleep is needed: 30 frames of
  // 0.25 s offer up to 7.5 seconds, and the loop stops once the countdown reaches 0.
  for (int i = 0; i < 30 && HUD::tDevDropMenu != 0.0f; ++i) loop.RunFrame(0.25f);
  EXPECT_EQ(HUD::tDevDropMenu, 0.0f) << "the match is left a few seconds after its end";
  // Slot 2 is included: the local player's entry goes although its id stays. Slot 0 is empty too,
  // because this way out leads to the results screen and not to the main menu with its preview
  // soldier.
  for (int id = 0; id < PLC::MAX_PLAYERS; ++id) EXPECT_EQ(PLC::GetPlayer(id), nullptr) << "slot " << id;
  EXPECT_EQ(PLC::cs->localID, 2) << "the local slot id is kept";
  EXPECT_EQ(CLoader::mapBundle, nullptr);
  EXPECT_FALSE(HUD::show);
  EXPECT_EQ(HUD::timeskill, 0.0f);
  EXPECT_EQ(Controll::speed_factor, 1.0f);
  EXPECT_TRUE(Screens::IsShown(Screen::Result));
  EXPECT_EQ(GUIResult::sExp, "120") << "the results screen keeps its copy";
}

// Ten matches with everything a match makes (map, avatars, weapons, ragdolls, blood, pooled
// effects): after each, the scene, the physics world, the pool and the roster are as before the
// first, but for what is kept on purpose (the local slot id).
TEST_F(StartScene, TenMatchesLeaveNothingBehind) {
  // With ragdolls on, the kill further down adds joints to the physics world, which the joint
  // counts depend on.
  GUIOptions::ragdoll = 1;
  auto& world = engine::PhysicsWorld::Current();
  for (int i = 0; i < 3; ++i) loop.RunFrame(0.016f);
  auto names = [] {
    // A multiset counts equal names separately, so a second object left under a name already
    // present still shows. A name such as "Player_0(17)" is entered as "Player_0", and objects
    // already marked destroyed are passed over.
    std::multiset<std::string> n;
    // Avatars are named with their object's number: the menu's preview soldier is a new one.
    for (const auto& o : engine::Scene::Objects())
      if (!o->IsDestroyed()) n.insert(o->name.rfind("Player_", 0) == 0 ? o->name.substr(0, o->name.find('(')) : o->name);
    return n;
  };
  // The baseline is taken once, before the first match, and every match is compared with it, so
  // even one object left behind per match is caught.
  const std::multiset<std::string> before = names();
  const int bodies = world.objectCount(), joints = world.jointCount();
  for (int match = 0; match < 10; ++match) {
    ToClient(Encode(gamemsg::RecvAuth{2, 0, "map6"}));
    for (int i = 0; i < 1000 && engine::Scene::CurrentName() != "map6"; ++i) {
      loop.RunFrame(0.016f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(engine::Scene::CurrentName(), "map6") << "match " << match << ": the map is open";
    loop.RunFrame(0.016f);
    ASSERT_GT(world.objectCount(), bodies) << "the map's colliders are in the world";
    // Five players: slots 0, 2 and 4 on team 0, slots 1 and 3 on team 1. Slot 2 is the local one
    // and is the only one sent no spawn.
    for (int id = 0; id < 5; ++id) {
      ToClient(Encode(gamemsg::RecvPlayerInfo{id, "p" + std::to_string(id), 1}));
      ToClient(Encode(gamemsg::RecvPlayerUpdate{id, id % 2, id % 4, 100, 100, {0, 4, 5, 17}, {255, 255, 255, 255}}));
      ToClient(Encode(gamemsg::RecvChangeWeapon{id, 0}));
      if (id != 2) ToClient(Encode(gamemsg::RecvSpawn{id, float(id), 0.5f, 3, 0, 300}));
      ToClient(Encode(gamemsg::RecvHealth{id, 100, 0}));
    }
    // The four remote players move along z from 3.0 to 6.8 in steps of 0.2 per frame, while slot 0
    // attacks in each frame.
    for (int f = 0; f < 20; ++f) {
      for (int id : {0, 1, 3, 4}) ToClient(Encode(gamemsg::RecvPos{id, float(id), 0.5f, 3.0f + 0.2f * f, 0, 0, 4}));
      ToClient(Encode(gamemsg::RecvAttack{0, {{1, 1}}}));
      loop.RunFrame(0.016f);
    }
    // The second field is the one who dies, here slot 1. The three messages after it each add to
    // the effect pool.
    ToClient(Encode(gamemsg::RecvKill{0, 1, 1, 0}));
    ToClient(Encode(gamemsg::RecvEffect{3, 0}));
    ToClient(Encode(gamemsg::RecvBolt{0, 1, 1, 1, 0, 0, 0}));
    ToClient(Encode(gamemsg::RecvDetonate{9, 2, 1, 2}));
    // Only 0.16 seconds pass here, as the checks that follow need the short-lived effects, the
    // ragdoll and the blood to be still there.
    for (int f = 0; f < 10; ++f) loop.RunFrame(0.016f);
    ASSERT_FALSE(GOP::po.empty());
    ASSERT_FALSE(PLC::timed.empty()) << "a ragdoll and blood";
    ASSERT_GT(world.jointCount(), joints) << "the ragdoll is in the world";
    // The match is left by command and not by its end, so the game returns straight to the main
    // menu.
    Console::Command("dropmenu");
    for (int f = 0; f < 5; ++f) loop.RunFrame(0.016f);
    // The main menu is back with its preview soldier, roster entry 0; nobody else is left.
    ASSERT_NE(PLC::GetPlayer(0), nullptr);
    // Slot 0 was also a player of the match, "p0", so the name is what tells the new preview
    // soldier from a leftover entry.
    EXPECT_EQ(PLC::GetPlayer(0)->playername, "PREVIEW");
    for (int id = 1; id < PLC::MAX_PLAYERS; ++id) EXPECT_EQ(PLC::GetPlayer(id), nullptr) << "match " << match << " slot " << id;
    EXPECT_TRUE(GOP::po.empty()) << "match " << match;
    EXPECT_TRUE(PLC::timed.empty()) << "match " << match;
    EXPECT_EQ(world.objectCount(), bodies) << "match " << match;
    EXPECT_EQ(world.jointCount(), joints) << "match " << match;
    EXPECT_EQ(names(), before) << "match " << match;
    EXPECT_EQ(PLC::cs->localID, 2) << "kept";
    // The EXPECT checks let the loop go on, and the following matches would mostly repeat the same
    // failures against the same baseline.
    if (HasFailure()) break;
  }
}

TEST_F(StartScene, AMapStillLoadingWhenTheMatchIsLeftNeverOpens) {
  ToClient(Encode(gamemsg::RecvAuth{0, 0, "map6"}));
  // There is no sleep in this loop: the test has to catch the load while it is under way, and
  // waiting could let it finish first.
  for (int i = 0; i < 30 && !CLoader::inDownload; ++i) loop.RunFrame(0.016f);
  ASSERT_TRUE(CLoader::inDownload) << "the map pack is loading";
  Console::Command("dropmenu");
  // Leaving the match need not end the load at once, so frames go on until the loader reports that
  // it is no longer busy.
  for (int i = 0; i < 1000 && CLoader::inDownload; ++i) {
    loop.RunFrame(0.016f);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(CLoader::inDownload);
  // A few more frames give a map that was wrongly kept the chance to open before the checks look
  // for it.
  for (int i = 0; i < 5; ++i) loop.RunFrame(0.016f);
  EXPECT_EQ(CLoader::mapBundle, nullptr);
  EXPECT_EQ(engine::GameObject::FindRoot("map6"), nullptr);
  EXPECT_TRUE(Screens::IsShown(Screen::Main)) << "still in the menu";
  EXPECT_TRUE(CLoader::LoadList.empty());
}

TEST_F(StartScene, EveryMenuScreenIsInTheSceneAndCanBeShown) {
  EXPECT_TRUE(GUITop::cs && GUIName::cs && GUIServer::cs && GUIPlay::cs && GUILobby::cs && GUIRank::cs &&
              GUIStats::cs && GUIDev::cs && WeaponScreen::cs && CharScreen::cs);
  EXPECT_TRUE(HUD::cs && HUDMessage::cs && HUDScore::cs && GUIResult::cs) << "the match's screens";
  // The main menu is showing at the start, so it comes last: a Show without effect would already
  // fail at the first screen of the list.
  for (Screen s : {Screen::Name, Screen::Weapon, Screen::Char, Screen::Server, Screen::Play, Screen::Lobby,
                   Screen::Rank, Screen::Stats, Screen::Dev, Screen::Result, Screen::Main}) {
    Screens::Show(s);
    // The frame lets the screen run while it is current, and the check after it also catches a
    // screen that switches away by itself.
    loop.RunFrame(0.016f);
    EXPECT_EQ(Screens::Current(), s) << Screens::Name(s);
  }
}

TEST_F(StartScene, LoadEndShowsTheMenuAndTheOwnersSurviveAMapScene) {
  ASSERT_NE(GUIMain::cs, nullptr);
  EXPECT_TRUE(GUIMain::show) << "the main menu is shown once content is loaded";
  ASSERT_NE(PLC::cs, nullptr);
  engine::GameObject* core = engine::GameObject::FindRoot("Core");
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(PLC::cs->gameObject(), core);
  engine::Scene::Load("null");  // what leaving a map does
  loop.RunFrame(0.016f);
  // The pointers are compared, so an object destroyed and built again under the same name would
  // not pass.
  EXPECT_EQ(engine::GameObject::FindRoot("Core"), core) << "the match's owners live for the whole process";
  EXPECT_NE(engine::GameObject::FindRoot("GUI"), nullptr);
}

TEST_F(StartScene, IconsAreLookedUpInTheBuiltinImages) {
  ASSERT_TRUE(Icons::lookup);
  EXPECT_NE(Icons::Find({{IconSource::Builtin, "GUI/logo"}}), nullptr);
  // Neither candidate exists, one in each kind of source, and the answer must then be null.
  EXPECT_EQ(Icons::Find({{IconSource::Builtin, "GUI/no_such_picture"}, {IconSource::Pack, "i_nothing"}}), nullptr);
}

}  // namespace
