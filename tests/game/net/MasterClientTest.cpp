// The master link over real loopback connections against a small master-server peer: sign-in,
// ping, send failures and reconnection.
#include "game/net/MasterClient.h"

#include <chrono>

#include "game/core/Main.h"
#include "game/menus/GUIMain.h"
#include "game/net/GP.h"
#include "game/player/Controll.h"
#include "game/state/Account.h"
#include "tests/game/net/LinkFixture.h"

using namespace std::chrono_literals;
using testpeer::Bytes;
using testpeer::Encode;

namespace {

struct MasterLink : LinkFixture {
  testpeer::Listener server;
  testpeer::Conn peer;

  void SetUp() override {
    LinkFixture::SetUp();
    MainConfig::IP = "127.0.0.1";
    MainConfig::PORT = server.port();
  }

  // The next message from the client, or an empty frame when none came; pings are skipped
  // unless asked for (one may come in any frame).
  Bytes Next(int ms = 3000, bool pings = false) {
    while (true) {
      Bytes m = testpeer::RecvMsg(peer, ms).value_or(Bytes{});
      if (pings || m.size() < 2 || m[1] != 101) return m;
    }
  }

  // Starts the sign-in connect and runs frames until it is connected (the token then goes out).
  bool Open() {
    master->Connect();
    return FramesUntil([&] { return !master->Connecting(); }) && master->Active;
  }

  // Takes the token message of a new connection.
  mastermsg::SendAuthGoogle2 AcceptToken(int ms = 3000) {
    peer = server.Accept(ms);
    EXPECT_TRUE(peer.ok());
    Bytes m = Next();
    EXPECT_EQ(m.size() >= 2 ? m[1] : -1, 202);
    return DecodeMessage<mastermsg::SendAuthGoogle2>(m);
  }

  // The rest of the sign-in after the token: 200 -> 0 -> 0 -> 8.
  void FinishSignIn(const std::string& uid = "uid-7", const std::string& ukey = "UKEY-SECRET") {
    ASSERT_TRUE(peer.Send(Encode(mastermsg::RecvAuthGoogle{uid, ukey})));
    Bytes auth;
    ASSERT_TRUE(FramesUntil([&] { return !(auth = Next(5)).empty(); }));
    ASSERT_EQ(auth[1], 0);
    auto a = DecodeMessage<mastermsg::SendAuth>(auth);
    EXPECT_EQ(a.uid, uid);
    EXPECT_EQ(a.ukey, ukey);
    EXPECT_EQ(a.version, 100);
    EXPECT_EQ(a.zero, 0);
    ASSERT_TRUE(peer.Send(Encode(mastermsg::RecvAuth{0, 31337, "GAME-KEY-SECRET", "Player1"})));
    Bytes stats;
    ASSERT_TRUE(FramesUntil([&] { return !(stats = Next(5)).empty(); }));
    EXPECT_EQ(stats, (Bytes{245, 8, 4, 0}));
  }
};

TEST_F(MasterLink, SignInSequenceWithTokensOfBothSizes) {
  Frame();  // the first frame's ping is dropped: not connected yet
  GP::SetToken(std::string(1000, 'a') + std::string(1500, 'b'));
  ASSERT_TRUE(Open());
  auto t = AcceptToken();
  EXPECT_EQ(t.p0, std::string(1000, 'a'));
  EXPECT_EQ(t.p1, std::string(1500, 'b'));
  FinishSignIn();
  EXPECT_TRUE(ConsoleHas("auth google: uid-7"));
  EXPECT_EQ(Main::uid, "uid-7");
  EXPECT_EQ(Main::ukey, "UKEY-SECRET");
  EXPECT_EQ(Main::igid, 31337);
  EXPECT_EQ(Main::gid, "31337");
  EXPECT_EQ(Main::key, "GAME-KEY-SECRET");
  EXPECT_EQ(Controll::playername, "Player1");
  EXPECT_TRUE(GUIMain::auth);

  // Again with a token of exactly 1000 characters: whole in the first part, the second empty.
  master->CloseClient();
  EXPECT_TRUE(peer.SeesClose());
  GP::SetToken(std::string(1000, 'c'));
  ASSERT_TRUE(Open());
  t = AcceptToken();
  EXPECT_EQ(t.p0, std::string(1000, 'c'));
  EXPECT_EQ(t.p1, "");
  FinishSignIn();

  std::string log = LogText();
  for (const char* secret : {"UKEY-SECRET", "GAME-KEY-SECRET", "aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(MasterLink, SecondConnectWhileConnectedDoesNothing) {
  master->Connect();
  EXPECT_TRUE(master->Connecting());
  master->Connect();  // while connecting
  ASSERT_TRUE(FramesUntil([&] { return !master->Connecting(); }));
  AcceptToken();
  master->Connect();  // while connected
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_FALSE(server.Accept(200).ok()) << "no second connection";
  EXPECT_TRUE(Next(200).empty()) << "no second token";
}

// A client started before its master signs in once the master is up: the first connect fails,
// the attempts go on 1, 2 ... s apart, and the one after the master started signs in.
TEST_F(MasterLink, MasterThatStartsLateIsSignedInto) {
  int port = testpeer::RefusingPort();
  MainConfig::PORT = port;
  master->Connect();
  ASSERT_TRUE(FramesUntil([&] { return ConsoleHas("masterserver offline, please try later."); }));
  EXPECT_FALSE(master->Active);
  EXPECT_TRUE(master->Retrying());
  EXPECT_FALSE(master->Reconnecting()) << "nothing was lost: the menu must not say so";
  ASSERT_TRUE(FramesUntil([&] { return Logged("MasterClient - next connection attempt in 2 s"); }, 3000))
      << "the first retry failed too";
  EXPECT_FALSE(master->Active);

  testpeer::Listener late(16, port);
  ASSERT_EQ(late.port(), port);
  ASSERT_TRUE(FramesUntil([&] { return master->Active && !master->Connecting(); }, 4000));
  peer = late.Accept();
  ASSERT_TRUE(peer.ok());
  Bytes token = Next();
  ASSERT_GE(token.size(), 2u);
  EXPECT_EQ(token[1], 202);
  FinishSignIn();
  EXPECT_TRUE(GUIMain::auth);
  EXPECT_FALSE(master->Retrying());
}

// A master whose backlog is full never completes the connect: the frames go on meanwhile, the
// sign-in screen says it is signing in, and after the two seconds of the limit the player is told
// and the retries begin.
TEST_F(MasterLink, MasterThatNeverAnswersLeavesTheFramesRunning) {
  testpeer::FullBacklog full;
  MainConfig::PORT = full.port();
  master->Connect();
  Counted c = CountFramesUntil([&] { return ConsoleHas("masterserver offline, please try later."); },
                               [&] { return master->Connecting(); });
  ASSERT_TRUE(ConsoleHas("masterserver offline, please try later."));
  EXPECT_TRUE(c.pendingThroughout);
  EXPECT_GE(c.took, 1900ms);
  EXPECT_LT(c.took, 3500ms);
  EXPECT_GT(c.frames, 100) << "the frames stopped while the connect was pending";
  EXPECT_FALSE(master->Active);
  EXPECT_TRUE(master->Retrying());
  EXPECT_TRUE(Logged("MasterClient - next connection attempt in 1 s"));
}

// Text the master sends reaches the log and the console as one line each, control characters
// escaped: a reply cannot forge a log line or send the terminal an escape sequence.
TEST_F(MasterLink, ServerTextCannotForgeLogLinesOrReachTheTerminalRaw) {
  ASSERT_TRUE(Open());
  AcceptToken();
  ASSERT_TRUE(peer.Send(Encode(mastermsg::RecvRcon{"ok\r\n[12.000] MasterClient - forged\x1b[2J"})));
  ASSERT_TRUE(peer.Send(Encode(mastermsg::RecvAuthGoogle{"uid\nMasterClient - reconnected", "K"})));
  ASSERT_TRUE(FramesUntil([&] { return LogText().find("auth google") != std::string::npos; }));
  EXPECT_TRUE(Logged("ok\\r\\n[12.000] MasterClient - forged\\x1b[2J")) << LogText();
  EXPECT_TRUE(Logged("auth google: uid\\nMasterClient - reconnected")) << LogText();
  EXPECT_FALSE(Logged("[12.000] MasterClient - forged\x1b[2J"));
  EXPECT_FALSE(Logged("MasterClient - reconnected"));
  EXPECT_EQ(LogText().find('\x1b'), std::string::npos);
  EXPECT_TRUE(ConsoleHas("ok\\r\\n[12.000] MasterClient - forged\\x1b[2J"));
}

TEST_F(MasterLink, PingEverySixtySecondsOfGameTime) {
  // Never connected: the ping is built and dropped every 60 s without a word.
  for (int i = 0; i < 300; ++i) Frame(0.25f);
  EXPECT_EQ(LogText().find("MasterClient"), std::string::npos);

  // The first ping after the connect is due at once.
  engine::Time::Reset();
  ASSERT_TRUE(Open());
  master->sendtimer = 0.0f;
  AcceptToken();
  Frame(0.25f);
  EXPECT_EQ(Next(3000, true), (Bytes{245, 101, 4, 0})) << "the first frame pings";
  while (engine::Time::time < 59.5f) Frame(0.25f);
  EXPECT_TRUE(Next(50, true).empty()) << "not before 60 s";
  while (engine::Time::time < 60.6f) Frame(0.25f);
  EXPECT_EQ(Next(3000, true), (Bytes{245, 101, 4, 0}));
  // A frozen clock sends no further ping.
  engine::Time::timeScale = 0.0f;
  for (int i = 0; i < 400; ++i) Frame(0.25f);
  EXPECT_TRUE(Next(50, true).empty());
}

TEST_F(MasterLink, SendFailureClosesAndANewConnectSignsInAgain) {
  ASSERT_TRUE(Open());
  AcceptToken();
  peer.Close();
  bool failed = false;
  for (int i = 0; i < 100 && !failed; ++i) {
    failed = !master->send_list();
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(failed);
  EXPECT_FALSE(master->Active);
  EXPECT_NE(LogText().find("MasterClient - cl_send "), std::string::npos) << LogText();
  EXPECT_FALSE(master->send_list()) << "later sends are skipped";
  EXPECT_FALSE(master->Reconnecting()) << "no sign-in yet: no automatic retry";
  ASSERT_TRUE(Open());
  AcceptToken();
}

// After a sign-in, a connection closed by the server is re-opened and signed in again.
TEST_F(MasterLink, ServerCloseAfterSignInReconnects) {
  ASSERT_TRUE(Open());
  AcceptToken();
  FinishSignIn();
  GUIMain::show = false;
  auto closed = std::chrono::steady_clock::now();
  peer.Close();
  ASSERT_TRUE(FramesUntil([&] { return !GUIMain::auth; }));
  EXPECT_EQ(GUIMain::sAuth, "LOST CONNECTION");
  EXPECT_TRUE(GUIMain::show) << "no match: back to the menu's sign-in state";
  EXPECT_TRUE(ConsoleHas("masterserver connection lost, reconnecting."));
  EXPECT_TRUE(master->Reconnecting());

  // The new connection comes about a second later, without blocking the frames meanwhile.
  ASSERT_TRUE(FramesUntil([&] { return master->Active && !master->Connecting(); }, 4000));
  EXPECT_GE(std::chrono::steady_clock::now() - closed, 900ms);
  auto t = AcceptToken();
  FinishSignIn();
  EXPECT_TRUE(GUIMain::auth);
  EXPECT_FALSE(master->Reconnecting());
  EXPECT_DOUBLE_EQ(master->RetryDelay(), MasterClient::kFirstRetryDelay) << "a sign-in starts the delays over";
}

// The account is an object from the sign-in to the loss of the link: the wallet goes with it,
// and the next sign-in starts an account of its own.
TEST_F(MasterLink, TheAccountLivesFromTheSignInToTheLossOfTheLink) {
  EXPECT_EQ(Account::Alive(), 0);
  ASSERT_TRUE(Open());
  AcceptToken();
  FinishSignIn();
  ASSERT_EQ(Account::Alive(), 1);
  ASSERT_TRUE(peer.Send(Encode(mastermsg::RecvMoney{25, 12000})));
  ASSERT_TRUE(FramesUntil([] { return Account::CurrentWallet().coin == 12000; }));
  EXPECT_EQ(Account::CurrentWallet().sCrystal, "25");
  GUIMain::show = false;
  peer.Close();
  ASSERT_TRUE(FramesUntil([&] { return !GUIMain::auth; }));
  EXPECT_EQ(Account::Current(), nullptr);
  EXPECT_EQ(Account::Alive(), 0);
  EXPECT_EQ(Account::CurrentWallet().sCoin, "0") << "the top bar shows no balance of a lost account";
  ASSERT_TRUE(FramesUntil([&] { return master->Active && !master->Connecting(); }, 4000));
  AcceptToken();
  FinishSignIn();
  EXPECT_EQ(Account::Alive(), 1);
  EXPECT_EQ(Account::CurrentWallet().coin, 0) << "a new account, not the lost one's balance";
}

TEST_F(MasterLink, LossDuringAMatchLeavesTheMatchAlone) {
  ASSERT_TRUE(Open());
  AcceptToken();
  FinishSignIn();
  GUIMain::show = false;
  client->Active = true;  // a match is in progress
  peer.Close();
  ASSERT_TRUE(FramesUntil([&] { return !GUIMain::auth; }));
  EXPECT_EQ(GUIMain::sAuth, "LOST CONNECTION");
  EXPECT_FALSE(GUIMain::show) << "the menu stays hidden under the match";
  EXPECT_TRUE(client->Active);
  client->Active = false;
}

// With the server gone for good the attempts come 1, 2, 4 ... s apart (up to 30 s).
TEST_F(MasterLink, RetryDelaysGrow) {
  ASSERT_TRUE(Open());
  AcceptToken();
  FinishSignIn();
  server.Close();
  peer.Close();
  ASSERT_TRUE(FramesUntil([&] { return Logged("MasterClient - next connection attempt in 4 s"); }, 6000));
  std::string log = LogText();
  size_t a = log.find("MasterClient - next connection attempt in 1 s");
  size_t b = log.find("MasterClient - next connection attempt in 2 s");
  size_t c = log.find("MasterClient - next connection attempt in 4 s");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_FALSE(GUIMain::auth);
}

// The console's network commands reach the links with the words they were given.
TEST_F(MasterLink, ConsoleCommandsReachTheLinks) {
  ASSERT_TRUE(Open());
  AcceptToken();
  struct Case {
    const char* line;
    Bytes sent;  // empty: nothing is sent
  };
  const Case cases[] = {
      {"mmstart", Encode(mastermsg::SendPlay{1, 0})},
      {"mmstop x", Encode(mastermsg::SendPlay{0, 0})},
      {"rcon kick", Encode(mastermsg::SendRcon{"kick"})},
      {"rcon kick 12", Encode(mastermsg::SendRcon{"kick 12"})},
      {"rcon kick  12", {}},  // four words
      {"rcon", {}},
  };
  for (const Case& c : cases) {
    Console::ParsingCommand(c.line);
    EXPECT_EQ(Next(c.sent.empty() ? 100 : 3000), c.sent) << c.line;
  }
  GUIMain::sInfo = "17";
  Console::ParsingCommand("status");
  EXPECT_EQ(Console::loglist.back(), "players online: 17");
  GUIMain::auth = false;
  Console::ParsingCommand("skipauth");
  EXPECT_TRUE(GUIMain::auth);
}

TEST_F(MasterLink, ConsoleDcPointsTheGameLinkAndStartsAMatch) {
  // Without a link instance nothing dials a port of this machine. The address is the settings'
  // game.host and game.port, whose defaults are 127.0.0.1:25000.
  Client::cs = nullptr;
  GUIMain::show = true;
  Client::IP = "elsewhere";
  Client::PORT = 1;
  Console::ParsingCommand("dc");
  EXPECT_EQ(Client::IP, "127.0.0.1");
  EXPECT_EQ(Client::PORT, 25000);
  EXPECT_FALSE(GUIMain::show) << "the menus are hidden for the match";
  engine::Settings::Set("game.host", "127.0.0.9");
  engine::Settings::Set("game.port", "4567");
  Console::ParsingCommand("dc");
  EXPECT_EQ(Client::IP, "127.0.0.9");
  EXPECT_EQ(Client::PORT, 4567);
  engine::Settings::Set("lan.host", "127.0.0.2");
  Console::ParsingCommand("dc2");
  EXPECT_EQ(Client::IP, "127.0.0.2");
  Client::cs = client;
}

TEST(MasterRetry, DelayDoublesUpToThirtySeconds) {
  double d = MasterClient::kFirstRetryDelay;
  std::vector<double> seen;
  for (int i = 0; i < 8; ++i) {
    seen.push_back(d);
    d = MasterClient::NextRetryDelay(d);
  }
  EXPECT_EQ(seen, (std::vector<double>{1, 2, 4, 8, 16, 30, 30, 30}));
}

}  // namespace
