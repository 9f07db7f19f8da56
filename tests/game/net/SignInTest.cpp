// The desktop sign-in, the host entry points and the advert hooks, against a small master peer.
#include <filesystem>

#include "engine/core/Prefs.h"
#include "game/core/Main.h"
#include "game/menus/GUIMain.h"
#include "game/net/AM.h"
#include "game/net/GP.h"
#include "tests/game/net/LinkFixture.h"

using testpeer::Bytes;

namespace {

// Each test gets its own listener and an emptied preference store, so a token kept by one test
// cannot reach the next. The initializer of prefs reads logPath during construction, so the base
// must have set it before SetUp runs.
struct SignIn : LinkFixture {
  testpeer::Listener server;
  testpeer::Conn peer;
  GP* gp = nullptr;
  std::string prefs = logPath + ".prefs";

  void SetUp() override {
    LinkFixture::SetUp();
    MainConfig::IP = "127.0.0.1";
    // The listener picks the port, so it has to be copied here before a test starts a sign-in.
    MainConfig::PORT = server.port();
    std::filesystem::remove(prefs);
    engine::Prefs::Open(prefs);
    gp = boot->AddComponent<GP>();
  }
  void TearDown() override {
    LinkFixture::TearDown();
    std::filesystem::remove(prefs);
  }

  // Accepts the connection the sign-in started and runs frames until the link has connected and
  // sent its token; the token.
  mastermsg::SendAuthGoogle2 TakeToken() {
    peer = server.Accept();
    EXPECT_TRUE(peer.ok());
    EXPECT_TRUE(FramesUntil([&] { return !master->Connecting(); }));
    // A failed receive becomes an empty message, which the size check below reports as -1 instead
    // of reading past the end.
    Bytes m = testpeer::RecvMsg(peer).value_or(Bytes{});
    EXPECT_EQ(m.size() >= 2 ? m[1] : -1, 202);
    return DecodeMessage<mastermsg::SendAuthGoogle2>(m);
  }
};

TEST_F(SignIn, ConfiguredTokenOpensTheMasterConnection) {
  // 1203 characters: p0 carries the first 1000 and p1 the remaining 203, so the END marker shows
  // that the tail arrives too.
  std::string token = std::string(1200, 'T') + "END";
  engine::Settings::Set("signin.token", token);
  gp->Auth();
  auto t = TakeToken();
  EXPECT_EQ(t.p0 + t.p1, token);
  EXPECT_EQ(t.p0.size(), 1000u);
  EXPECT_EQ(gp->idtoken, token);
  EXPECT_TRUE(GP::ClientConfiguration.requestIdToken);
  EXPECT_TRUE(GP::ClientConfiguration.requestEmail);
  std::string log = LogText();
  size_t a = log.find("GP.Auth()\n"), b = log.find("\nTrue\n");
  EXPECT_NE(a, std::string::npos);
  EXPECT_NE(b, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_EQ(log.find("TTTTTTTT"), std::string::npos) << "the token is never logged";
}

TEST_F(SignIn, InstallationTokenIsMadeOnceAndKept) {
  // With no signin.token set, Auth makes a token itself and stores it under kTokenPref.
  gp->Auth();
  auto first = TakeToken();
  ASSERT_FALSE(first.p0.empty());
  EXPECT_EQ(engine::Prefs::GetString(GP::kTokenPref), first.p0);
  EXPECT_EQ(LogText().find(first.p0), std::string::npos);
  // The store is reopened from its file below, so the token must be on disk first.
  ASSERT_TRUE(engine::Prefs::Flush());

  // The old link is closed so that the next Auth opens a new connection for TakeToken to accept.
  master->CloseClient();
  engine::Prefs::Open(prefs);  // a later start reads the same store
  gp->Auth();
  EXPECT_EQ(TakeToken().p0, first.p0);

  master->CloseClient();
  // Without the file the reopened store holds no token, so Auth has to make a different one.
  std::filesystem::remove(prefs);
  engine::Prefs::Open(prefs);  // another installation
  gp->Auth();
  EXPECT_NE(TakeToken().p0, first.p0);
}

TEST_F(SignIn, UnusableTokenFailsWithoutAConnection) {
  engine::Settings::Set("signin.token", "two words");
  gp->Auth();
  EXPECT_TRUE(Logged("*** Failed to authenticate with InvalidToken"));
  EXPECT_TRUE(Logged("False"));
  EXPECT_FALSE(server.Accept(200).ok());
  EXPECT_FALSE(master->Active);
}

TEST_F(SignIn, HostEntryPointsSignInAndRefresh) {
  Main::cb_refresh();  // no connection yet: nothing is sent, nothing fails
  EXPECT_EQ(LogText().find("cl_send"), std::string::npos);

  // Host calls are found with or without the "Main." prefix; an unknown name returns false, as the
  // last check shows.
  ASSERT_TRUE(Main::HostCall("Main.cb_get_auth_id", "host-uid"));
  ASSERT_TRUE(Main::HostCall("cb_get_auth_key", "host-key"));
  EXPECT_EQ(Main::uid, "host-uid");
  EXPECT_EQ(Main::ukey, "host-key");
  auto t = TakeToken();
  EXPECT_EQ(t.p0, "") << "the platform sign-in never ran";
  EXPECT_EQ(t.p1, "");

  Main::cb_refresh();
  Bytes m = testpeer::RecvMsg(peer).value_or(Bytes{});
  // A message without payload is just its header: 245, the id, then the length 4, low byte first.
  // Only one ping is skipped.
  if (m == Bytes{245, 101, 4, 0}) m = testpeer::RecvMsg(peer).value_or(Bytes{});  // the first frame's ping
  EXPECT_EQ(m, (Bytes{245, 7, 4, 0}));
  EXPECT_FALSE(Main::HostCall("cb_unknown", ""));
}

TEST_F(SignIn, AdvertHooksLogAndHideTheMenus) {
  AM::OnInterstisialsOpen();
  EXPECT_TRUE(GUIMain::hidegui);
  AM::OnInterstisialsClosed();
  EXPECT_FALSE(GUIMain::hidegui);
  AM::ShowInterstitial();
  AM::HandleOnInterstitialLoaded();
  EXPECT_TRUE(ConsoleHas("OnInterstisialsOpen"));
  EXPECT_TRUE(ConsoleHas("OnInterstisialsClosed"));
  EXPECT_TRUE(ConsoleHas("ShowInterstitial"));
  EXPECT_TRUE(ConsoleHas("HandleOnInterstitialLoaded"));
  gp->SignOut();
  EXPECT_TRUE(Logged("GP.SIGNOUT"));
}

}  // namespace
