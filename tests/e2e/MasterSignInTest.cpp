// Runs the real client headless against a small master-server peer: it boots, loads, signs in
// through the configured master endpoint and exits by itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/net/MasterProtocol.h"
#include "tests/support/NetPeer.h"

using testpeer::Bytes;
using testpeer::Encode;

namespace {

// What the peer saw of one sign-in: the ids in order and the decoded requests.
struct SeenByMaster {
  // Pings (101) are left out. The peer's thread fills the whole struct without a lock, so a test
  // may read it only after joining that thread.
  std::vector<int> ids;
  mastermsg::SendAuthGoogle2 token;
  mastermsg::SendAuth auth;
};

// Answers one client's sign-in: 202 -> 200, 0 -> 0, then reads on until the client goes.
void ServeSignIn(testpeer::Listener& server, SeenByMaster& seen) {
  // If no client connects in time, the function returns with ids still empty, so the join can
  // finish and the test fails on its size check.
  testpeer::Conn c = server.Accept(15000);
  if (!c.ok()) return;
  while (auto m = testpeer::RecvMsg(c, 8000)) {
    int id = (*m)[1];
    if (id == 101) continue;  // the ping may come in any frame
    seen.ids.push_back(id);
    if (id == 202) {
      seen.token = DecodeMessage<mastermsg::SendAuthGoogle2>(*m);
      // The client has to send this uid and key back in its id 0 message, and the first test
      // compares them with what was handed out here.
      c.Send(Encode(mastermsg::RecvAuthGoogle{"e2e-uid", "E2E-ACCOUNT-KEY"}));
    } else if (id == 0) {
      seen.auth = DecodeMessage<mastermsg::SendAuth>(*m);
      c.Send(Encode(mastermsg::RecvAuth{0, 555, "E2E-GAME-KEY", "E2E Player"}));
    } else if (id == 8) {
      c.Send(Encode(mastermsg::RecvStats{10, 1, 1, 1, 2, 3, 100, 0}));
    }
  }
}

TEST(HeadlessSignIn, BootsSignsInAndExits) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("signin_e2e_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string log = (dir / "client.log").string();

  testpeer::Listener server;
  SeenByMaster seen;
  // The peer needs its own thread because std::system blocks until the client exits. The listener
  // already exists by then, so its port is known when the command line is built.
  std::thread master([&] { ServeSignIn(server, seen); });
  std::string cmd = "timeout 60 '" + std::string(VOLTRANE_BIN_DIR) +
                    "/voltrane' --headless --seconds 3 --log '" + log +
                    "' --set content.startup=none --set master.host=127.0.0.1 --set master.port=" +
                    std::to_string(server.port()) + " --set prefs.file='" + (dir / "prefs").string() +
                    "' >/dev/null 2>&1";
  int rc = std::system(cmd.c_str());
  master.join();
  EXPECT_EQ(rc, 0) << cmd;

  std::ifstream in(log);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  size_t loadEnd = text.find("ContentLoader.Editor.LoadEnd");
  size_t auth = text.find("GP.Auth()");
  size_t google = text.find("auth google: e2e-uid");
  ASSERT_NE(loadEnd, std::string::npos) << text;
  ASSERT_NE(auth, std::string::npos) << text;
  ASSERT_NE(google, std::string::npos) << text;
  EXPECT_LT(loadEnd, auth);
  EXPECT_LT(auth, google);

  // This has to be fatal, since begin() + 3 below would be out of range with fewer than three ids.
  // Ids after the third are not compared.
  ASSERT_GE(seen.ids.size(), 3u);
  EXPECT_EQ(std::vector<int>(seen.ids.begin(), seen.ids.begin() + 3), (std::vector<int>{202, 0, 8}));
  EXPECT_EQ(seen.token.p0.size(), 64u) << "the per-installation token";
  EXPECT_EQ(seen.auth.uid, "e2e-uid");
  EXPECT_EQ(seen.auth.ukey, "E2E-ACCOUNT-KEY");
  EXPECT_EQ(seen.auth.version, 100);
  // Covers both directions: the two keys the peer handed out and the token it received from the
  // client. None of them may appear anywhere in the log text.
  for (const std::string& secret : {std::string("E2E-ACCOUNT-KEY"), std::string("E2E-GAME-KEY"), seen.token.p0})
    EXPECT_EQ(text.find(secret), std::string::npos) << "a secret reached the log";
  std::filesystem::remove_all(dir);
}

// A client started before its master: the first connect is refused, and the client signs in by
// itself once the master is up.
TEST(HeadlessSignIn, SignsInToAMasterThatStartsLate) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("signin_late_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string log = (dir / "client.log").string();
  // Reads the whole file afresh on each call, because the peer's thread polls it while the client
  // is still running. Until the file exists the result is empty.
  auto logText = [&] {
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };

  // The port is fixed up front because it goes on the client's command line, but the listener on
  // that same number is opened only later, by the peer's thread.
  int port = testpeer::RefusingPort();
  SeenByMaster seen;
  bool refusedFirst = false;
  std::thread master([&] {
    // The master comes up only after the client found it down.
    for (int i = 0; i < 400 && !refusedFirst; ++i) {
      refusedFirst = logText().find("masterserver offline, please try later.") != std::string::npos;
      // 400 rounds of 25 ms bound the polling to roughly 10 seconds. If the offline line never
      // shows, the listener still starts and refusedFirst stays false, which fails the test after
      // the join.
      if (!refusedFirst) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    testpeer::Listener late(16, port);
    ServeSignIn(late, seen);
  });
  std::string cmd = "timeout 60 '" + std::string(VOLTRANE_BIN_DIR) + "/voltrane' --headless --seconds 5 --log '" + log +
                    "' --set content.startup=none --set master.host=127.0.0.1 --set master.port=" +
                    std::to_string(port) + " --set prefs.file='" + (dir / "prefs").string() + "' >/dev/null 2>&1";
  int rc = std::system(cmd.c_str());
  master.join();
  EXPECT_EQ(rc, 0) << cmd;
  std::string text = logText();
  EXPECT_TRUE(refusedFirst) << text;
  size_t offline = text.find("masterserver offline, please try later.");
  size_t google = text.find("auth google: e2e-uid");
  ASSERT_NE(offline, std::string::npos) << text;
  ASSERT_NE(google, std::string::npos) << text;
  EXPECT_LT(offline, google);
  ASSERT_GE(seen.ids.size(), 3u);
  // The refused attempt left no ids, as no peer was there to record it, so the list begins with
  // 202 just as when the master is up from the start.
  EXPECT_EQ(std::vector<int>(seen.ids.begin(), seen.ids.begin() + 3), (std::vector<int>{202, 0, 8}));
  std::filesystem::remove_all(dir);
}

}  // namespace
