// The devserver over real loopback sockets: scripted clients sign in, shop, rename, list, rate,
// queue into a lobby and a match, and hostile clients are closed without harm to the others.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/support/HttpExchange.h"
#include "tools/devserver/Load.h"
#include "tools/devserver/ScriptClient.h"

using namespace devserver;
using script::Client;
namespace gm = gamemsg;
namespace mm = mastermsg;

namespace {

std::string Binary() { return std::string(VOLTRANE_BIN_DIR) + "/voltrane-devserver"; }

struct Session {
  Client c;
  int32_t gid = 0;
  std::string key, name, invKey, upKey;
  int32_t crystals = 0, coins = 0;
};

// Signs TOKEN in over the master protocol, checking every step of the sequence; over a
// WebSocket with WEB_SOCKET.
void SignIn(int port, const std::string& token, Session& s, bool webSocket = false) {
  ASSERT_TRUE(webSocket ? s.c.ConnectWebSocket(port) : s.c.Connect(port));
  ASSERT_TRUE(s.c.Send(mm::SendAuthGoogle2{token, ""}));
  auto g = s.c.WaitFor<mm::RecvAuthGoogle>(5);
  ASSERT_TRUE(g) << "no sign-in reply";
  ASSERT_FALSE(g->uid.empty());
  ASSERT_FALSE(g->ukey.empty());
  ASSERT_TRUE(s.c.Send(mm::SendAuth{g->uid, g->ukey, 100, 0}));
  auto a = s.c.WaitFor<mm::RecvAuth>(5);
  ASSERT_TRUE(a) << "no authentication reply";
  s.gid = a->gid;
  s.key = a->key;
  s.name = a->name;
  EXPECT_GT(s.gid, 0);
  auto money = s.c.WaitFor<mm::RecvMoney>(5);
  ASSERT_TRUE(money);
  s.crystals = money->crystal;
  s.coins = money->coin;
  auto inv = s.c.WaitFor<mm::RecvInv>(5);
  ASSERT_TRUE(inv);
  s.invKey = inv->key;
  auto up = s.c.WaitFor<mm::RecvUpgrades>(5);
  ASSERT_TRUE(up);
  s.upKey = up->key;
  ASSERT_TRUE(s.c.Wait(1, 5)) << "no status";
  ASSERT_TRUE(s.c.Send(mm::SendStats{}));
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
  bad.Send(mm::SendAuth{"0123456789abcdef", "not-the-key", 100, 0});
  EXPECT_FALSE(bad.Wait(0, 0.5));

  // The server list: both game servers with their loopback ports, players and maps.
  s.c.Send(mm::SendList{0});
  auto raw = s.c.Wait(13, 5);
  ASSERT_TRUE(raw);
  // The first row on the wire: index 0, then 127.0.0.1 as four bytes and the port big-endian.
  ASSERT_GE(raw->size(), 12u);
  EXPECT_EQ(std::vector<uint8_t>(raw->begin() + 5, raw->begin() + 10), (std::vector<uint8_t>{0, 127, 0, 0, 1}));
  EXPECT_EQ((*raw)[10] << 8 | (*raw)[11], server.games[0]);
  auto list = DecodeMessage<mm::RecvList>(*raw);
  EXPECT_EQ(list.clear, 1);
  ASSERT_EQ(list.rows.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(list.rows[i], (mm::ListRow{static_cast<int>(i), "127.0.0.1", server.games[i], 0, i == 0 ? "map3" : "map6"}));
  }

  // A purchase accepted: the first HEALTH level of class 0 for 1000 coins.
  s.c.Send(mm::SendBuy{200, 0, 0});
  auto money = s.c.WaitFor<mm::RecvMoney>(5);
  ASSERT_TRUE(money);
  EXPECT_EQ(money->crystal, s.crystals);
  EXPECT_EQ(money->coin, s.coins - 1000);
  auto up = s.c.WaitFor<mm::RecvUpgrades>(5);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->perks[0], 1);
  // A purchase refused (a level 12 weapon with coins at level 1): no answer, nothing changed.
  s.c.Send(mm::SendBuy{0, 27, 0});
  EXPECT_FALSE(s.c.Wait(7, 0.5));
  s.c.Send(mm::SendReload{});  // the money as it is
  money = s.c.WaitFor<mm::RecvMoney>(5);
  ASSERT_TRUE(money);
  EXPECT_EQ(money->coin, s.coins - 1000);
  auto inv = s.c.WaitFor<mm::RecvInv>(5);
  ASSERT_TRUE(inv);
  EXPECT_EQ(inv->weapons[27], 0);

  // Names: too short, then accepted, then taken by a second account.
  s.c.Send(mm::SendName{"ab"});
  auto n = s.c.WaitFor<mm::RecvName>(5);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->name, s.name);
  EXPECT_EQ(n->error, 1);
  s.c.Send(mm::SendName{"Tester One"});
  n = s.c.WaitFor<mm::RecvName>(5);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->name, "Tester One");
  EXPECT_EQ(n->error, 0);
  Session t;
  SignIn(server.master, "player-two-token", t);
  t.c.Send(mm::SendName{"TESTER ONE"});
  n = t.c.WaitFor<mm::RecvName>(5);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->name, t.name);
  EXPECT_EQ(n->error, 3);

  // Rating: nobody has played yet, so the page is empty and the player not rated.
  s.c.Send(mm::SendRank{0});
  auto rank = s.c.WaitFor<mm::RecvRank>(5);
  ASSERT_TRUE(rank);
  EXPECT_EQ(rank->position, 9999);
  EXPECT_EQ(rank->percent, 0);
  EXPECT_TRUE(rank->rows.empty());

  // Rcon for the admin account, refused for the other one.
  s.c.Send(mm::SendRcon{"money 5000"});
  auto r = s.c.WaitFor<mm::RecvRcon>(5);
  ASSERT_TRUE(r);
  money = s.c.WaitFor<mm::RecvMoney>(5);
  ASSERT_TRUE(money);
  EXPECT_EQ(money->coin, s.coins - 1000 + 5000);
  t.c.Send(mm::SendRcon{"money 5000"});
  r = t.c.WaitFor<mm::RecvRcon>(5);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text, "rcon: not allowed");
  EXPECT_FALSE(t.c.Wait(7, 0.3));
}

TEST_F(Devserver, QueueLobbyPlayAndAMatchWithPositionRelay) {
  Start({"--game-servers", "2", "--queue-wait", "30", "--prep-seconds", "1", "--maps", "map2"});
  Session a, b;
  SignIn(server.master, "queue-a", a);
  SignIn(server.master, "queue-b", b);
  a.c.Send(mm::SendPlay{1, 2});
  auto status = a.c.WaitFor<mm::RecvMmStatus>(5);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->qid, 2);
  EXPECT_EQ(status->count, 1);
  b.c.Send(mm::SendPlay{1, 2});
  int port = 0;
  std::array<int, 2> team{};
  Session* both[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    auto play = both[i]->c.WaitFor<mm::RecvPlay>(5);
    ASSERT_TRUE(play) << "no play message";
    port = play->port;
    team[static_cast<size_t>(i)] = play->team;
    auto lobby = both[i]->c.WaitFor<mm::RecvLobbyPlayer>(5);
    ASSERT_TRUE(lobby);
    EXPECT_EQ(lobby->rows.size(), 2u);  // two members, no bots
  }
  EXPECT_NE(team[0], team[1]);
  EXPECT_TRUE(port == server.games[0] || port == server.games[1]);
  // Lobby chat reaches both members.
  a.c.Send(mm::SendChat{"hello <b>lobby</b>"});
  auto chat = b.c.WaitFor<mm::RecvChat>(5);
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->gid, a.gid);
  EXPECT_EQ(chat->msg, "hello blobby/b");

  Client ga, gb;
  ASSERT_TRUE(ga.Connect(port));
  ASSERT_TRUE(gb.Connect(port));
  ga.Send(script::GameAuth(a.gid, a.key, a.name, a.invKey, a.upKey));
  auto auth = ga.WaitFor<gm::RecvAuth>(5);
  ASSERT_TRUE(auth) << "game server did not accept the authentication";
  const int slotA = auth->localID;
  EXPECT_EQ(auth->gamemode, 0);
  EXPECT_EQ(auth->mapname, "map2");
  gb.Send(script::GameAuth(b.gid, b.key, b.name, b.invKey, b.upKey));
  auto authB = gb.WaitFor<gm::RecvAuth>(5);
  ASSERT_TRUE(authB);
  const int slotB = authB->localID;
  // Each is introduced to the other.
  bool seen = false;
  for (int i = 0; i < 4 && !seen; ++i) {
    auto info = ga.WaitFor<gm::RecvPlayerInfo>(5);
    ASSERT_TRUE(info);
    seen = info->id == slotB;
  }
  EXPECT_TRUE(seen);
  // Class chosen: the spawn of the own slot, then the class's run speed and the skill's charge.
  ga.Send(gm::SendChangeClass{0});
  gb.Send(gm::SendChangeClass{1});
  std::optional<gm::RecvSpawn> spawn;
  for (int i = 0; i < 6 && !spawn; ++i) {
    auto sp = ga.WaitFor<gm::RecvSpawn>(5);
    ASSERT_TRUE(sp);
    if (sp->id == slotA) spawn = sp;
  }
  ASSERT_TRUE(spawn);
  auto speed = ga.WaitFor<gm::RecvSetSpeed>(5);
  ASSERT_TRUE(speed);
  EXPECT_EQ(speed->id, slotA);
  EXPECT_EQ(speed->speed, 100);  // assault
  auto charge = ga.WaitFor<gm::RecvUltimate>(5);
  ASSERT_TRUE(charge);
  EXPECT_EQ(charge->val, 100);
  // A position of A reaches B with A's slot, a step from its spawn point.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ga.Send(gm::SendPos{spawn->x + 0.5f, spawn->y, spawn->z, 10.0f, 20.0f, 4});
  bool relayed = false;
  for (int i = 0; i < 20 && !relayed; ++i) {
    auto pos = gb.WaitFor<gm::RecvPos>(3);
    ASSERT_TRUE(pos) << "no position relayed";
    relayed = pos->id == slotA && pos->x == spawn->x + 0.5f;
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
  x.Send(gm::SendPos{0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(x.Closed(3));
  ASSERT_TRUE(x.Connect(server.games[0]));
  x.Send({245, 0, 2, 0, 1, 2, 3, 4});
  EXPECT_TRUE(x.Closed(3));
  ASSERT_TRUE(x.Connect(server.games[0]));
  x.Send(script::GameAuth(s.gid, "forged", s.name, s.invKey, s.upKey));
  EXPECT_TRUE(x.Closed(3));
  // Master: garbage after sign-in.
  Client y;
  ASSERT_TRUE(y.Connect(server.master));
  y.Send({245, 9, 3, 0});
  EXPECT_TRUE(y.Closed(3));
  // Master, signed in: a message that is not exactly its layout (a byte too many, a name without
  // its terminator, a play request for queue 7) closes the client.
  const std::vector<Bytes> malformed = {{245, 8, 5, 0, 7}, {245, 12, 6, 0, 'a', 'b'}, wire::Encode(mm::SendPlay{1, 7})};
  for (size_t i = 0; i < malformed.size(); ++i) {
    Session z;
    SignIn(server.master, "intruder-" + std::to_string(i), z);
    z.c.Send(malformed[i]);
    EXPECT_TRUE(z.c.Closed(3)) << "message " << i;
  }
  // The honest player still gets in and plays with the bots.
  Client g;
  ASSERT_TRUE(g.Connect(server.games[0]));
  g.Send(script::GameAuth(s.gid, s.key, s.name, s.invKey, s.upKey));
  ASSERT_TRUE(g.Wait(0, 5)) << server.Log();
  g.Send(gm::SendChangeClass{2});
  ASSERT_TRUE(g.Wait(7, 5));
  // Inside the match a wrong-length message closes the client.
  g.Send({245, 26, 6, 0, 1, 1});
  EXPECT_TRUE(g.Closed(3));
  s.c.Send(mm::SendStats{});
  EXPECT_TRUE(s.c.Wait(8, 5)) << "the master stopped answering";
  EXPECT_TRUE(server.WaitForLog("wrong game key"));
  EXPECT_TRUE(server.WaitForLog("malformed send_stats"));
  EXPECT_TRUE(server.WaitForLog("malformed send_name"));
  const std::string log = server.Log();
  EXPECT_EQ(log.find("survivor"), std::string::npos) << "a sign-in token was written to the log";
  EXPECT_EQ(log.find(s.key), std::string::npos) << "a game key was written to the log";
}

TEST_F(Devserver, AnAccountSigningInAgainIsSentBackToItsMatch) {
  Start({"--maps", "map2", "--prep-seconds", "1", "--bots", "0"});  // nobody shoots the player meanwhile
  Session first;
  SignIn(server.master, "comes-back", first);
  EXPECT_FALSE(first.c.Wait(static_cast<int>(mm::In::reconnect), 0.3)) << "not in a match yet";
  Client game;
  ASSERT_TRUE(game.Connect(server.games[0]));
  game.Send(script::GameAuth(first.gid, first.key, first.name, first.invKey, first.upKey));
  auto auth = game.WaitFor<gm::RecvAuth>(5);
  ASSERT_TRUE(auth);
  game.Send(gm::SendChangeClass{3});
  ASSERT_TRUE(game.WaitFor<gm::RecvSpawn>(5));

  // The same account signs in from another client: the old master session goes, and the new
  // one is told where its match is.
  Session again;
  SignIn(server.master, "comes-back", again);
  EXPECT_EQ(again.gid, first.gid);
  EXPECT_TRUE(first.c.Closed(3));
  auto back = again.c.WaitFor<mm::RecvReconnect>(5);
  ASSERT_TRUE(back) << server.Log();
  EXPECT_EQ(back->ip, "127.0.0.1");
  EXPECT_EQ(back->port, server.games[0]);
  EXPECT_EQ(back->team, 0);

  // The new client takes the seat over, body and all; the old game connection is closed.
  Client game2;
  ASSERT_TRUE(game2.Connect(server.games[0]));
  game2.Send(script::GameAuth(again.gid, again.key, again.name, again.invKey, again.upKey));
  auto auth2 = game2.WaitFor<gm::RecvAuth>(5);
  ASSERT_TRUE(auth2) << server.Log();
  EXPECT_EQ(auth2->localID, auth->localID);
  bool ownBody = false;
  for (int i = 0; i < 12 && !ownBody; ++i) {
    auto sp = game2.WaitFor<gm::RecvSpawn>(5);
    ASSERT_TRUE(sp);
    ownBody = sp->id == auth->localID;
  }
  EXPECT_TRUE(ownBody);
  EXPECT_TRUE(game.Closed(3));
  EXPECT_TRUE(server.WaitForLog("rejoins slot"));
}

namespace {

// The CPU seconds (user and system) process PID has used so far.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

size_t OpenFiles(pid_t pid) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) ++n;
  return n;
}

}  // namespace

// Connections are capped per address and per port, each refusal episode logged once; connections
// that never sign in, authenticate or finish their request headers are closed after the idle time.
TEST_F(Devserver, AdmissionCapsAndIdleDeadlines) {
  Start({"--max-connections", "4", "--max-per-address", "3", "--idle-seconds", "1"});
  std::vector<std::unique_ptr<Client>> held;
  auto open = [&](const std::string& from) {
    held.push_back(std::make_unique<Client>());
    EXPECT_TRUE(held.back()->Connect(server.master, 2.0, from)) << from;
    return held.back().get();
  };
  for (int i = 0; i < 3; ++i) open("127.0.0.1");
  Client* overAddress = open("127.0.0.1");
  Client* other = open("127.0.0.2");
  Client* overPort = open("127.0.0.3");
  Client* overAddress2 = open("127.0.0.1");
  EXPECT_TRUE(overAddress->Closed(2)) << "a fourth from one address";
  EXPECT_TRUE(overPort->Closed(2)) << "a fifth on one port";
  EXPECT_TRUE(overAddress2->Closed(2));
  EXPECT_FALSE(held[0]->Closed(0.2));
  EXPECT_FALSE(other->Closed(0.01));
  EXPECT_TRUE(server.WaitForLog("127.0.0.1 has 3 connections; refusing further connections until one closes"));
  EXPECT_TRUE(server.WaitForLog("has 4 connections; refusing further connections until one closes"));
  const std::string log = server.Log();
  EXPECT_EQ(log.find("127.0.0.1 has 3 connections"), log.rfind("127.0.0.1 has 3 connections")) << "logged once";

  // None of them signs in: all are closed once the idle time is over, which frees their places.
  for (int i : {0, 1, 2, 4}) EXPECT_TRUE(held[static_cast<size_t>(i)]->Closed(3)) << "connection " << i;
  EXPECT_TRUE(server.WaitForLog("no sign-in in time"));
  Session s;
  SignIn(server.master, "after-the-idle-ones", s);
  s.c.Send(mm::SendStats{});
  EXPECT_TRUE(s.c.Wait(8, 3)) << "a signed-in client stays past the idle time";

  // A game-server connection that never authenticates, and HTTP requests whose headers never end
  // (plain and TLS), are closed too.
  Client game, http, https;
  ASSERT_TRUE(game.Connect(server.games[0]));
  ASSERT_TRUE(http.Connect(server.http));
  ASSERT_TRUE(https.Connect(server.https));
  http.Send(Bytes{'G', 'E', 'T', ' ', '/', 'x', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '1', '\r', '\n'});
  EXPECT_TRUE(game.Closed(3));
  EXPECT_TRUE(http.Closed(3));
  EXPECT_TRUE(https.Closed(3)) << "no TLS handshake ever came";
}

// With its file descriptors used up the server logs the failed accept once and waits between
// attempts instead of spinning, and takes connections again once descriptors are free.
TEST_F(Devserver, AcceptWithoutFileDescriptorsBacksOffAndRecovers) {
  Start({});
  rlimit low{};
  low.rlim_cur = OpenFiles(server.pid()) + 2;
  low.rlim_max = RLIM_INFINITY;
  rlimit old{};
  ASSERT_EQ(::prlimit(server.pid(), RLIMIT_NOFILE, nullptr, &old), 0);
  low.rlim_max = old.rlim_max;
  ASSERT_EQ(::prlimit(server.pid(), RLIMIT_NOFILE, &low, nullptr), 0);

  std::vector<std::unique_ptr<Client>> held;
  for (int i = 0; i < 6; ++i) {
    held.push_back(std::make_unique<Client>());
    ASSERT_TRUE(held.back()->Connect(server.master)) << "the backlog takes the connect";
  }
  ASSERT_TRUE(server.WaitForLog("failed: Too many open files; trying again after a pause")) << server.Log();
  const double cpu0 = CpuSeconds(server.pid());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double cpu = CpuSeconds(server.pid()) - cpu0;
  EXPECT_LT(cpu, 0.3) << "CPU seconds in one second while out of descriptors";
  const std::string log = server.Log();
  EXPECT_EQ(log.find("Too many open files"), log.rfind("Too many open files")) << "logged once";

  ASSERT_EQ(::prlimit(server.pid(), RLIMIT_NOFILE, &old, nullptr), 0);
  EXPECT_TRUE(server.WaitForLog("works again", 5));
  Session s;
  SignIn(server.master, "after-the-shortage", s);
}

// A client that floods requests before signing in gets one log line, not one per request.
TEST_F(Devserver, RequestsBeforeSignInAreLoggedOnceInAWhile) {
  Start({});
  Client c;
  ASSERT_TRUE(c.Connect(server.master));
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(c.Send(mm::SendList{0}));
  Session s;
  SignIn(server.master, "after-the-flood", s);  // the server got through the flood meanwhile
  ASSERT_TRUE(server.WaitForLog("before signing in; ignored"));
  const std::string log = server.Log();
  size_t lines = 0;
  for (size_t at = log.find("before signing in"); at != std::string::npos; at = log.find("before signing in", at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << log;
  EXPECT_FALSE(c.Closed(0.1)) << "ignored, not dropped";
}

// --- WebSocket clients ----------------------------------------------------------------------

namespace {

// A client's WebSocket frame as it goes on the wire: the first byte (FIN, reserved bits,
// opcode), the mask bit, the payload length in its shortest form (or LENGTH when given, with no
// payload sent), the mask key and the masked payload.
Bytes WsFrame(uint8_t first, const Bytes& payload, bool masked = true, uint64_t length = 0) {
  Bytes f{first};
  const uint64_t n = length ? length : payload.size();
  const uint8_t mask = masked ? 0x80 : 0;
  if (n < 126) {
    f.push_back(static_cast<uint8_t>(mask | n));
  } else if (n < 65536) {
    f.insert(f.end(), {static_cast<uint8_t>(mask | 126), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
  } else {
    f.push_back(static_cast<uint8_t>(mask | 127));
    for (int i = 7; i >= 0; --i) f.push_back(static_cast<uint8_t>(n >> (8 * i)));
  }
  const uint8_t key[4] = {0x12, 0x34, 0x56, 0x78};
  if (masked) f.insert(f.end(), key, key + 4);
  for (size_t i = 0; i < payload.size() && !length; ++i) f.push_back(masked ? payload[i] ^ key[i % 4] : payload[i]);
  return f;
}

Bytes Raw(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The opening handshake of RFC 6455's example, with EXTRA header lines.
std::string Handshake(const std::string& extra) {
  return "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" + extra + "\r\n";
}

// Everything a raw connection that sent REQUEST gets back until the server closes it (or
// WAIT_MS have passed: then it ends in "[still open]").
std::string Answer(int port, const std::string& request, int waitMs = 3000) {
  bool closed = false;
  const std::string got = testpeer::Exchange(port, request, waitMs, &closed);
  return got + (closed ? "" : "[still open]");
}

}  // namespace

// Browsers' clients reach the master and the game servers on the TCP links' own ports: the
// byte stream may be cut anywhere across binary messages, and a TCP and a WebSocket player share
// a match.
TEST_F(Devserver, WebSocketClientsPlayOnTheSamePortsAsTcpOnes) {
  Start({"--maps", "map2", "--bots", "0"});
  Session tcp, web;
  SignIn(server.master, "tcp-player", tcp);
  SignIn(server.master, "web-player", web, true);
  EXPECT_NE(tcp.gid, web.gid);

  // One request cut across two messages, then two requests in one message.
  const Bytes list = wire::Encode(mm::SendList{0});
  ASSERT_TRUE(web.c.Send(Bytes(list.begin(), list.begin() + 3)));
  ASSERT_TRUE(web.c.Send(Bytes(list.begin() + 3, list.end())));
  ASSERT_TRUE(web.c.Wait(13, 5)) << "the server list";
  Bytes two = wire::Encode(mm::SendStats{});
  two.insert(two.end(), list.begin(), list.end());
  ASSERT_TRUE(web.c.Send(two));
  EXPECT_TRUE(web.c.Wait(8, 5));
  EXPECT_TRUE(web.c.Wait(13, 5));

  // Both seated in the one match, each spawned.
  Client webGame, tcpGame;
  ASSERT_TRUE(webGame.ConnectWebSocket(server.games[0]));
  ASSERT_TRUE(tcpGame.Connect(server.games[0]));
  webGame.Send(script::GameAuth(web.gid, web.key, web.name, web.invKey, web.upKey));
  tcpGame.Send(script::GameAuth(tcp.gid, tcp.key, tcp.name, tcp.invKey, tcp.upKey));
  auto webAuth = webGame.WaitFor<gm::RecvAuth>(5);
  auto tcpAuth = tcpGame.WaitFor<gm::RecvAuth>(5);
  ASSERT_TRUE(webAuth) << server.Log();
  ASSERT_TRUE(tcpAuth);
  EXPECT_NE(webAuth->localID, tcpAuth->localID);
  webGame.Send(gm::SendChangeClass{1});
  bool spawned = false;
  for (int i = 0; i < 12 && !spawned; ++i) {
    auto sp = webGame.WaitFor<gm::RecvSpawn>(5);
    ASSERT_TRUE(sp);
    spawned = sp->id == webAuth->localID;
  }
  EXPECT_TRUE(spawned);

  // The web player's client leaves with a close frame: the server answers it and closes; the
  // TCP player stays.
  ASSERT_TRUE(webGame.SendRaw(WsFrame(0x88, {0x03, 0xE8})));
  EXPECT_TRUE(webGame.Closed(3));
  EXPECT_EQ(webGame.WebSocketWhy(), "the other side closed it (1000)");
  EXPECT_FALSE(tcpGame.Closed(0.3));
}

// The opening handshake is the library's: the accept key of RFC 6455's example, and the "binary"
// protocol a browser's byte stream asks for. A request that is no valid handshake is answered with
// an HTTP error, and a frame that breaks the protocol gets a close frame with its code; either
// closes that connection and nothing else.
TEST_F(Devserver, MalformedWebSocketHandshakesAndFramesCloseOnlyTheirConnection) {
  Start({"--maps", "map2"});
  Session tcp, web;
  SignIn(server.master, "stays-tcp", tcp);
  SignIn(server.master, "stays-web", web, true);

  const std::string good = Answer(server.games[0], Handshake("Sec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: binary\r\n"), 300);
  EXPECT_EQ(good.rfind("HTTP/1.1 101 ", 0), 0u) << good;
  EXPECT_NE(good.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"), std::string::npos) << good;
  EXPECT_NE(good.find("Sec-WebSocket-Protocol: binary\r\n"), std::string::npos) << good;

  const struct {
    const char* what;
    std::string request, status;
  } handshakes[] = {
      {"no upgrade", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 426 "},
      {"an unknown version", Handshake("Sec-WebSocket-Version: 99\r\n"), "HTTP/1.1 400 "},
      {"no key", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n\r\n",
       "HTTP/1.1 400 "},
      {"no request line", "GET\r\n\r\n", "HTTP/1.1 400 "},
      {"headers past the limit", "GET / HTTP/1.1\r\nX-Pad: " + std::string(20000, 'a') + "\r\n\r\n", "HTTP/1.1 4"},
  };
  for (const auto& h : handshakes)
    for (int port : {server.master, server.games[0]}) {
      const std::string got = Answer(port, h.request);
      EXPECT_EQ(got.rfind(h.status, 0), 0u) << h.what << " on " << port << ": " << got.substr(0, 200);
      EXPECT_EQ(got.find("[still open]"), std::string::npos) << h.what << " on " << port;
    }

  const struct {
    const char* what;
    Bytes frame;
    const char* why;
  } frames[] = {
      {"an unmasked frame", WsFrame(0x82, {245, 101, 4, 0}, false), "(1002, "},
      {"a text message", WsFrame(0x81, Raw("hello")), "(1003, "},
      {"a reserved bit", WsFrame(0xC2, {245, 101, 4, 0}), "(1002, "},
      {"a reserved opcode", WsFrame(0x83, {1, 2}), "(1002, "},
      {"a message past the size limit", WsFrame(0x82, {}, true, 200000), "(1009, "},
  };
  for (const auto& f : frames)
    for (int port : {server.master, server.games[0]}) {
      Client c;
      ASSERT_TRUE(c.ConnectWebSocket(port)) << f.what;
      ASSERT_TRUE(c.SendRaw(f.frame));
      EXPECT_TRUE(c.Closed(3)) << f.what << " on " << port;
      EXPECT_NE(c.WebSocketWhy().find(f.why), std::string::npos) << f.what << " on " << port << ": " << c.WebSocketWhy();
    }
  EXPECT_TRUE(server.WaitForLog("WebSocket: handshake refused"));

  // A stream that is broken inside its WebSocket messages closes as a TCP one does.
  Client broken;
  ASSERT_TRUE(broken.ConnectWebSocket(server.master));
  broken.Send({245, 9, 3, 0});
  EXPECT_TRUE(broken.Closed(3));
  EXPECT_TRUE(server.WaitForLog("frame length below 4"));

  for (Session* s : {&tcp, &web}) {
    s->c.Send(mm::SendStats{});
    EXPECT_TRUE(s->c.Wait(8, 5)) << "the master stopped answering a player";
  }
}

// The admission caps count WebSocket connections as they count TCP ones, and the time to sign
// in or authenticate includes the handshake.
TEST_F(Devserver, WebSocketsUnderTheSameCapsAndDeadlines) {
  Start({"--max-per-address", "2", "--idle-seconds", "1"});
  Client a, b, over, tcpOver;
  ASSERT_TRUE(a.ConnectWebSocket(server.master));
  ASSERT_TRUE(b.ConnectWebSocket(server.master));
  EXPECT_FALSE(over.ConnectWebSocket(server.master)) << "a third from one address";
  ASSERT_TRUE(tcpOver.Connect(server.master));
  EXPECT_TRUE(tcpOver.Closed(2)) << "a third from one address";
  EXPECT_TRUE(a.Closed(3)) << "no sign-in";
  EXPECT_TRUE(b.Closed(3)) << "no sign-in";
  EXPECT_TRUE(server.WaitForLog("no sign-in in time"));

  // A handshake that never ends, and one done without an authentication after it.
  Client half, quiet;
  ASSERT_TRUE(half.Connect(server.games[0]));
  half.SendRaw(Raw("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  ASSERT_TRUE(quiet.ConnectWebSocket(server.games[0]));
  EXPECT_TRUE(half.Closed(3));
  EXPECT_TRUE(quiet.Closed(3));
  EXPECT_TRUE(server.WaitForLog("no authentication in time"));
}

// The load run's clients each come from a loopback address of their own, so a per-address cap of
// two (a master and a game connection) holds for every one of them and still lets all of them in:
// every client signs in and plays in a full match of humans.
TEST_F(Devserver, ALoadRunsClientsComeFromAddressesOfTheirOwn) {
  Start({"--bots", "0", "--game-servers", "2", "--max-per-address", "2", "--maps", "map2"});
  load::Options o;
  o.masterPort = server.master;
  o.clients = 20;
  o.seconds = 1;
  int playing = 0;
  o.allPlaying = [&] { ++playing; };
  load::Report r = load::Run(o);
  EXPECT_TRUE(r.errors.empty()) << r.errors.front();
  EXPECT_EQ(r.signedIn, 20);
  EXPECT_EQ(r.inMatch, 20);
  EXPECT_EQ(playing, 1);
  EXPECT_EQ(server.Log().find("refusing further connections"), std::string::npos) << server.Log();
  EXPECT_EQ(load::SourceAddress(0), "127.1.0.1");
  EXPECT_EQ(load::SourceAddress(250), "127.1.1.1");
  EXPECT_EQ(load::SourceAddress(load::kMaxClients - 1), "127.1.255.250");
}
