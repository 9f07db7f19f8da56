// The client's side of a hosting page's sign-in (the web page's, here through --host-call): with
// signin.host set, no token of the installation is used; the account id and key the page hands in
// open the master connection, and the client sends an empty token and right after it send_auth
// with them, without waiting for an answer, and is signed in to that account.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/ClientRun.h"
#include "tests/support/HttpExchange.h"

namespace {

struct HostPageClient : e2e::DevserverTest {};

}  // namespace

TEST_F(HostPageClient, TheHostsAccountIsSignedInBehindAnEmptyToken) {
  ASSERT_TRUE(server.Start(std::string(VOLTRANE_BIN_DIR) + "/voltrane-devserver",
                           {"--data", (dir / "data").string(), "--seconds", "60"}))
      << "the devserver did not start";
  const testpeer::HttpReply r = testpeer::Http(server.http, "POST", "/guest", "Content-Type: application/json\r\n", "{}");
  ASSERT_EQ(r.status, 200) << r.head;
  const nlohmann::json guest = nlohmann::json::parse(r.body, nullptr, false);
  ASSERT_TRUE(guest.is_object()) << r.body;
  const std::string id = guest.at("id"), key = guest.at("key");
  const int gid = guest.at("gid");

  client.Start(server, "", 30,
               {"--set", "signin.host=1", "--host-call", "Main.cb_get_auth_id=" + id, "--host-call",
                "Main.cb_get_auth_key=" + key});
  ASSERT_TRUE(client.WaitFor("MasterClient < recv_stats", 20)) << client.Log() << server.Log();
  ASSERT_TRUE(server.WaitForLog("account " + std::to_string(gid) + " signed in")) << server.Log();
  client.Stop();
  const std::string log = client.Log();
  const size_t token = log.find("MasterClient > send_authgoogle2 p0=\"\" p1=\"\"");
  const size_t auth = log.find("MasterClient > send_auth uid=\"" + id + "\"");
  ASSERT_NE(token, std::string::npos) << log;
  ASSERT_NE(auth, std::string::npos) << log;
  EXPECT_LT(token, auth) << "the empty token goes first";
  EXPECT_LT(auth, log.find("MasterClient < recv_auth ")) << "send_auth did not wait for an answer";
  EXPECT_EQ(log.find("recv_auth_google"), std::string::npos) << "the empty token gets no answer";
  EXPECT_EQ(log.find("GP.Auth() - the host page signs in"), log.rfind("GP.Auth() - the host page signs in"));
  EXPECT_EQ(log.find(key), std::string::npos) << "the account key in the client's log";
  EXPECT_TRUE(server.Log().find("sent an empty sign-in token") != std::string::npos);
}
