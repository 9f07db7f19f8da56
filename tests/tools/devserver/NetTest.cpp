// The devserver over real loopback sockets: scripted clients sign in, shop, rename, list, rate,
// queue into a lobby and a match, and hostile clients are closed without harm to the others.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "game/net/NET.h"
#include "tools/devserver/ScriptClient.h"

using namespace devserver;
using script::Client;

namespace {

std::string Binary() { return std::string(VOLTRANE_BIN_DIR) + "/voltrane-devserver"; }

struct Session {
  Client c;
  int32_t gid = 0;
  std::string key, name, invKey, upKey;
  int32_t crystals = 0, coins = 0;
};

// Signs TOKEN in over the master protocol, checking every step of the sequence.
void SignIn(int port, const std::string& token, Session& s) {
  ASSERT_TRUE(s.c.Connect(port));
  ASSERT_TRUE(s.c.Send(script::MsAuthGoogle2(token, "")));
  auto g = s.c.Wait(200, 5);
  ASSERT_TRUE(g) << "no sign-in reply";
  script::Read(*g);
  std::string uid = NET::READ_STRING(), ukey = NET::READ_STRING();
  ASSERT_FALSE(uid.empty());
  ASSERT_FALSE(ukey.empty());
  ASSERT_TRUE(s.c.Send(script::MsAuth(uid, ukey)));
  auto a = s.c.Wait(0, 5);
  ASSERT_TRUE(a) << "no authentication reply";
  script::Read(*a);
  (void)NET::READ_BYTE();
  s.gid = NET::READ_LONG();
  s.key = NET::READ_STRING();
  s.name = NET::READ_STRING();
  EXPECT_GT(s.gid, 0);
  auto money = s.c.Wait(7, 5);
  ASSERT_TRUE(money);
  script::Read(*money);
  s.crystals = NET::READ_LONG();
  s.coins = NET::READ_LONG();
  auto inv = s.c.Wait(11, 5);
  ASSERT_TRUE(inv);
  script::Read(*inv);
  for (int i = 0; i < 96; ++i) (void)NET::READ_BYTE();
  s.invKey = NET::READ_STRING();
  auto up = s.c.Wait(15, 5);
  ASSERT_TRUE(up);
  script::Read(*up);
  for (int i = 0; i < 128; ++i) (void)NET::READ_BYTE();
  s.upKey = NET::READ_STRING();
  ASSERT_TRUE(s.c.Wait(1, 5)) << "no status";
  ASSERT_TRUE(s.c.Send(script::MsEmpty(8)));
  auto st = s.c.Wait(8, 5);
  ASSERT_TRUE(st) << "no statistics";
  EXPECT_EQ(st->size(), 4u + 32u);
}

struct Devserver : ::testing::Test {
  std::filesystem::path data = std::filesystem::temp_directory_path() /
                               ("vt-devserver-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  script::Server server;
  void SetUp() override { std::filesystem::remove_all(data); }
  void TearDown() override {
    server.Stop();
    std::filesystem::remove_all(data);
  }
  void Start(std::vector<std::string> args) {
    args.insert(args.end(), {"--data", data.string(), "--seconds", "60"});
    ASSERT_TRUE(server.Start(Binary(), args)) << "devserver did not start";
  }
};

}  // namespace

TEST_F(Devserver, SignInProfileListPurchasesNamesRatingAndRcon) {
  Start({"--game-servers", "2", "--admin", "1", "--maps", "map3,map6"});
  Session s;
  SignIn(server.master, "player-one-token", s);
  ASSERT_EQ(s.gid, 1);

  // A wrong account key gets no answer.
  Client bad;
  ASSERT_TRUE(bad.Connect(server.master));
  bad.Send(script::MsAuth("0123456789abcdef", "not-the-key"));
  EXPECT_FALSE(bad.Wait(0, 0.5));

  // The server list: both game servers with their loopback ports, players and maps.
  s.c.Send(script::MsByte(13, 0));
  auto list = s.c.Wait(13, 5);
  ASSERT_TRUE(list);
  script::Read(*list);
  EXPECT_EQ(NET::READ_BYTE(), 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(NET::READ_BYTE(), i);
    EXPECT_EQ(NET::READ_LONG(), 0x0100007F);
    const int port = NET::READ_SHORT();
    EXPECT_EQ(((port & 0xFF) << 8) | (port >> 8), server.games[static_cast<size_t>(i)]);
    EXPECT_EQ(NET::READ_BYTE(), 0);
    EXPECT_EQ(NET::READ_STRING(), i == 0 ? "map3" : "map6");
  }
  EXPECT_FALSE(NET::READ_ERROR());

  // A purchase accepted: the first HEALTH level of class 0 for 1000 coins.
  s.c.Send(script::MsBuy(200, 0, 0));
  auto money = s.c.Wait(7, 5);
  ASSERT_TRUE(money);
  script::Read(*money);
  EXPECT_EQ(NET::READ_LONG(), s.crystals);
  EXPECT_EQ(NET::READ_LONG(), s.coins - 1000);
  auto up = s.c.Wait(15, 5);
  ASSERT_TRUE(up);
  EXPECT_EQ((*up)[4], 1);
  // A purchase refused (a level 12 weapon with coins at level 1): no answer, nothing changed.
  s.c.Send(script::MsBuy(0, 27, 0));
  EXPECT_FALSE(s.c.Wait(7, 0.5));
  s.c.Send(script::MsEmpty(7));  // reload: the money as it is
  money = s.c.Wait(7, 5);
  ASSERT_TRUE(money);
  script::Read(*money);
  (void)NET::READ_LONG();
  EXPECT_EQ(NET::READ_LONG(), s.coins - 1000);
  auto inv = s.c.Wait(11, 5);
  ASSERT_TRUE(inv);
  EXPECT_EQ((*inv)[4 + 27], 0);

  // Names: too short, then accepted, then taken by a second account.
  s.c.Send(script::MsString(12, "ab"));
  auto n = s.c.Wait(12, 5);
  ASSERT_TRUE(n);
  script::Read(*n);
  EXPECT_EQ(NET::READ_STRING(), s.name);
  EXPECT_EQ(NET::READ_BYTE(), 1);
  s.c.Send(script::MsString(12, "Tester One"));
  n = s.c.Wait(12, 5);
  ASSERT_TRUE(n);
  script::Read(*n);
  EXPECT_EQ(NET::READ_STRING(), "Tester One");
  EXPECT_EQ(NET::READ_BYTE(), 0);
  Session t;
  SignIn(server.master, "player-two-token", t);
  t.c.Send(script::MsString(12, "TESTER ONE"));
  n = t.c.Wait(12, 5);
  ASSERT_TRUE(n);
  script::Read(*n);
  EXPECT_EQ(NET::READ_STRING(), t.name);
  EXPECT_EQ(NET::READ_BYTE(), 3);

  // Rating: nobody has played yet, so the page is empty and the player not rated.
  s.c.Send(script::MsByte(14, 0));
  auto rank = s.c.Wait(14, 5);
  ASSERT_TRUE(rank);
  script::Read(*rank);
  EXPECT_EQ(NET::READ_SHORT(), 9999);
  EXPECT_EQ(NET::READ_BYTE(), 0);

  // Rcon for the admin account, refused for the other one.
  s.c.Send(script::MsString(111, "money 5000"));
  auto r = s.c.Wait(111, 5);
  ASSERT_TRUE(r);
  money = s.c.Wait(7, 5);
  ASSERT_TRUE(money);
  script::Read(*money);
  (void)NET::READ_LONG();
  EXPECT_EQ(NET::READ_LONG(), s.coins - 1000 + 5000);
  t.c.Send(script::MsString(111, "money 5000"));
  r = t.c.Wait(111, 5);
  ASSERT_TRUE(r);
  script::Read(*r);
  EXPECT_EQ(NET::READ_STRING(), "rcon: not allowed");
  EXPECT_FALSE(t.c.Wait(7, 0.3));
}

TEST_F(Devserver, QueueLobbyPlayAndAMatchWithPositionRelay) {
  Start({"--game-servers", "2", "--queue-wait", "30", "--prep-seconds", "1", "--maps", "map2"});
  Session a, b;
  SignIn(server.master, "queue-a", a);
  SignIn(server.master, "queue-b", b);
  a.c.Send(script::MsPlay(1, 2));
  auto mm = a.c.Wait(3, 5);
  ASSERT_TRUE(mm);
  EXPECT_EQ((*mm)[4], 2);
  EXPECT_EQ((*mm)[5], 1);
  b.c.Send(script::MsPlay(1, 2));
  int port = 0;
  std::array<int, 2> team{};
  Session* both[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    auto play = both[i]->c.Wait(2, 5);
    ASSERT_TRUE(play) << "no play message";
    script::Read(*play);
    (void)NET::READ_LONG();
    const int p = NET::READ_SHORT();
    port = ((p & 0xFF) << 8) | (p >> 8);
    team[static_cast<size_t>(i)] = NET::READ_BYTE();
    auto lobby = both[i]->c.Wait(4, 5);
    ASSERT_TRUE(lobby);
    EXPECT_EQ((*lobby)[4], 2);  // two members, no bots
  }
  EXPECT_NE(team[0], team[1]);
  EXPECT_TRUE(port == server.games[0] || port == server.games[1]);
  // Lobby chat reaches both members.
  a.c.Send(script::MsString(6, "hello <b>lobby</b>"));
  auto chat = b.c.Wait(6, 5);
  ASSERT_TRUE(chat);
  script::Read(*chat);
  EXPECT_EQ(NET::READ_LONG(), a.gid);
  EXPECT_EQ(NET::READ_STRING(), "hello blobby/b");

  Client ga, gb;
  ASSERT_TRUE(ga.Connect(port));
  ASSERT_TRUE(gb.Connect(port));
  ga.Send(script::GsAuth(a.gid, a.key, a.name, a.invKey, a.upKey));
  auto auth = ga.Wait(0, 5);
  ASSERT_TRUE(auth) << "game server did not accept the authentication";
  const int slotA = (*auth)[4];
  EXPECT_EQ((*auth)[5], 0);
  script::Read(*auth);
  (void)NET::READ_BYTE();
  (void)NET::READ_BYTE();
  EXPECT_EQ(NET::READ_STRING(), "map2");
  gb.Send(script::GsAuth(b.gid, b.key, b.name, b.invKey, b.upKey));
  auto authB = gb.Wait(0, 5);
  ASSERT_TRUE(authB);
  const int slotB = (*authB)[4];
  // Each is introduced to the other.
  bool seen = false;
  for (int i = 0; i < 4 && !seen; ++i) {
    auto info = ga.Wait(2, 5);
    ASSERT_TRUE(info);
    seen = (*info)[4] == slotB;
  }
  EXPECT_TRUE(seen);
  // Class chosen: the spawn of the own slot.
  ga.Send(script::GsByte(26, 0));
  gb.Send(script::GsByte(26, 1));
  bool spawned = false;
  for (int i = 0; i < 6 && !spawned; ++i) {
    auto sp = ga.Wait(7, 5);
    ASSERT_TRUE(sp);
    spawned = (*sp)[4] == slotA;
  }
  ASSERT_TRUE(spawned);
  // A position of A reaches B with A's slot.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ga.Send(script::GsPos(-8.5f, 0.0f, -18.5f, 10.0f, 20.0f, 4));
  bool relayed = false;
  for (int i = 0; i < 20 && !relayed; ++i) {
    auto pos = gb.Wait(1, 3);
    ASSERT_TRUE(pos) << "no position relayed";
    script::Read(*pos);
    relayed = NET::READ_BYTE() == slotA && NET::READ_FLOAT() == -8.5f;
  }
  EXPECT_TRUE(relayed);
}

TEST_F(Devserver, HostileClientsAreClosedAndOthersPlayOn) {
  Start({"--maps", "map2"});
  Session s;
  SignIn(server.master, "survivor", s);
  // Game server: a first message that is not the authentication; a frame length below 4;
  // a forged game key.
  Client x;
  ASSERT_TRUE(x.Connect(server.games[0]));
  x.Send(script::GsPos(0, 0, 0, 0, 0, 0));
  EXPECT_TRUE(x.Closed(3));
  ASSERT_TRUE(x.Connect(server.games[0]));
  x.Send({245, 0, 2, 0, 1, 2, 3, 4});
  EXPECT_TRUE(x.Closed(3));
  ASSERT_TRUE(x.Connect(server.games[0]));
  x.Send(script::GsAuth(s.gid, "forged", s.name, s.invKey, s.upKey));
  EXPECT_TRUE(x.Closed(3));
  // Master: garbage after sign-in.
  Client y;
  ASSERT_TRUE(y.Connect(server.master));
  y.Send({245, 9, 3, 0});
  EXPECT_TRUE(y.Closed(3));
  // The honest player still gets in and plays with the bots.
  Client g;
  ASSERT_TRUE(g.Connect(server.games[0]));
  g.Send(script::GsAuth(s.gid, s.key, s.name, s.invKey, s.upKey));
  ASSERT_TRUE(g.Wait(0, 5)) << server.Log();
  g.Send(script::GsByte(26, 2));
  ASSERT_TRUE(g.Wait(7, 5));
  // Inside the match a wrong-length message closes the client.
  g.Send({245, 26, 6, 0, 1, 1});
  EXPECT_TRUE(g.Closed(3));
  s.c.Send(script::MsEmpty(8));
  EXPECT_TRUE(s.c.Wait(8, 5)) << "the master stopped answering";
  const std::string log = server.Log();
  EXPECT_NE(log.find("wrong game key"), std::string::npos);
  EXPECT_EQ(log.find("survivor"), std::string::npos) << "a sign-in token was written to the log";
  EXPECT_EQ(log.find(s.key), std::string::npos) << "a game key was written to the log";
}
