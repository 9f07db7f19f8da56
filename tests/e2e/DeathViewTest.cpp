// The local player's death in the running client: the real client, headless, in a match of the
// real devserver, is shot dead by a scripted player of the other team standing at its own spawn in
// sight of the client's (map4). Its own body dies where the client's body stood, drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <glm/glm.hpp>

#include "tests/e2e/ClientRun.h"
#include "tests/e2e/ScriptedPlayer.h"
#include "tools/devserver/MapInfo.h"
#include "tools/devserver/ScriptClient.h"

namespace fs = std::filesystem;

namespace {

struct DeathView : e2e::DevserverTest {};

// The last position the client reported to the game server in LOG before END.
bool LastReport(const std::string& log, size_t end, glm::vec3& out) {
  size_t at = log.rfind("Client > send_pos ", end);
  return at != std::string::npos &&
         std::sscanf(log.c_str() + at, "Client > send_pos rx=%f ry=%f rz=%f", &out.x, &out.y, &out.z) == 3;
}

}  // namespace

TEST_F(DeathView, TheOwnBodyDiesWhereTheClientsBodyStoodAndIsDrawn) {
  // No bots, and a respawn long after the test has ended: the client is dead once, by the script.
  ASSERT_TRUE(server.Start(std::string(VOLTRANE_BIN_DIR) + "/voltrane-devserver",
                           {"--maps", "map4", "--prep-seconds", "1", "--bots", "0", "--respawn-seconds", "60", "--data",
                            (dir / "data").string(), "--seconds", "90"}));
  e2e::Scripted first, killer;
  first.SignIn(server.master, "e2e-token-death-0123456789");
  ASSERT_FALSE(HasFatalFailure());
  first.Join(server.games[0], 0);
  ASSERT_FALSE(HasFatalFailure());
  killer.SignIn(server.master, "e2e-token-killer-0123456789");
  ASSERT_FALSE(HasFatalFailure());
  killer.Join(server.games[0], 1);
  ASSERT_FALSE(HasFatalFailure());
  const std::string me = std::to_string(first.slot);

  client.Start(server, "e2e-token-death-0123456789", 60,
               {"--set", "game.host=127.0.0.1", "--set", "game.port=" + std::to_string(server.games[0]), "--set",
                "world.trace=1"});
  ASSERT_TRUE(client.WaitFor("HUD - shown", 20)) << client.Log() << server.Log();
  ASSERT_TRUE(client.WaitFor("Client > send_pos ", 10)) << client.Log();
  // Once the body has settled on the floor, the server knows where it stands.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  glm::vec3 body{first.spawn.x, first.spawn.y, first.spawn.z};
  std::string log = client.Log();
  LastReport(log, log.size(), body);

  // The killer aims at the client's body from its spawn, at a height it sees over the map's solids.
  const glm::vec3 from{killer.spawn.x, killer.spawn.y, killer.spawn.z};
  std::string err;
  auto map = devserver::MapInfo::Load((fs::path(VOLTRANE_BIN_DIR).parent_path() / "content" / "maps").string(), "map4", &err);
  ASSERT_TRUE(map) << err;
  float aim = -1.0f;
  for (float h : {1.0f, 1.2f, 1.4f, 1.6f})
    if (map->LineOfSight(from + glm::vec3(0, 1.6f, 0), body + glm::vec3(0, h, 0))) {
      aim = h;
      break;
    }
  ASSERT_GT(aim, 0.0f) << "no sight line from the killer's spawn";
  const std::string kill = "Client < recv_kill id=" + std::to_string(killer.slot) + " vid=" + me + " ";
  for (int shot = 0; shot < 40 && client.Log().find(kill) == std::string::npos; ++shot) {
    killer.game.Send(gamemsg::SendAttack{from, 0, {{first.slot, 0, body + glm::vec3(0, aim, 0)}}});
    killer.game.Drain(0.25);
  }
  ASSERT_TRUE(client.WaitFor(kill, 5)) << server.Log();
  ASSERT_TRUE(client.WaitFor("PLC ~ death animation local " + me + " ", 5)) << client.Log();
  client.Stop();
  log = client.Log();

  const size_t died = log.find("PLC ~ death animation local " + me + " ");
  glm::vec3 stood = body, fell{0.0f};
  ASSERT_TRUE(LastReport(log, log.find(kill), stood)) << log;
  char shown[16] = {};
  ASSERT_EQ(std::sscanf(log.c_str() + died + log.substr(died).find(" at "), " at %f %f %f %15s", &fell.x, &fell.y, &fell.z, shown), 4)
      << log.substr(died, 200);
  EXPECT_LT(glm::distance(fell, stood), 0.2f) << "the own body died where the client's body stood";
  EXPECT_STREQ(shown, "shown") << "the own avatar is drawn for its death";
  EXPECT_EQ(server.Log().find("implausible"), std::string::npos) << "every shot counted";
}
