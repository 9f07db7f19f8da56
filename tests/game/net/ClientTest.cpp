// The game link over real loopback connections against a small game-server peer.
#include "game/net/Client.h"

#include <chrono>

#include "game/content/CLoader.h"
#include "game/content/Map.h"
#include "game/core/Main.h"
#include "game/economy/GUIChar.h"
#include "game/economy/GUIInv.h"
#include "game/economy/GUIInv2.h"
#include "game/economy/GUIWeapon.h"
#include "game/menus/GUIMain.h"
#include "game/hud/GUIResult.h"
#include "game/hud/HUD.h"
#include "game/player/Controll.h"
#include "game/state/Match.h"
#include "game/world/PLC.h"
#include "tests/game/net/LinkFixture.h"

using namespace std::chrono_literals;
using testpeer::Bytes;
using testpeer::Encode;

namespace {

// The value ends up in Controll::timeultimate once dispatched, so a test can tell which message
// was taken last. Passing another proto gives a whole, well-formed message that differs in its
// first byte.
Bytes Ultimate(int val, int proto = 245) { return Encode(gamemsg::RecvUltimate{val}, proto); }

// Lets a single Send carry several messages back to back, so the reader has to find the boundaries
// itself.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct ClientLink : LinkFixture {
  testpeer::Listener server;
  testpeer::Conn peer;

  // Connects the link to the test server and takes the authentication message.
  Bytes ConnectAndTakeAuth() {
    Client::IP = "127.0.0.1";
    Client::PORT = server.port();
    client->Connect();
    peer = server.Accept();
    EXPECT_TRUE(peer.ok());
    EXPECT_TRUE(FramesUntil([&] { return !client->Connecting(); })) << "the frames finish the connect";
    int one = 1;
    ::setsockopt(peer.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto auth = testpeer::RecvMsg(peer);
    EXPECT_TRUE(auth.has_value());
    return auth.value_or(Bytes{});
  }

  // Waits until the reader has queued N messages (no frame runs meanwhile).
  bool QueuedWithin(size_t n, int ms = 2000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (client->Pending() < n && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    // The wait stops at n or more, so the exact comparison also catches a surplus message. With n
    // = 0 the loop never waits, so a caller expecting nothing must sleep beforehand.
    return client->Pending() == n;
  }
};

TEST_F(ClientLink, ConnectAuthenticatesFirst) {
  // Set before connecting, because the authentication message is built from these values during
  // Connect.
  Main::igid = 4242;
  Main::key = "GAMEKEY";
  Controll::playername = "Bob";
  Bytes auth = ConnectAndTakeAuth();
  EXPECT_TRUE(Logged("client connected to server ok"));
  EXPECT_TRUE(client->Active);
  EXPECT_TRUE(Client::isConnected());
  ASSERT_GE(auth.size(), 4u);
  EXPECT_EQ(auth[0], 245);
  EXPECT_EQ(auth[1], 0);
  auto a = DecodeMessage<gamemsg::SendAuth>(auth);
  EXPECT_EQ(a.igid, 4242);
  EXPECT_EQ(a.key, "GAMEKEY");
  EXPECT_EQ(a.playername, "Bob");
  EXPECT_EQ(a.one, 1);
  // The key travels in the message but must not reach the log.
  EXPECT_EQ(LogText().find("GAMEKEY"), std::string::npos);
}

// The authentication bytes: 266 fixed bytes plus four strings, from the catalogue, the perks,
// the upgrades and the loadouts; 255 where a loadout has no skin.
TEST_F(ClientLink, AuthenticationCarriesInventoryPerksUpgradesAndLoadouts) {
  engine::GameObject* gui = engine::GameObject::Create("GUI");
  auto* inv = gui->AddComponent<GUIInv>();
  gui->AddComponent<GUIInv2>();
  gui->AddComponent<GUIChar>();
  gui->AddComponent<GUIWeapon>();
  inv->PostAwake();
  GUIInv2::LoadSet();
  // Stops the test here if either entry is missing, since both pointers are dereferenced next.
  ASSERT_TRUE(GUIInv::GetWeapon(1) && GUIInv::GetSkin(2));
  GUIInv::GetWeapon(1)->purch = true;
  GUIInv::GetSkin(2)->purch = true;
  GUIInv::level = 9;
  GUIInv::key = "INV-SECRET";
  GUIChar::key = "UPG-SECRET";
  GUIChar::perktree[1].perklevel[2] = 3;
  GUIWeapon::wp[4] = WeaponUpgrades(1, 2, 3);
  GUIInv2::weaponset[2].skin_primary = GUIInv::GetSkin(2);
  Main::igid = 7;
  Main::key = "K";
  Controll::playername = "P";

  Bytes b = ConnectAndTakeAuth();
  // Each string takes its length plus one byte: 2 + 2 + 11 + 11 = 26, so the message is 266 + 26 =
  // 292 bytes.
  size_t strings = (1 + 1) + (1 + 1) + (10 + 1) + (10 + 1);
  ASSERT_EQ(b.size(), 266u + strings);
  auto a = DecodeMessage<gamemsg::SendAuth>(b);
  EXPECT_EQ(a.level, 9);
  EXPECT_EQ(a.weapons[1], 1);
  EXPECT_EQ(a.weapons[0], 0);
  EXPECT_EQ(a.weapons[31], 0) << "no catalogue entry";
  EXPECT_EQ(a.skins[2], 1);
  EXPECT_EQ(a.invkey, "INV-SECRET");
  // The tables are flattened: eight perks per tree puts tree 1, perk 2 at index 10, and three
  // upgrades per weapon puts weapon 4 at 12 to 14.
  EXPECT_EQ(a.perks[1 * 8 + 2], 3);
  EXPECT_EQ(a.upgrades[4 * 3], 1);
  EXPECT_EQ(a.upgrades[4 * 3 + 1], 2);
  EXPECT_EQ(a.upgrades[4 * 3 + 2], 3);
  EXPECT_EQ(a.upgkey, "UPG-SECRET");
  for (int set = 0; set < 4; ++set)
    for (int slot = 0; slot < 4; ++slot)
      EXPECT_EQ(a.setWeapons[set * 4 + slot], GUIInv2::weaponset[set].WeaponId(slot));
  // Four slots per set: set 2, slot 0 is index 8 and holds skin 2, while slot 3 of that set is
  // index 11 and has none.
  EXPECT_EQ(a.setSkins[2 * 4 + 0], 2);
  EXPECT_EQ(a.setSkins[2 * 4 + 3], 255) << "no melee skin";
  EXPECT_EQ(a.setSkins[0], 255);
  // The last 16 bytes are the skins, just before the end.
  EXPECT_EQ(b[b.size() - 16 + 8], 2);
  // The final byte is set 3, slot 3. The check above reads skin index 8, at byte 292 - 16 + 8 =
  // 284.
  EXPECT_EQ(b.back(), 255);
  std::string log = LogText();
  EXPECT_EQ(log.find("INV-SECRET"), std::string::npos);
  EXPECT_EQ(log.find("UPG-SECRET"), std::string::npos);
}

// How the reader cuts what arrives, read by read: the messages queued after each chunk, and
// the value the dispatch leaves in Controll.timeultimate (-1: nothing was dispatched).
TEST_F(ClientLink, ReaderCutsWholeMessagesInArrivalOrder) {
  Bytes split = Ultimate(33);
  struct Case {
    const char* name;
    std::vector<Bytes> chunks;
    // Runs parallel to chunks, one count per chunk. Counts accumulate within a case because no
    // frame drains the queue until all chunks are sent.
    std::vector<size_t> queued;
    int result;
  };
  // Bytes 2 and 3 hold the length, low byte first, and it includes the four header bytes. So 4, 0
  // is a complete message without a body, which dispatches as 0. In the last case 5, 0 is split
  // between reads, and nothing can be cut until the second one brings the rest. A wrong protocol
  // byte is still queued and is dropped at dispatch.
  const Case cases[] = {
      {"two in one read", {Join({Ultimate(10), Ultimate(20)})}, {2}, 20},
      {"split across three reads", {Bytes(split.begin(), split.begin() + 2), Bytes(split.begin() + 2, split.begin() + 4),
                                    Bytes(split.begin() + 4, split.end())}, {0, 0, 1}, 33},
      {"header only", {Bytes{245, 20, 4, 0}}, {1}, 0},
      {"wrong protocol byte", {Ultimate(50, 7)}, {1}, -1},
      {"three bytes never start a cut", {Bytes{245, 20, 5}, Bytes{0, 44}}, {0, 1}, 44},
  };
  ConnectAndTakeAuth();
  for (const Case& c : cases) {
    // All cases share one connection, so the value is reset for each. -1 keeps "not dispatched"
    // apart from the 0 a header-only message leaves.
    Controll::timeultimate = -1;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      ASSERT_TRUE(peer.Send(c.chunks[i]));
      if (c.queued[i] == 0) std::this_thread::sleep_for(30ms);  // give a wrong cut the time to show
      EXPECT_TRUE(QueuedWithin(c.queued[i])) << c.name << " after chunk " << i << ": " << client->Pending();
    }
    // Dispatch runs in arrival order, so the later value stays: 10, then 20, leaves 20.
    Frame();
    EXPECT_EQ(client->Pending(), 0u) << c.name;
    EXPECT_EQ(Controll::timeultimate, c.result) << c.name;
  }
}

TEST_F(ClientLink, LengthBelowFourStopsTheReaderCleanly) {
  ConnectAndTakeAuth();
  // A length of 2 is shorter than the header itself, so the start of the next message cannot be
  // found. The message before it still counts; the one after it must not.
  ASSERT_TRUE(peer.Send(Join({Ultimate(10), Bytes{245, 20, 2, 0, 1, 1, 1, 1}, Ultimate(30)})));
  // Polls for up to a second without running a frame, because a frame clears the flag being waited
  // for.
  for (int i = 0; i < 200 && !Client::forcedisconnect; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(Client::forcedisconnect);
  EXPECT_TRUE(Logged("Client - malformed message length 2, the stream cannot be read on; reading stopped"));
  Frame();
  EXPECT_FALSE(Client::forcedisconnect) << "cleared by the frame";
  EXPECT_EQ(Controll::timeultimate, 10) << "nothing after the bad frame is taken";
  EXPECT_TRUE(ConsoleHas("connection to the game server lost"));
  EXPECT_TRUE(ConsoleHas("dropmenu"));
  EXPECT_FALSE(client->Active);

  // The completion thread is still serving: a new connection works.
  ConnectAndTakeAuth();
  ASSERT_TRUE(peer.Send(Ultimate(77)));
  EXPECT_TRUE(FramesUntil([] { return Controll::timeultimate == 77; }));
}

TEST_F(ClientLink, RefusedConnectReturnsToTheMenu) {
  Client::IP = "127.0.0.1";
  Client::PORT = testpeer::RefusingPort();
  GUIMain::show = false;
  client->Connect();
  EXPECT_TRUE(client->Connecting()) << "the outcome waits for the frames";
  ASSERT_TRUE(FramesUntil([&] { return Logged("client connection error (server is not active)"); }));
  EXPECT_TRUE(ConsoleHas("dropmenu"));
  EXPECT_TRUE(GUIMain::show) << "dropmenu shows the main menu";
  EXPECT_FALSE(client->Active);
  EXPECT_FALSE(Client::isConnected());
  NET::BEGIN_WRITE(245, 28);
  NET::END_WRITE();
  EXPECT_FALSE(client->cl_send()) << "nothing is sent after a failed connect";
}

// A server whose backlog is full never completes the connect: the frames go on while it is
// pending (the loading screen keeps drawing), and after the two seconds of the limit the player is
// back in the menu.
TEST_F(ClientLink, ConnectThatNeverCompletesGivesUpAfterTwoSecondsWithoutHoldingTheFrames) {
  testpeer::FullBacklog full;
  Client::IP = "127.0.0.1";
  Client::PORT = full.port();
  GUIMain::show = false;
  client->Connect();
  Counted c = CountFramesUntil([&] { return ConsoleHas("dropmenu"); }, [&] { return client->Connecting(); });
  EXPECT_TRUE(c.pendingThroughout);
  EXPECT_GE(c.took, 1900ms);
  EXPECT_LT(c.took, 3500ms);
  EXPECT_GT(c.frames, 100) << "the frames stopped while the connect was pending";
  EXPECT_TRUE(Logged("client connection error (server is not active)"));
  EXPECT_TRUE(ConsoleHas("dropmenu"));
  EXPECT_TRUE(GUIMain::show);
  EXPECT_FALSE(client->Active);
  EXPECT_FALSE(client->Connecting());
}

// Leaving while the connect is pending (the loading screen's back button) drops the connect at
// once: nothing connects or authenticates later.
TEST_F(ClientLink, LeavingWhileConnectingDropsTheConnect) {
  Client::IP = "127.0.0.1";
  Client::PORT = server.port();
  client->Connect();
  client->Disconnect();
  EXPECT_FALSE(client->Connecting());
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_FALSE(client->Active);
  EXPECT_FALSE(Logged("client connected to server ok"));
  EXPECT_FALSE(ConsoleHas("dropmenu")) << "an abandoned connect is no failure";
}

// A server that stops reading: the client's sends pile up behind the system's buffers without
// holding the frames, and once the bounded queue is full the match is lost as a closed
// connection would lose it.
TEST_F(ClientLink, ServerThatNeverReadsLosesTheMatchWithoutHoldingTheFrames) {
  ConnectAndTakeAuth();
  GUIMain::show = false;
  const std::string line(1000, 'x');
  int frames = 0;
  auto t0 = std::chrono::steady_clock::now();
  while (client->Active && std::chrono::steady_clock::now() - t0 < 20s) {
    for (int i = 0; i < 50; ++i) client->send_command(line);
    Frame();
    ++frames;
  }
  EXPECT_FALSE(client->Active);
  EXPECT_TRUE(Logged("Client - cl_send send queue full")) << LogText();
  EXPECT_TRUE(ConsoleHas("connection to the game server lost"));
  EXPECT_TRUE(ConsoleHas("dropmenu"));
  EXPECT_TRUE(GUIMain::show);
  EXPECT_GT(frames, 20) << "the system's buffers alone take more than a few frames of sends";
}

TEST_F(ClientLink, SendBeforeConnectSendsNothing) {
  NET::BEGIN_WRITE(245, 28);
  NET::END_WRITE();
  EXPECT_FALSE(client->cl_send());
  client->send_command("status");  // no crash, no log
  EXPECT_EQ(LogText().find("cl_send"), std::string::npos);
}

TEST_F(ClientLink, ServerCloseDuringAMatchReturnsToTheMenu) {
  ConnectAndTakeAuth();
  GUIMain::show = false;
  ASSERT_TRUE(peer.Send(Ultimate(5)));
  // TCP delivers the bytes sent earlier before it signals the close, so the value 5 is readable
  // even though the peer has gone.
  peer.Close();
  ASSERT_TRUE(FramesUntil([&] { return !client->Active; }));
  EXPECT_EQ(Controll::timeultimate, 5) << "what came before the close is still dispatched";
  EXPECT_TRUE(ConsoleHas("connection to the game server lost"));
  EXPECT_TRUE(ConsoleHas("dropmenu"));
  EXPECT_TRUE(GUIMain::show);
}

TEST_F(ClientLink, GameEndThenCloseIsAnOrdinaryEnd) {
  ConnectAndTakeAuth();
  ASSERT_TRUE(peer.Send(Encode(gamemsg::RecvGameEnd{120, 35, 1})));
  peer.Close();
  ASSERT_TRUE(FramesUntil([&] { return GUIResult::sExp == "120"; }));
  // Further frames give the peer's close time to be handled; without them the checks for absent
  // console lines could pass too early.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(GUIResult::sExp, "120");
  EXPECT_EQ(GUIResult::sGold, "35");
  EXPECT_TRUE(Logged("Client -> HUD.DevDropMenu()"));
  EXPECT_GT(HUD::tDevDropMenu, 0.0f);
  EXPECT_FALSE(Client::isConnected()) << "the game end closes the connection";
  EXPECT_FALSE(ConsoleHas("connection to the game server lost"));
  EXPECT_FALSE(ConsoleHas("dropmenu"));
}

// Each connect starts a match of its own, which leaving destroys: the chat and the kill feed of
// one match do not show in the next, and ten matches in a row leave no match behind.
TEST_F(ClientLink, EachMatchHasItsOwnChatAndKillFeedAndLeavingDestroysIt) {
  boot->AddComponent<PLC>();
  EXPECT_EQ(Match::Alive(), 0);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    ConnectAndTakeAuth();
    ASSERT_EQ(Match::Alive(), 1);
    ASSERT_TRUE(Match::Current());
    EXPECT_TRUE(Match::Current()->chat.empty()) << "no chat of the match before";
    EXPECT_TRUE(Match::Current()->death.empty()) << "no kill feed of the match before";
    PLC::Create(1, "VIPER", 3);
    PLC::UpdatePlayer(1, 0, 0, 100, 100, {}, {});
    PLC::Create(2, "NOVA", 3);
    PLC::UpdatePlayer(2, 1, 1, 100, 100, {}, {});
    ASSERT_TRUE(peer.Send(Join({Encode(gamemsg::RecvChat{1, 0, "gg"}), Encode(gamemsg::RecvKill{1, 2, 0, 4})})));
    ASSERT_TRUE(FramesUntil([] { return !Match::Current()->chat.empty() && !Match::Current()->death.empty(); }));
    EXPECT_EQ(Match::Current()->chat.back().msg, "gg");
    EXPECT_EQ(Match::Current()->death.back().wid, 4);
    Controll::DropMenu();
    EXPECT_EQ(Match::Current(), nullptr);
    EXPECT_EQ(Match::Alive(), 0);
  }
}

TEST_F(ClientLink, AuthReplyLoadsThePlainMapNameOnly) {
  auto* plc = boot->AddComponent<PLC>();
  ConnectAndTakeAuth();
  ASSERT_TRUE(peer.Send(Encode(gamemsg::RecvAuth{3, 1, "map6"})));
  ASSERT_TRUE(FramesUntil([] { return Map::mapname == "map6"; }));
  EXPECT_EQ(plc->localID, 3);
  EXPECT_EQ(Map::gamemode, 1);
  // Checked before indexing. The loaded name is the map name, an underscore and the map version.
  ASSERT_EQ(CLoader::LoadList.size(), 1u);
  EXPECT_EQ(CLoader::LoadList[0].name, "map6_" + CLoader::map_version);
  // The path parts make the name unacceptable. The reply also carries 4 and 0, so a localID still
  // at 3 shows the name is checked before that field is stored.
  ASSERT_TRUE(peer.Send(Encode(gamemsg::RecvAuth{4, 0, "../../etc/passwd"})));
  ASSERT_TRUE(FramesUntil([] { return !Client::cs->Active; })) << "a refused map name leaves the match";
  EXPECT_FALSE(Client::isConnected());
  EXPECT_EQ(plc->localID, 3) << "nothing of the refused reply is taken";
  EXPECT_EQ(Map::mapname, "map6");
}

TEST_F(ClientLink, TraceNamesEveryMessageAndMasksKeys) {
  // Switched on before connecting, since the authentication message is traced while Connect runs.
  NetTrace::enabled = true;
  Main::key = "SECRETGAMEKEY";
  ConnectAndTakeAuth();
  // The second message is a bare header with an id the client ignores. It comes last, so once its
  // trace line appears the health line has been written too.
  ASSERT_TRUE(peer.Send(Join({Encode(gamemsg::RecvHealth{2, 300, 7}), Bytes{245, 99, 4, 0}})));
  ASSERT_TRUE(FramesUntil([&] { return LogText().find("Client < id 99 ignored") != std::string::npos; }));
  std::string log = LogText();
  EXPECT_NE(log.find("Client > send_auth igid=0 key=<masked> playername=\"default\""), std::string::npos) << log;
  EXPECT_NE(log.find("Client < recv_health id=2 val=300 val2=7"), std::string::npos) << log;
  EXPECT_EQ(log.find("SECRETGAMEKEY"), std::string::npos);
}

}  // namespace
