// A hosting page's sign-in against the real devserver, as the web client does it: the page asks
// the content host for a guest account, and its client sends an empty token and right after it
// the account id and key the page handed in, without waiting for an answer to the token; then it
// plays, over WebSockets as in a browser, or over TCP.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/e2e/ClientRun.h"
#include "tests/e2e/ScriptedPlayer.h"
#include "tests/support/HttpExchange.h"

namespace mm = mastermsg;

namespace {

struct HostSignIn : e2e::DevserverTest {
  void SetUp() override {
    e2e::DevserverTest::SetUp();
    ASSERT_TRUE(server.Start(std::string(VOLTRANE_BIN_DIR) + "/voltrane-devserver",
                             {"--data", (dir / "data").string(), "--seconds", "60", "--maps", "map2"}))
        << "the devserver did not start";
  }
  // What the page gets from the content host and keeps.
  nlohmann::json Guest(const std::string& kept = "{}") {
    const testpeer::HttpReply r = testpeer::Http(server.http, "POST", "/guest", "Content-Type: application/json\r\n", kept);
    EXPECT_EQ(r.status, 200) << r.head;
    return nlohmann::json::parse(r.body, nullptr, false);
  }
};

}  // namespace

TEST_F(HostSignIn, TheHostsAccountSignsInWithoutWaitingForTheTokensAnswer) {
  const nlohmann::json guest = Guest();
  ASSERT_TRUE(guest.is_object());
  const std::string id = guest.at("id"), key = guest.at("key");
  const int gid = guest.at("gid");

  e2e::Scripted tcp;
  ASSERT_NO_FATAL_FAILURE(tcp.SignInAsHost(server.master, id, key, false));
  EXPECT_EQ(tcp.gid, gid);
  EXPECT_FALSE(tcp.master.Take(static_cast<int>(mm::In::auth_google))) << "no account came from the empty token";

  // The page reloaded: it hands back what it kept, gets the same account, and its client signs
  // in over a WebSocket (the older session goes) and plays on a game server the same way.
  EXPECT_EQ(Guest(guest.dump()), guest);
  e2e::Scripted web;
  ASSERT_NO_FATAL_FAILURE(web.SignInAsHost(server.master, id, key, true));
  EXPECT_EQ(web.gid, gid);
  EXPECT_TRUE(tcp.master.Closed(3));
  ASSERT_NO_FATAL_FAILURE(web.Join(server.games[0], 2, true));
  web.master.Send(mm::SendStats{});
  EXPECT_TRUE(web.master.Wait(static_cast<int>(mm::In::stats), 5));

  // A key that is not the account's gets no answer in this order either.
  devserver::script::Client wrong;
  ASSERT_TRUE(wrong.ConnectWebSocket(server.master));
  wrong.Send(mm::SendAuthGoogle2{"", ""});
  wrong.Send(mm::SendAuth{id, "not-the-key", 100, 0});
  EXPECT_FALSE(wrong.Wait(static_cast<int>(mm::In::auth), 0.5));

  EXPECT_TRUE(server.WaitForLog("sent an empty sign-in token"));
  EXPECT_TRUE(server.WaitForLog("account " + std::to_string(gid) + " signed in"));
  const std::string log = server.Log();
  EXPECT_EQ(log.find(key), std::string::npos) << "the account key in the log";
  EXPECT_EQ(log.find(web.key), std::string::npos) << "the game key in the log";
}
