// What each master-server message writes, fed through the dispatcher as bytes.
#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "game/state/Config.h"
#include "game/core/Console.h"
#include "game/core/Game.h"
#include "game/core/Main.h"
#include "game/economy/GUIChar.h"
#include "game/economy/GUIInv.h"
#include "game/economy/GUIInv2.h"
#include "game/economy/GUIWeapon.h"
#include "game/menus/GUIMain.h"
#include "game/menus/GUIName.h"
#include "game/menus/GUITop.h"
#include "game/menus/GUILobby.h"
#include "game/menus/GUIPlay.h"
#include "game/menus/GUIRank.h"
#include "game/menus/GUIServer.h"
#include "game/net/Client.h"
#include "game/net/MasterClient.h"
#include "game/player/Controll.h"
#include "game/state/Account.h"
#include "tests/support/NetPeer.h"

using testpeer::Bytes;
using testpeer::Encode;

namespace {

// Each test encodes a master-server message, passes it to the static MasterClient::ProcessData and
// then reads the state it wrote. No connection is opened, so the tests exercise decoding and
// handlers alone. Most results land in static members of the GUI classes, Client, Controll and the
// console. The server list and the stat texts are read through the GUIServer and GUIInv components
// that the fixture keeps, and the wallet through the current Account. SetUp must therefore create
// the components and begin the account before a test dispatches, and TearDown shuts the game down
// after it.
struct MasterHandlers : ::testing::Test {
  // Borrowed pointers to components of the GUI object, set again in SetUp for each test; the
  // fixture does not delete them.
  GUIServer* servers = nullptr;
  GUIInv* inv = nullptr;

  void SetUp() override {
    game::DefineSettings();
    engine::GameObject* gui = engine::GameObject::Create("GUI");
    servers = gui->AddComponent<GUIServer>();
    inv = gui->AddComponent<GUIInv>();
    gui->AddComponent<GUIInv2>();
    gui->AddComponent<GUIChar>();
    gui->AddComponent<GUIWeapon>();
    inv->PostAwake();
    Account::Begin();  // signed in: the handlers write into the account
  }
  void TearDown() override { game::Shutdown(); }

  // Takes a whole frame, header included: 245, the id, then the total length with its low byte
  // first. The bytes go on unchanged, so a test can pass a malformed frame.
  static void Dispatch(const Bytes& msg) {
    MasterClient::ProcessData(msg);
  }
  // Encodes a message struct first. A Bytes argument matches both overloads equally well, and the
  // non-template one wins, so raw frames are not encoded a second time.
  template <class M>
  static void Dispatch(const M& m) {
    Dispatch(Encode(m));
  }
};

// The first number fills the online counter and the next three fill queue texts 0 to 2. Slot 3 has
// no value in the message and stays empty. 65535 must appear as a positive number, not as -1.
TEST_F(MasterHandlers, StatusFillsTheOnlineCounterAndQueueTexts) {
  Dispatch(mastermsg::RecvStatus{1234, 1, 0, 65535});
  EXPECT_EQ(GUIMain::sInfo, "1234");
  EXPECT_EQ(GUIPlay::sQueue[0], "В ОЧЕРЕДИ 1");
  EXPECT_EQ(GUIPlay::sQueue[1], "В ОЧЕРЕДИ 0");
  EXPECT_EQ(GUIPlay::sQueue[2], "В ОЧЕРЕДИ 65535");
  EXPECT_EQ(GUIPlay::sQueue[3], "");
}

TEST_F(MasterHandlers, PlayPointsTheGameLinkAtTheMasterHostAndOpensTheLobby) {
  MainConfig::IP = "master.example";
  GUIMain::show = true;
  Dispatch(Bytes{245, 2, 11, 0, 10, 0, 0, 9, 0x61, 0xA8, 1});
  EXPECT_EQ(Client::IP, "master.example") << "the ip field is not used";
  EXPECT_EQ(Client::PORT, 25000);
  EXPECT_EQ(Controll::team, 1);
  EXPECT_FALSE(GUIMain::show);
  EXPECT_TRUE(GUILobby::show);
}

TEST_F(MasterHandlers, ServerListAppendsReplacesAndDropsAPartialRow) {
  // A first field of 1 replaces the list and 0 appends to it, so these two messages leave 1 + 2 =
  // 3 rows. The mode follows from the map: map1 gives 0, map6 and map7 give 1.
  Dispatch(mastermsg::RecvList{1, {{3, "10.0.0.1", 25000, 4, "map1"}}});
  Dispatch(mastermsg::RecvList{0, {{4, "10.0.0.2", 25001, 10, "map6"}, {5, "10.0.0.3", 25002, 0, "map7"}}});
  ASSERT_EQ(servers->server.size(), 3u);
  const ServerInfo& s = servers->server[1];
  EXPECT_EQ(s.index, 4);
  EXPECT_EQ(s.ip, "10.0.0.2");
  EXPECT_EQ(s.port, 25001);
  EXPECT_EQ(s.gamemode, 1);
  EXPECT_EQ(s.servername, "VOLTRANES SERVER #4");
  EXPECT_EQ(s.sPlayers, "10/10");
  EXPECT_EQ(servers->server[0].gamemode, 0);
  EXPECT_EQ(servers->server[2].gamemode, 1);

  Bytes replace = Encode(mastermsg::RecvList{1, {{9, "1.2.3.4", 1, 2, "map2"}, {10, "1.2.3.5", 1, 2, "map2"}}});
  replace.resize(replace.size() - 10);  // the second row is cut inside its address
  // The header must state the shortened size. Writing the low byte is enough because the frame is
  // shorter than 256 bytes.
  replace[2] = static_cast<uint8_t>(replace.size());
  Dispatch(replace);
  ASSERT_EQ(servers->server.size(), 1u);
  EXPECT_EQ(servers->server[0].index, 9);
}

TEST_F(MasterHandlers, RankNotRatedShowsProgress) {
  // Position 9999 shows the percentage, as the text "42%" and as the fraction 42 / 100 = 0.42.
  // Position 0 in the next test shows a place instead.
  Dispatch(mastermsg::RecvRank{9999, 42, 0, {}});
  EXPECT_EQ(GUIRank::position, 9999);
  EXPECT_EQ(GUIRank::sProgress, "42%");
  EXPECT_FLOAT_EQ(GUIRank::progress, 0.42f);
}

TEST_F(MasterHandlers, RankRowsOutsideTheTableAreSkipped) {
  GUIRank::sRatingPos = "PLACE";
  // Row positions count from 0 and the table's last slot is 499, so 500 and -1 must be skipped
  // without ending the loop. Ann at position 2 is shown as place 3, with the ratio 5 / 2 = "2.50".
  // Last has a divisor of 0 and gets "0".
  Dispatch(mastermsg::RecvRank{0, 0, 0,
                               {{2, "Ann", 100, 5, 2, 1, 3, 7},
                                {500, "Out", 1, 1, 1, 1, 1, 1},
                                {-1, "Neg", 1, 1, 1, 1, 1, 1},
                                {499, "Last", 9, 4, 0, 0, 0, 2}}});
  EXPECT_EQ(GUIRank::sProgress, "PLACE <color=#FF0>1</color>");
  const TopPlayer& t = GUIRank::tp[2];
  EXPECT_EQ(t.n, "Ann");
  EXPECT_EQ(t.sPos, "3");
  EXPECT_EQ(t.sKD, "2.50");
  EXPECT_EQ(t.sLV, "Lv.7");
  EXPECT_EQ(t.sEXP, "100");
  EXPECT_EQ(GUIRank::tp[499].n, "Last") << "rows after the bad ones are still taken";
  EXPECT_EQ(GUIRank::tp[499].sKD, "0");
  // A scan of the whole table shows that the row for 500 was not stored in some other slot either.
  for (const TopPlayer& p : GUIRank::tp) EXPECT_NE(p.n, "Out");
}

TEST_F(MasterHandlers, MoneyNameAndRcon) {
  Dispatch(mastermsg::RecvMoney{25, 12000});
  EXPECT_EQ(Account::CurrentWallet().crystal, 25);
  EXPECT_EQ(Account::CurrentWallet().coin, 12000);
  EXPECT_EQ(Account::CurrentWallet().sCrystal, "25");
  EXPECT_EQ(Account::CurrentWallet().sCoin, "12000");
  Dispatch(mastermsg::RecvName{"Neo", 3});
  EXPECT_EQ(Controll::playername, "Neo");
  EXPECT_EQ(GUIName::errorname, 3);
  Dispatch(mastermsg::RecvRcon{"players: 5"});
  EXPECT_EQ(Console::loglist.back(), "players: 5");
}

TEST_F(MasterHandlers, InventoryOnlyEverAddsOwnership) {
  mastermsg::RecvInv m;
  m.weapons[1] = 1;
  m.weapons[31] = 1;  // no catalogue entry there
  // A value of 9 marks the skin as owned just as 1 does for a weapon.
  m.skins[2] = 9;
  m.key = "INVKEY";
  Dispatch(m);
  ASSERT_TRUE(GUIInv::GetWeapon(1));
  EXPECT_TRUE(GUIInv::GetWeapon(1)->purch);
  ASSERT_TRUE(GUIInv::GetSkin(2));
  EXPECT_TRUE(GUIInv::GetSkin(2)->purch);
  EXPECT_EQ(GUIInv::key, "INVKEY");
  Dispatch(mastermsg::RecvInv{});
  EXPECT_TRUE(GUIInv::GetWeapon(1)->purch) << "a 0 byte never clears ownership";
  EXPECT_TRUE(GUIInv::GetSkin(2)->purch);
  EXPECT_EQ(GUIInv::key, "");
}

TEST_F(MasterHandlers, UpgradesFillPerkLevelsAndWeaponRecords) {
  mastermsg::RecvUpgrades m;
  // The flat perk array is split into trees of eight: entry 3 is tree 0, level 3, and entry 31 is
  // tree 3, level 7, since 3 * 8 + 7 = 31. Its value is 31 % 5 = 1.
  for (size_t i = 0; i < m.perks.size(); ++i) m.perks[i] = static_cast<int32_t>(i % 5);
  m.upgrades[3 * 4 + 0] = 1;  // weapon 4: ammo, clip, dmg
  m.upgrades[3 * 4 + 1] = 2;
  m.upgrades[3 * 4 + 2] = 3;
  m.key = "UPGKEY";
  Dispatch(m);
  EXPECT_EQ(GUIChar::perktree[0].perklevel[3], 3);
  EXPECT_EQ(GUIChar::perktree[3].perklevel[7], 31 % 5);
  EXPECT_EQ(GUIWeapon::wp[4].ammo, 1);
  EXPECT_EQ(GUIWeapon::wp[4].clip, 2);
  EXPECT_EQ(GUIWeapon::wp[4].dmg, 3);
  EXPECT_EQ(GUIChar::key, "UPGKEY");
  EXPECT_EQ(GUIWeapon::currupgrade, nullptr);
}

TEST_F(MasterHandlers, StatsReachTheCatalogue) {
  Dispatch(mastermsg::RecvStats{150, 10, 4, 3, 6, 5, 200, 100});
  EXPECT_EQ(GUIInv::level, 5);
  EXPECT_EQ(inv->sStats[1], "10");
}

// Found by fuzzing: differences of server values near the 32-bit limits must not overflow.
TEST_F(MasterHandlers, StatsAtTheLimitsOfTheirRange) {
  // The first text is -2147483648 - 2147483647 = -4294967295, which does not fit in 32 bits, so
  // the subtraction needs a wider type. The last two fields are equal, and progress must still
  // come out as 0.
  Dispatch(mastermsg::RecvStats{INT32_MIN, 0, 0, 0, 0, 1, INT32_MAX, INT32_MAX});
  EXPECT_EQ(inv->sStats[0], "-4294967295");
  EXPECT_EQ(inv->sStats[6], "0");
  EXPECT_EQ(GUIInv::progress, 0);
}

TEST_F(MasterHandlers, LobbySkipsMembersWithAWeaponOutsideTheCatalogue) {
  // An entry from an earlier lobby: the message must replace the list, not add to it.
  GUILobby::pl.push_back({99, "old", 0, 0});
  const WeaponInv* w = GUIInv::GetWeapon(2);
  ASSERT_TRUE(w);
  // Weapons 31 and 250 have no catalogue entry to take a class from, so members 8 and 9 are
  // dropped, while 7 and 10 keep their order.
  Dispatch(mastermsg::RecvLobbyPlayer{{{7, "A", 0, 2}, {8, "B", 1, 31}, {9, "C", 1, 250}, {10, "D", 0, 2}}});
  ASSERT_EQ(GUILobby::pl.size(), 2u);
  EXPECT_EQ(GUILobby::pl[0].gid, 7);
  EXPECT_EQ(GUILobby::pl[0].classid, w->classid);
  EXPECT_EQ(GUILobby::pl[1].playername, "D");
}

TEST_F(MasterHandlers, WrongProtocolByteUnknownIdsAndShortMessagesAreHarmless) {
  // The second argument of Encode puts 7 in place of the protocol byte 245, so the coin value 6
  // must not reach the wallet.
  Dispatch(Encode(mastermsg::RecvMoney{5, 6}, 7));
  EXPECT_EQ(Account::CurrentWallet().coin, 0);
  Dispatch(Bytes{245, 99, 6, 0, 1, 2});
  Dispatch(Bytes{245});
  Dispatch(Bytes{245, 7, 5, 0, 1});  // money with a 1-byte payload: zeros
  EXPECT_EQ(Account::CurrentWallet().crystal, 0);
  EXPECT_EQ(Account::CurrentWallet().sCoin, "0");
}

}  // namespace
