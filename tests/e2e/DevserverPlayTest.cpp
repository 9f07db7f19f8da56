// The real client, headless, against the real devserver on free loopback ports: sign-in and the
// profile, rcon, the outcome of purchases, names and ratings, the way into a match (the master
// sending a signed-in account back to its match, and the play queue), the map download and the
// match traffic. Assertions read the client's net.trace lines and both logs.
//
// Some requests have no screen that sends them yet (server list, purchases, names, rating pages,
// the class choice and positions): those are sent by the scripted protocol client, and the real
// client is shown their outcome.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <cstring>
#include <cmath>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include <glm/glm.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ClientRun.h"
#include "tests/e2e/ScriptedPlayer.h"
#include "tools/devserver/MapInfo.h"
#include "tools/devserver/Rules.h"
#include "tools/devserver/ScriptClient.h"
#include "tools/devserver/Wire.h"

using namespace devserver;
namespace gm = gamemsg;
namespace mm = mastermsg;
namespace fs = std::filesystem;
using e2e::Clock;
using e2e::LinesWith;
using e2e::Scripted;

namespace {

// Where PART first occurs in TEXT at or after FROM, or npos.
size_t At(const std::string& text, const std::string& part, size_t from = 0) { return text.find(part, from); }

struct ClientAndDevserver : e2e::DevserverTest {
  void Start(std::vector<std::string> args) {
    args.insert(args.end(), {"--data", (dir / "data").string()});
    if (std::find(args.begin(), args.end(), "--seconds") == args.end()) args.insert(args.end(), {"--seconds", "120"});
    ASSERT_TRUE(server.Start(std::string(VOLTRANE_BIN_DIR) + "/voltrane-devserver", args)) << "the devserver did not start";
    ASSERT_GT(server.https, 0);
  }
  // A scripted first client of the test's account: signed in, and seated in class 0 on the first
  // game server.
  void SeatFirst(Scripted& first, const std::string& token) {
    ASSERT_NO_FATAL_FAILURE(first.SignIn(server.master, token));
    ASSERT_NO_FATAL_FAILURE(first.Join(server.games[0], 0));
  }
  // No secret of the sign-in reaches either log.
  void ExpectNoSecrets(const std::vector<std::string>& secrets) {
    const std::string logs[] = {client.Log(), server.Log()};
    for (const std::string& log : logs)
      for (const std::string& s : secrets) EXPECT_EQ(log.find(s), std::string::npos) << "a secret in a log: " << s.substr(0, 8);
  }
};

}  // namespace

TEST_F(ClientAndDevserver, SignsInGetsItsProfileAndUsesRcon) {
  Start({"--admin", "1"});
  const std::string token = "e2e-token-profile-0123456789";
  // The console line runs right after the content is loaded, while the sign-in is still on its
  // way; the master answers it once the account is authenticated.
  client.Start(server, token, 30, {"--exec", "rcon money 5000"});
  ASSERT_TRUE(client.WaitFor("MasterClient < recv_rcon ", 20)) << client.Log();
  ASSERT_TRUE(client.WaitFor("MasterClient < recv_stats ", 20)) << client.Log();
  client.Stop();
  const std::string log = client.Log();

  // The sign-in sequence, in order, with the secrets masked.
  size_t at = 0;
  for (const char* step : {"MasterClient > send_authgoogle2 p0=<masked> p1=\"\"", "MasterClient < recv_auth_google uid=\"",
                           "MasterClient > send_auth uid=\"", "MasterClient < recv_auth unused=0 gid=1 key=<masked> name=\"",
                           "MasterClient > send_stats", "MasterClient < recv_money ", "MasterClient < recv_inv weapons=[",
                           "MasterClient < recv_upgrades perks=[", "MasterClient < recv_status online=1 ",
                           "MasterClient < recv_stats exp=0 "}) {
    size_t next = At(log, step, at);
    ASSERT_NE(next, std::string::npos) << "missing or out of order: " << step << "\n" << log;
    at = next;
  }
  EXPECT_NE(At(log, "ukey=<masked> version=100 zero=0"), std::string::npos);
  EXPECT_NE(At(log, "auth google: "), std::string::npos) << "the console line of the sign-in";

  // Rcon for the admin account: the reply on the console and the new balance.
  EXPECT_NE(At(log, "MasterClient > send_rcon cmd=\"money 5000\""), std::string::npos);
  EXPECT_NE(At(log, "MasterClient < recv_rcon text=\"rcon: money +5000\""), std::string::npos) << log;
  auto money = LinesWith(log, "MasterClient < recv_money ");
  ASSERT_EQ(money.size(), 2u);
  auto coin = [](const std::string& l) { return std::stoi(l.substr(l.find("coin=") + 5)); };
  EXPECT_EQ(coin(money[1]), coin(money[0]) + 5000);
  EXPECT_TRUE(server.WaitForLog("Master - account 1 signed in (client version 100)"));
  ExpectNoSecrets({token});
}

TEST_F(ClientAndDevserver, TheClientSeesWhatPurchasesNamesAndTheServerListDid) {
  Start({"--game-servers", "2", "--maps", "map3,map6"});
  const std::string token = "e2e-token-shop-0123456789";
  // The requests no screen sends yet, from the scripted client of the same account.
  Scripted s;
  s.SignIn(server.master, token);
  ASSERT_FALSE(HasFatalFailure());
  s.master.Send(mm::SendList{0});
  auto list = s.master.WaitFor<mm::RecvList>(5);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->rows.size(), 2u);
  EXPECT_EQ(list->rows[0], (mm::ListRow{0, "127.0.0.1", server.games[0], 0, "map3"}));
  EXPECT_EQ(list->rows[1], (mm::ListRow{1, "127.0.0.1", server.games[1], 0, "map6"}));
  s.master.Send(mm::SendBuy{200, 0, 0});  // health perk of the assault class, 1000 coins: accepted
  ASSERT_TRUE(s.master.WaitFor<mm::RecvMoney>(5));
  s.master.Send(mm::SendBuy{0, 27, 0});  // a level-12 weapon at level 1: refused without an answer
  EXPECT_FALSE(s.master.Wait(static_cast<int>(mm::In::money), 0.5));
  s.master.Send(mm::SendName{"ab"});
  auto refused = s.master.WaitFor<mm::RecvName>(5);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->error, 1);
  EXPECT_EQ(refused->name, s.name);
  s.master.Send(mm::SendName{"E2E Tester"});
  auto accepted = s.master.WaitFor<mm::RecvName>(5);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->error, 0);
  s.master.Send(mm::SendRank{0});
  auto rank = s.master.WaitFor<mm::RecvRank>(5);
  ASSERT_TRUE(rank);
  EXPECT_EQ(rank->position, 9999) << "no games played: not rated";
  s.master.Close();

  // The real client signs in to that account: the name, the money and the upgrades as they were
  // left, the refused weapon not owned.
  client.Start(server, token, 30, {});
  ASSERT_TRUE(client.WaitFor("MasterClient < recv_stats ", 20)) << client.Log();
  client.Stop();
  const std::string log = client.Log();
  EXPECT_NE(At(log, "MasterClient < recv_auth unused=0 gid=" + std::to_string(s.gid) + " key=<masked> name=\"E2E Tester\""),
            std::string::npos)
      << log;
  EXPECT_NE(At(log, " coin=" + std::to_string(s.coins - 1000)), std::string::npos) << log;
  auto up = LinesWith(log, "MasterClient < recv_upgrades perks=[1,0,");
  EXPECT_EQ(up.size(), 1u) << "the bought health level";
  auto inv = LinesWith(log, "MasterClient < recv_inv weapons=[");
  ASSERT_EQ(inv.size(), 1u);
  const std::string weapons = inv[0].substr(inv[0].find('[') + 1, inv[0].find(']') - inv[0].find('[') - 1);
  std::vector<std::string> owned;
  std::istringstream ws(weapons);
  for (std::string w; std::getline(ws, w, ',');) owned.push_back(w);
  ASSERT_EQ(owned.size(), 32u);
  EXPECT_EQ(owned[27], "0");
  EXPECT_TRUE(server.WaitForLog("purchase 0 27 refused"));
  EXPECT_TRUE(server.WaitForLog("name change: verdict 1"));
  ExpectNoSecrets({token, s.key, s.invKey, s.upKey});
}

TEST_F(ClientAndDevserver, SentBackToItsMatchItDownloadsTheMapAndPlays) {
  // No bots: nobody shoots the other player while it walks (the queue test below has bots).
  Start({"--maps", "map2", "--prep-seconds", "1", "--bots", "0"});
  const std::string token = "e2e-token-match-0123456789";
  // The account holds a seat (its first client), and a second human plays beside it.
  Scripted first, other;
  ASSERT_NO_FATAL_FAILURE(SeatFirst(first, token));
  other.SignIn(server.master, "e2e-token-other-0123456789");
  ASSERT_FALSE(HasFatalFailure());
  other.Join(server.games[0], 1);
  ASSERT_FALSE(HasFatalFailure());

  // The real client signs in to that account; the master sends it back to the match, whose
  // server it finds at its game.host/game.port.
  client.Start(server, token, 30, {"--set", "game.host=127.0.0.1", "--set", "game.port=" + std::to_string(server.games[0])});
  ASSERT_TRUE(client.WaitFor("Client < recv_auth ", 15)) << client.Log() << server.Log();
  // Once the client's own body is in the round (so both players are alive), the other player
  // walks a few steps; the client must hear each of them. Each step waits for its relay, so a
  // loaded machine cannot bunch them.
  ASSERT_TRUE(client.WaitFor("Client < recv_spawn id=" + std::to_string(first.slot) + " ", 15)) << client.Log();
  std::vector<float> xs;
  for (int i = 1; i <= 10; ++i) {
    const float x = other.spawn.x + 0.25f * static_cast<float>(i);
    xs.push_back(x);
    other.game.Send(gm::SendPos{x, other.spawn.y, other.spawn.z, 5.0f, 180.0f, 4});
    EXPECT_TRUE(client.WaitFor(fmt::format("Client < recv_pos id={} x={} ", other.slot, x), 10)) << "step to x=" << x;
    other.game.Drain(0);
  }
  EXPECT_TRUE(client.WaitFor("CLoader - broadcast LoadMap", 20));
  client.Stop();
  const std::string log = client.Log();
  const std::string port = std::to_string(server.games[0]);

  size_t at = 0;
  for (const std::string& step : {"MasterClient < recv_reconnect ip=127.0.0.1 port=" + port + " team=0 ",
                                  std::string("MasterClient - reconnect"),
                                  "Client > send_auth igid=" + std::to_string(first.gid) + " key=<masked> playername=\"",
                                  std::string("client connected to server ok"),
                                  "Client < recv_auth localID=" + std::to_string(first.slot) + " gamemode=0 mapname=\"map2\"",
                                  std::string("downloaded: "), std::string("CLoader - broadcast LoadMap")}) {
    size_t next = At(log, step, at);
    ASSERT_NE(next, std::string::npos) << "missing or out of order: " << step << "\n" << log;
    at = next;
  }
  // The map pack came from the devserver's content host, whole.
  const auto packSize = fs::file_size(fs::path(VOLTRANE_BIN_DIR).parent_path() / "content" / "data" / "map2_v0.webp");
  EXPECT_NE(At(log, "downloaded: " + std::to_string(packSize)), std::string::npos);
  EXPECT_TRUE(server.WaitForLog("ContentHost - https GET /vtweb/android/data/map2_v0.webp -> 200 (" + std::to_string(packSize)));

  // Everybody introduced: the other human by name with its update, and itself.
  EXPECT_NE(At(log, "Client < recv_playerinfo id=" + std::to_string(other.slot) + " name=\"" + other.name + "\""), std::string::npos);
  EXPECT_NE(At(log, "Client < recv_playerupdate id=" + std::to_string(other.slot) + " team=1 classid=1 "), std::string::npos);
  EXPECT_NE(At(log, "Client < recv_playerinfo id=" + std::to_string(first.slot) + " name=\"" + first.name + "\""), std::string::npos);
  // Its own body, its class's run speed and the skill's charge.
  EXPECT_NE(At(log, "Client < recv_spawn id=" + std::to_string(first.slot) + " "), std::string::npos);
  EXPECT_NE(At(log, "Client < recv_setspeed id=" + std::to_string(first.slot) + " speed=" + std::to_string(rules::ClassSpeed(0))),
            std::string::npos);
  EXPECT_NE(At(log, "Client < recv_ultimate val="), std::string::npos);
  // Its spawn brought up the HUD.
  EXPECT_NE(At(log, "HUD - shown", At(log, "Client < recv_spawn id=" + std::to_string(first.slot) + " ")),
            std::string::npos);
  // The other player's steps, relayed with its slot.
  for (float x : xs)
    EXPECT_NE(At(log, fmt::format("Client < recv_pos id={} x={} ", other.slot, x)), std::string::npos) << "step to x=" << x;
  // The first client lost its seat to the new one, which kept it.
  EXPECT_TRUE(first.game.Closed(3));
  EXPECT_TRUE(server.WaitForLog("rejoins slot " + std::to_string(first.slot)));
  ExpectNoSecrets({token, first.key, first.invKey, first.upKey});
}

TEST_F(ClientAndDevserver, QueuesFromTheConsoleIntoALobbyAndOnIntoTheMatch) {
  Start({"--queue-wait", "1"});
  const std::string token = "e2e-token-queue-0123456789";
  // game.port points nowhere: the match's address can only come from the play message.
  client.Start(server, token, 30, {"--exec", "mmstart", "--set", "game.port=1"});
  ASSERT_TRUE(client.WaitFor("MasterClient < recv_lobbyplayer ", 10)) << client.Log() << server.Log();
  const std::string port = std::to_string(server.games[0]);
  {
    const std::string log = client.Log();
    size_t at = 0;
    for (const std::string& step : {std::string("MasterClient > send_play status=1 qid=0"),
                                    std::string("MasterClient < recv_mmstatus qid=0 count=1"),
                                    "MasterClient < recv_play ip=127.0.0.1 port=" + port + " team=",
                                    std::string("MasterClient < recv_lobbyplayer rows=[{gid=1 ")}) {
      size_t next = At(log, step, at);
      ASSERT_NE(next, std::string::npos) << "missing or out of order: " << step << "\n" << log;
      at = next;
    }
    const std::string lobby = LinesWith(log, "MasterClient < recv_lobbyplayer ")[0];
    EXPECT_NE(lobby.find("name=\"BOT 9\""), std::string::npos) << "nine bots fill the queue: " << lobby;
  }
  EXPECT_TRUE(server.WaitForLog("queue 0 match on " + port + ": 1 players, 9 bots"));

  // The lobby's countdown is not in the client yet, so the last step into the match goes the
  // way a restarted client would: a second sign-in of the account takes the master session,
  // the client signs in again by itself and is sent to the match it waits for, at the address
  // the play message gave it.
  {
    Scripted knock;
    knock.SignIn(server.master, token);
    ASSERT_FALSE(HasFatalFailure());
  }
  ASSERT_TRUE(client.WaitFor("Client < recv_auth ", 20)) << client.Log() << server.Log();
  EXPECT_TRUE(client.WaitFor("CLoader - broadcast LoadMap", 20));
  client.Stop();
  const std::string log = client.Log();
  EXPECT_NE(At(log, "MasterClient < recv_reconnect ip=127.0.0.1 port=" + port + " team="), std::string::npos) << log;
  EXPECT_NE(At(log, "client connected to server ok"), std::string::npos);
  EXPECT_NE(At(log, "Client < recv_auth localID="), std::string::npos);
  EXPECT_NE(At(log, "mapname=\"map2\""), std::string::npos);
  EXPECT_GE(LinesWith(log, "Client < recv_playerinfo ").size(), 9u);
  // The devserver's own pace: twenty seconds to look at the map, then three minutes of play.
  EXPECT_NE(At(log, "Client < recv_startround timeleft=20 timeleft2=200"), std::string::npos) << log;
  EXPECT_TRUE(server.WaitForLog("join slot"));
  ExpectNoSecrets({token});
}

// The console's "dc" dials the game server of game.host and game.port, so it reaches a devserver
// started on free ports.
TEST_F(ClientAndDevserver, ConsoleDcDialsTheGameServerOfTheSettings) {
  Start({});
  const std::string port = std::to_string(server.games[0]);
  client.Start(server, "e2e-token-dc-0123456789", 20, {"--set", "game.port=" + port, "--exec", "dc"});
  ASSERT_TRUE(client.WaitFor("client connected to server ok", 15)) << client.Log() << server.Log();
  EXPECT_TRUE(client.WaitFor("Client > send_auth ", 5)) << client.Log();
  // Dialled before the sign-in has given it a game key, so the server turns it away: the answer
  // of the right server.
  EXPECT_TRUE(server.WaitForLog("GameServer " + port + " - closing 127.0.0.1:")) << server.Log();
}

// Bots of the devserver as the client draws them: each bot's avatar glides towards its relayed
// positions (no jumps between spawns), a bot the server kills falls as a ragdoll, and "dropmenu"
// leaves the roster and the pool empty.
TEST_F(ClientAndDevserver, BotsRunAsSmoothAvatarsFallAsRagdollsAndGoWithTheMatch) {
  Start({"--maps", "map2", "--prep-seconds", "1"});
  const std::string token = "e2e-token-world-0123456789";
  Scripted first;
  ASSERT_NO_FATAL_FAILURE(SeatFirst(first, token));
  {
    std::ofstream prefs(dir / "prefs");
    prefs << "i ragdoll 1\n";
    std::ofstream script(dir / "leave.txt");
    script << "0 wait log PLC ~ ragdoll remote\n"
              "2 mouse at 640 360\n2.1 key down F10\n2.2 key up F10\n2.3 text dropmenu\n2.4 key down Return\n2.5 key up Return\n";
  }
  client.Start(server, token, 100,
               {"--set", "game.host=127.0.0.1", "--set", "game.port=" + std::to_string(server.games[0]), "--set",
                "world.trace=1", "--input", (dir / "leave.txt").string()});
  ASSERT_TRUE(client.WaitFor("Client < recv_auth ", 15)) << client.Log() << server.Log();
  EXPECT_TRUE(client.WaitFor("PLC ~ ragdoll remote", 80)) << "no bot died in time";
  EXPECT_TRUE(client.WaitFor("GOP ~ pool cleared", 15));
  client.Stop();
  const std::string log = client.Log();

  // Each bot's drawn places, sample by sample, a spawn starting a new run.
  struct Sample {
    glm::vec3 drawn, target;
  };
  std::map<int, std::vector<std::vector<Sample>>> runs;
  std::istringstream in(log);
  int samples = 0, lagging = 0;
  float farthestStep = 0.0f, travelled = 0.0f;
  for (std::string l; std::getline(in, l);) {
    int id = 0;
    glm::vec3 d, t;
    if (size_t at = l.find("PLC ~ spawn "); at != std::string::npos) {
      std::sscanf(l.c_str() + at, "PLC ~ spawn %d", &id);
      runs[id].emplace_back();
    } else if (size_t at2 = l.find("PLC ~ drawn "); at2 != std::string::npos &&
               std::sscanf(l.c_str() + at2, "PLC ~ drawn %d at %f %f %f target %f %f %f", &id, &d.x, &d.y, &d.z, &t.x, &t.y,
                           &t.z) == 7) {
      if (runs[id].empty()) runs[id].emplace_back();
      auto& run = runs[id].back();
      if (!run.empty()) {
        float step = glm::length(d - run.back().drawn);
        farthestStep = std::max(farthestStep, step);
        travelled += step;
      }
      run.push_back({d, t});
      ++samples;
      lagging += glm::length(d - t) > 0.01f ? 1 : 0;
    }
  }
  ASSERT_GT(samples, 40) << log;
  EXPECT_GT(travelled, 10.0f) << "the bots ran";
  // A bot runs about 1.4 m in a quarter second: the drawn body follows without jumping.
  EXPECT_LT(farthestStep, 2.5f);
  EXPECT_GT(lagging, 0) << "the body is smoothed towards the target, not set to it";
  // The kill came from the server and fell as a ragdoll; leaving emptied everything.
  EXPECT_NE(At(log, "Client < recv_kill "), std::string::npos);
  const size_t died = At(log, "PLC ~ ragdoll remote");
  ASSERT_NE(died, std::string::npos);
  EXPECT_NE(At(log, "PLC ~ roster cleared: 0 players, 0 ragdolls and blood", died), std::string::npos) << log.substr(died);
  EXPECT_NE(At(log, " objects released, 0 left", died), std::string::npos);
}

// A whole match with bots and short rounds, played with the keyboard and the mouse only: the HUD
// comes up with the client's spawn, a chat line typed after Return is sent cleaned and comes
// back, a team line cancelled with Escape is never sent, Tab holds the scoreboard, the
// controller's Start opens and closes the escape menu; the match
// ends, the results screen follows it and its exit button leads back to the main menu.
TEST_F(ClientAndDevserver, AWholeMatchToTheResultsAndBackToTheMenuByKeyboardAndMouse) {
  Start({"--maps", "map2", "--prep-seconds", "1", "--round-seconds", "1", "--break-seconds", "1", "--bots", "1"});
  const std::string token = "e2e-token-hud-0123456789";
  Scripted first;
  ASSERT_NO_FATAL_FAILURE(SeatFirst(first, token));
  const fs::path input = dir / "keys.txt";
  std::ofstream(input) << "0 wait log HUD - shown\n"
                          "0.3 key down Return\n"
                          "0.4 key up Return\n"
                          "0.6 text   hello   <b>team</b>  \n"
                          "0.8 key down Return\n"
                          "0.9 key up Return\n"
                          "1.2 key down T\n"
                          "1.3 key up T\n"
                          "1.5 text never sent\n"
                          "1.7 key down Escape\n"
                          "1.8 key up Escape\n"
                          "2.0 key down Tab\n"
                          "2.6 key up Tab\n"
                          "3.0 pad start 1\n"
                          "3.1 pad start 0\n"
                          "3.5 pad start 1\n"
                          "3.6 pad start 0\n"
                          "2.6 wait log HUD - the match is over: results\n"
                          "0.5 mouse at 829 584\n"
                          "0.7 mouse down left\n"
                          "0.8 mouse up left\n";
  client.Start(server, token, 60,
               {"--size", "1280x720", "--input", input.string(), "--set", "game.host=127.0.0.1", "--set",
                "game.port=" + std::to_string(server.games[0])});
  ASSERT_TRUE(client.WaitFor("HUD - shown", 20)) << client.Log() << server.Log();
  ASSERT_TRUE(client.WaitFor("GUIResult - exit to menu", 45)) << client.Log() << server.Log();
  client.Stop();
  const std::string log = client.Log();
  size_t at = 0;
  for (const std::string& step :
       {std::string("HUD - shown"), std::string("Client > send_chat teamchat=0 msg=\"hello bteam/b\""),
        std::string("Client < recv_chat id=" + std::to_string(first.slot) + " teamchat=0 msg=\"hello bteam/b\""),
        std::string("HUD - escape menu open"), std::string("HUD - escape menu closed"),
        std::string("Client < recv_gameend "), std::string("Client -> HUD.DevDropMenu()"),
        std::string("HUD - the match is over: results"), std::string("HUD - hidden"),
        std::string("GUIResult - exit to menu")}) {
    size_t next = At(log, step, at);
    ASSERT_NE(next, std::string::npos) << "missing or out of order: " << step << "\n" << log;
    at = next;
  }
  EXPECT_EQ(At(log, "never sent"), std::string::npos) << "a cancelled line sends nothing";
  EXPECT_EQ(LinesWith(log, "Client > send_chat ").size(), 1u);
}

// The respawn countdown follows the server's respawn time (2 s here, not the usual 5), which the
// client reads off a death and the respawn after it. The player dies twice by the game server's
// "kill" command, typed in the console: the first countdown starts from the default, the second
// from what the first death and respawn showed.
TEST_F(ClientAndDevserver, TheRespawnCountdownFollowsTheServersRespawnTime) {
  Start({"--maps", "map2", "--prep-seconds", "1", "--respawn-seconds", "2", "--bots", "0"});
  const std::string token = "e2e-token-respawn-0123456789";
  Scripted first;
  ASSERT_NO_FATAL_FAILURE(SeatFirst(first, token));
  const std::string me = std::to_string(first.slot);
  const fs::path input = dir / "respawn.txt";
  std::ofstream(input) << "0 wait log HUD - shown\n"
                          "1.5 key down F10\n"
                          "1.6 key up F10\n"
                          "1.8 text cmd kill\n"
                          "1.9 key down Return\n"
                          "2.0 key up Return\n"
                          "2.0 wait log HUD - respawn time\n"
                          "1.0 text cmd kill\n"
                          "1.1 key down Return\n"
                          "1.2 key up Return\n";
  client.Start(server, token, 40,
               {"--input", input.string(), "--set", "game.host=127.0.0.1", "--set",
                "game.port=" + std::to_string(server.games[0])});
  ASSERT_TRUE(client.WaitFor("HUD - shown", 20)) << client.Log() << server.Log();
  ASSERT_TRUE(client.WaitFor("HUD - respawn in 2.0 s", 30)) << client.Log() << server.Log();
  client.Stop();
  const std::string log = client.Log();
  size_t at = 0;
  for (const std::string& step :
       {std::string("Client > send_command cmd=\"kill\""), "Client < recv_kill id=" + me + " vid=" + me + " ",
        std::string("HUD - respawn in 5.0 s"), "Client < recv_spawn id=" + me + " ", std::string("HUD - respawn time 2.0 s"),
        std::string("Client > send_command cmd=\"kill\""), "Client < recv_kill id=" + me + " vid=" + me + " ",
        std::string("HUD - respawn in 2.0 s")}) {
    size_t next = At(log, step, at);
    ASSERT_NE(next, std::string::npos) << "missing or out of order: " << step << "\n" << log;
    at = next;
  }
  EXPECT_EQ(At(log, "Client > send_chat"), std::string::npos) << "the console's Return opens no chat line";
}

// Name tags over the devserver's bots: the client turns on the spot with the right stick; team
// mates show their tags wherever they stand once they come into view, and each tag names a
// player the server described.
TEST_F(ClientAndDevserver, NameTagsShowOverTheBotsInView) {
  Start({"--maps", "map2", "--prep-seconds", "1"});
  const std::string token = "e2e-token-tags-0123456789";
  Scripted first;
  ASSERT_NO_FATAL_FAILURE(SeatFirst(first, token));
  const fs::path input = dir / "turn.txt";
  std::ofstream(input) << "0 wait log HUD - shown\n0.5 pad rightx 0.5\n";
  client.Start(server, token, 60,
               {"--size", "1280x720", "--input", input.string(), "--set", "world.trace=1", "--set", "game.host=127.0.0.1",
                "--set", "game.port=" + std::to_string(server.games[0])});
  ASSERT_TRUE(client.WaitFor("HUD - shown", 20)) << client.Log() << server.Log();
  ASSERT_TRUE(client.WaitFor("\" team mate at ", 30)) << "no team mate's tag came into view\n" << client.Log();
  client.Stop();
  const std::string log = client.Log();
  const std::vector<std::string> tags = LinesWith(log, "HUD ~ name tag ");
  ASSERT_FALSE(tags.empty());
  for (const std::string& l : tags) {
    int id = -1;
    char name[64] = {};
    float x = 0, y = 0;
    const char* at = l.c_str() + l.find("HUD ~ name tag ");
    if (std::sscanf(at, "HUD ~ name tag %d \"%63[^\"]\"", &id, name) != 2) continue;
    EXPECT_NE(id, first.slot) << "no tag over the local player: " << l;
    EXPECT_NE(At(log, "Client < recv_playerinfo id=" + std::to_string(id) + " name=\"" + name + "\""), std::string::npos)
        << "a tag names a player the server described: " << l;
    const char* pos = std::strstr(at, " at ");
    ASSERT_TRUE(pos && std::sscanf(pos, " at %f %f", &x, &y) == 2) << l;
    EXPECT_TRUE(x >= -100 && x <= 1380 && y >= -20 && y <= 780) << "drawn on the screen: " << l;
  }
}

// The client's weapons against one devserver bot that walks to 8 m in front of the client's view,
// stands there and always hits: the rifle's automatic fire kills it, the client throws its
// grenade, holds its knife (which reaches no one at 8 m) until the bot has killed it, respawns with
// its rifle and uses its class skill once that is ready, 30 s after its first spawn.
TEST_F(ClientAndDevserver, FightsBotsByAutomaticFireThrowsAGrenadeAndUsesItsSkill) {
  // A bot with a fifth of its health falls to a few rifle hits, even at the frame rate of a
  // sanitizer build.
  Start({"--maps", "map2", "--prep-seconds", "1", "--respawn-seconds", "2", "--seconds", "300", "--bot-health", "20",
         "--players", "2", "--bot-stand", "8", "--bot-accuracy", "100"});
  const std::string token = "e2e-token-fight-0123456789";
  Scripted first;
  ASSERT_NO_FATAL_FAILURE(SeatFirst(first, token));
  const std::string me = std::to_string(first.slot);
  const std::string bot = std::to_string(1 - first.slot);  // the only other seat
  {
    // Each step waits for what the one before it brings about, so none hangs on the timing.
    std::ofstream script(dir / "fight.txt");
    script << "0 wait log HUD - shown\n"
           << "0 wait log Client < recv_kill id=" << me << " vid=" << bot << " \n"
           << "0.3 key down Q\n0.4 key up Q\n"
           << "0.4 wait log Client > send_specialdrop \n"
           << "1 key down 3\n1.1 key up 3\n"
           << "1.1 wait log Client < recv_kill id=" << bot << " vid=" << me << " \n"
           << "0 wait log Client < recv_spawn id=" << me << " \n";
    for (int i = 0; i < 120; ++i) script << fmt::format("{:.1f} key down E\n{:.1f} key up E\n", 0.5 * i, 0.5 * i + 0.1);
  }
  // A loaded machine (or a sanitizer build) draws few frames a second: the client has minutes,
  // and the test ends as soon as the skill has been answered.
  client.Start(server, token, 240,
               {"--set", "game.host=127.0.0.1", "--set", "game.port=" + std::to_string(server.games[0]), "--set",
                "world.trace=1", "--input", (dir / "fight.txt").string()});
  ASSERT_TRUE(client.WaitFor("Client < recv_auth ", 15)) << client.Log() << server.Log();
  EXPECT_TRUE(client.WaitFor("Client < recv_special id=" + me + " kind=0 ", 150))
      << LinesWith(client.Log(), "Client > send_attack pos=").size() << " attacks with hits; "
      << LinesWith(server.Log(), "implausible").size() << " implausible\n"
      << client.Log().substr(0, 20000) << server.Log();
  auto died = [&] {
    std::string l = client.Log();
    for (size_t at = l.find("Client < recv_kill id="); at != std::string::npos; at = l.find("Client < recv_kill id=", at + 1)) {
      size_t vid = l.find(" vid=", at);
      if (vid != std::string::npos && l.compare(vid + 5, me.size() + 1, me + " ") == 0 &&
          l.find("Client < recv_spawn id=" + me + " ", vid) != std::string::npos)
        return true;
    }
    return false;
  };
  client.Stop();
  const std::string log = client.Log();
  EXPECT_TRUE(died()) << "the client was not killed and respawned";

  // The kill: attacks that carried hits on the victim, its health falling, then the kill.
  const size_t kill = At(log, "Client < recv_kill id=" + me + " ");
  ASSERT_NE(kill, std::string::npos) << log.substr(0, 20000);
  int victim = -1;
  std::sscanf(log.c_str() + kill, ("Client < recv_kill id=" + me + " vid=%d").c_str(), &victim);
  ASSERT_GE(victim, 0);
  const std::string hitOnVictim = fmt::format("{{vid={} hitbox=", victim);
  int hitsBefore = 0;
  for (size_t at = At(log, "Client > send_attack pos="); at != std::string::npos && at < kill;
       at = At(log, "Client > send_attack pos=", at + 1))
    if (log.compare(log.find("hits=[", at) + 6, hitOnVictim.size(), hitOnVictim) == 0) ++hitsBefore;
  EXPECT_GT(hitsBefore, 0) << "the attack messages carried the hits";
  EXPECT_NE(log.rfind(fmt::format("Client < recv_health id={} val=", victim), kill), std::string::npos);
  // Misses went out too, as attacks with no payload.
  EXPECT_NE(At(log, "Client > send_attack\n"), std::string::npos);
  // The grenade: thrown by the client, created by the server for everyone, detonated, exploded.
  const size_t throwAt = At(log, "Client > send_specialdrop pos=");
  ASSERT_NE(throwAt, std::string::npos);
  const size_t drop = At(log, "Client < recv_specialdrop id=" + me + " uid=", throwAt);
  ASSERT_NE(drop, std::string::npos);
  int uid = -1;
  std::sscanf(log.c_str() + drop, ("Client < recv_specialdrop id=" + me + " uid=%d").c_str(), &uid);
  EXPECT_NE(At(log, fmt::format("Client < recv_detonate uid={} ", uid), drop), std::string::npos);
  EXPECT_NE(At(log, fmt::format("GOP ~ object {} explodes at ", uid), drop), std::string::npos);
  // The skill: asked once ready, answered for the client.
  const size_t skill = At(log, "Client > send_special\n");
  ASSERT_NE(skill, std::string::npos);
  EXPECT_NE(At(log, "Client < recv_special id=" + me + " kind=0 ", skill), std::string::npos);
  // The server judges each hit against the places the victim held lately, so none of these
  // honest ones is refused.
  const auto refused = LinesWith(server.Log(), "implausible");
  EXPECT_TRUE(refused.empty()) << refused.front();
}

TEST_F(ClientAndDevserver, ADeadBotsBodyIsNoTargetWhileItWaitsToRespawnInANewClass) {
  // The bot stands in front of the rifle and, once dead, picks a new class: the client rebuilds
  // its avatar where it fell and must not fire at it, nor report hits on it, until it is back.
  Start({"--maps", "map2", "--prep-seconds", "1", "--respawn-seconds", "3", "--seconds", "300", "--bot-health", "20",
         "--players", "2", "--bot-stand", "8", "--bot-accuracy", "0", "--bot-reclass"});
  const std::string token = "e2e-token-corpse-0123456789";
  Scripted first;
  ASSERT_NO_FATAL_FAILURE(SeatFirst(first, token));
  const std::string me = std::to_string(first.slot);
  const std::string bot = std::to_string(1 - first.slot);
  {
    std::ofstream script(dir / "corpse.txt");
    script << "0 wait log HUD - shown\n"
           << "0 wait log Client < recv_kill id=" << me << " vid=" << bot << " \n"
           << "0 wait log Client < recv_spawn id=" << bot << " \n";
  }
  client.Start(server, token, 240,
               {"--set", "game.host=127.0.0.1", "--set", "game.port=" + std::to_string(server.games[0]), "--set",
                "world.trace=1", "--input", (dir / "corpse.txt").string()});
  ASSERT_TRUE(client.WaitFor("Client < recv_auth ", 15)) << client.Log() << server.Log();
  const std::string killLine = "Client < recv_kill id=" + me + " vid=" + bot + " ";
  ASSERT_TRUE(client.WaitFor(killLine, 150)) << client.Log().substr(0, 20000) << server.Log();
  // The bot's return, after the kill.
  bool back = false;
  for (int i = 0; i < 300 && !back; ++i) {
    const std::string l = client.Log();
    back = At(l, "PLC ~ spawn " + bot + " ", At(l, killLine)) != std::string::npos;
    if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  client.Stop();
  const std::string log = client.Log();
  ASSERT_TRUE(back) << log.substr(0, 20000);
  const size_t kill = At(log, killLine);
  const size_t update = At(log, "Client < recv_playerupdate id=" + bot + " ", kill);
  const size_t spawn = At(log, "Client < recv_spawn id=" + bot + " ", kill);
  ASSERT_NE(spawn, std::string::npos);
  ASSERT_LT(update, spawn) << "the new class was told while the bot lay dead";
  // The rifle stayed in hand with rounds to spare: nothing but the dead body kept it from firing.
  EXPECT_EQ(log.find("Client > send_changeweapon", kill), std::string::npos);
  const std::string hitOnBot = "{vid=" + bot + " hitbox=";
  int attacks = 0;
  for (size_t at = At(log, "Client > send_attack", kill); at != std::string::npos && at < spawn;
       at = At(log, "Client > send_attack", at + 1)) {
    ++attacks;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_EQ(line.find(hitOnBot), std::string::npos) << "a hit on the dead body: " << line;
  }
  EXPECT_EQ(attacks, 0) << "automatic fire at the dead body";
}

namespace {

struct Report {
  float x, y, z, yaw;
  int keys;
};

// The position reports in TEXT, in order.
std::vector<Report> Reports(const std::string& text) {
  std::vector<Report> out;
  for (const std::string& l : LinesWith(text, "Client > send_pos ")) {
    Report r{};
    const char* at = std::strstr(l.c_str(), "send_pos ");
    if (at && std::sscanf(at, "send_pos rx=%f ry=%f rz=%f lx=%*f ly=%f bitmask=%d", &r.x, &r.y, &r.z, &r.yaw, &r.keys) == 5)
      out.push_back(r);
  }
  return out;
}

// The part of LOG from the first line containing FROM to the first after it containing TO.
std::string Between(const std::string& log, const std::string& from, const std::string& to) {
  size_t a = log.find(from);
  if (a == std::string::npos) return {};
  size_t b = log.find(to, a);
  return log.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

}  // namespace

// Touch only, then the game controller only: the stick walks the soldier forward, the look area
// turns it, the controller's left stick walks it sideways, its right stick turns it and A jumps.
// What the client reports to the game server shows each.
TEST_F(ClientAndDevserver, TouchAndTheGameControllerMoveAndTurnTheSoldier) {
  Start({"--maps", "map2", "--prep-seconds", "1", "--bots", "0"});
  const std::string token = "e2e-token-touch-0123456789";
  Scripted first;
  ASSERT_NO_FATAL_FAILURE(SeatFirst(first, token));
  {
    std::ofstream script(dir / "play.txt");
    // The stick's centre is at (192, 556) on a 1280 x 720 screen: 100 pixels above it is
    // forward at 100/128 of full speed.
    script << "0 wait log HUD - shown\n"
              "2 touch down 1 192 456\n"
              "3.5 touch up 1\n"
              "3.5 wait frames 10\n"
              "0 touch down 2 900 300\n"
              "0.1 touch move 2 960 300\n"
              "0.2 touch move 2 1020 300\n"
              "0.3 touch move 2 1080 300\n"
              "0.4 touch up 2\n"
              "0.4 wait frames 10\n"
              "0 pad leftx 1\n"
              "1.5 pad leftx 0\n"
              "1.5 wait frames 10\n"
              "0 pad rightx 1\n"
              "0.5 pad rightx 0\n"
              "0.5 wait frames 10\n"
              "0 pad a 1\n"
              "0.1 pad a 0\n"
              "1 wait frames 1\n";
  }
  client.Start(server, token, 40,
               {"--size", "1280x720", "--set", "game.host=127.0.0.1", "--set", "game.port=" + std::to_string(server.games[0]),
                "--set", "input.trace=1", "--input", (dir / "play.txt").string()});
  ASSERT_TRUE(client.WaitFor("Client < recv_auth ", 15)) << client.Log() << server.Log();
  ASSERT_TRUE(client.WaitFor("pad a 0", 40)) << client.Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  client.Stop();
  const std::string log = client.Log();

  // Between two marks of the log: at least five position reports, the last with the given key
  // flags, and over a metre walked.
  auto walks = [&](const char* from, const char* to, int keys, const char* what) {
    std::vector<Report> r = Reports(Between(log, from, to));
    ASSERT_GE(r.size(), 5u) << log;
    EXPECT_EQ(r.back().keys, keys) << what;
    EXPECT_GT(std::hypot(r.back().x - r.front().x, r.back().z - r.front().z), 1.0f);
  };
  // The heading at the end of [from, to) turned right of the last one before it by 5 to 180 degrees.
  auto turnsRight = [&](const char* before, const char* from, const char* to, const char* what) {
    std::vector<Report> still = Reports(Between(log, before, from));
    std::vector<Report> turn = Reports(Between(log, from, to));
    ASSERT_FALSE(still.empty());
    ASSERT_FALSE(turn.empty()) << log;
    const float turned = std::fmod(turn.back().yaw - still.back().yaw + 360.0f, 360.0f);
    EXPECT_GT(turned, 5.0f) << what;
    EXPECT_LT(turned, 180.0f) << what;
  };

  // The touch stick: forward key flags and a walk of more than a metre.
  ASSERT_NO_FATAL_FAILURE(walks("touch 1 down", "touch 1 up", 4, "plus_z: forward"));
  // The look area: the heading turns right, the position stays.
  ASSERT_NO_FATAL_FAILURE(turnsRight("touch 1 up", "touch 2 down", "pad leftx 1", "a finger moving right turns right"));
  // The controller's left stick: sideways to the right.
  ASSERT_NO_FATAL_FAILURE(walks("pad leftx 1", "pad leftx 0", 1, "plus_x: right"));
  // Its right stick turns right.
  ASSERT_NO_FATAL_FAILURE(turnsRight("pad leftx 0", "pad rightx 1", "pad rightx 0", "the right stick turns right"));
  // A jumps: the body rises.
  std::vector<Report> jump = Reports(Between(log, "pad a 1", "\n\n\n"));
  ASSERT_FALSE(jump.empty()) << log;
  float top = jump.front().y;
  for (const Report& r : jump) top = std::max(top, r.y);
  EXPECT_GT(top, jump.front().y + 0.3f);
}

// The local body in a match with bots: placed at its spawn, on the floor, walking a scripted
// path with W and the mouse. What the devserver relays of it to another player agrees with the
// map the client collides with (the same description the devserver reads): on a floor, never in
// or through a solid.
TEST_F(ClientAndDevserver, TheLocalBodyWalksOnTheMapsFloorAndNeverThroughAWall) {
  Start({"--maps", "map2", "--prep-seconds", "1"});
  const std::string token = "e2e-token-walk-0123456789";
  Scripted first, watcher;
  ASSERT_NO_FATAL_FAILURE(SeatFirst(first, token));
  watcher.SignIn(server.master, "e2e-token-watch-0123456789");
  ASSERT_FALSE(HasFatalFailure());
  watcher.Join(server.games[0], 1);
  ASSERT_FALSE(HasFatalFailure());
  {
    std::ofstream script(dir / "walk.txt");
    script << "0 wait log Controll - spawn at\n"
              "0.6 key down W\n"
              "1.8 mouse move 60 0\n"
              "3.6 key up W\n";
  }
  client.Start(server, token, 40,
               {"--set", "game.host=127.0.0.1", "--set", "game.port=" + std::to_string(server.games[0]), "--input",
                (dir / "walk.txt").string()});
  ASSERT_TRUE(client.WaitFor("Controll - spawn at", 25)) << client.Log() << server.Log();
  // What the server relays of the client's slot from now on.
  std::vector<gm::RecvPos> seen;
  const double until = Clock() + 5.0;
  while (Clock() < until)
    for (const auto& b : watcher.game.Drain(0.1))
      if (b.size() > 1 && b[1] == static_cast<uint8_t>(gm::In::pos))
        if (auto m = wire::DecodeExact<gm::RecvPos>(b); m && m->id == first.slot) seen.push_back(*m);
  client.Stop();
  const std::string log = client.Log();
  ASSERT_GT(seen.size(), 20u) << log;

  std::string err;
  auto map = MapInfo::Load((fs::path(VOLTRANE_BIN_DIR).parent_path() / "content" / "maps").string(), "map2", &err);
  ASSERT_TRUE(map) << err;
  const glm::vec3 knee(0.0f, 0.6f, 0.0f);
  // Placed at its spawn (the first report is where the spawn put it, give or take its fall).
  const std::string spawnLine = log.substr(At(log, "Controll - spawn at"));
  glm::vec3 spawn;
  ASSERT_EQ(std::sscanf(spawnLine.c_str(), "Controll - spawn at %f %f %f", &spawn.x, &spawn.y, &spawn.z), 3);
  EXPECT_LT(std::hypot(seen.front().x - spawn.x, seen.front().z - spawn.z), 0.6f);
  float walked = 0.0f;
  for (size_t i = 0; i < seen.size(); ++i) {
    const glm::vec3 p{seen[i].x, seen[i].y, seen[i].z};
    SCOPED_TRACE(fmt::format("report {} at {:.2f} {:.2f} {:.2f}", i, p.x, p.y, p.z));
    // On the floor below it, not floating over it (the spawn point is 0.1 m up).
    auto floor = map->FloorBelow(p.x, p.z, p.y);
    ASSERT_TRUE(floor);
    EXPECT_NEAR(p.y, *floor, i < 3 ? 0.15f : 0.03f);
    for (const Box& b : map->blocks) EXPECT_FALSE(b.Contains(p + knee)) << "inside a solid";
    if (i > 0) {
      const glm::vec3 q{seen[i - 1].x, seen[i - 1].y, seen[i - 1].z};
      for (const Box& b : map->blocks) EXPECT_FALSE(SegmentHitsBox(q + knee, p + knee, b)) << "through a solid";
      walked += std::hypot(p.x - q.x, p.z - q.z);
    }
  }
  // Three seconds of W at the assault's speed, then a turn of the mouse (60 px: 30 degrees).
  EXPECT_GT(walked, 6.0f);
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const gm::RecvPos& m) { return m.bitmask == 4; }))
      << "the W key went with the reports";
  const float turned = std::abs(std::remainder(seen.back().ry - seen.front().ry, 360.0f));
  EXPECT_NEAR(turned, 30.0f, 3.0f);
  // The devserver accepted every step, and every hit of the rifle firing at bots on the way.
  for (const char* what : {"position outside the map", "movement speed", "movement through a wall"})
    EXPECT_FALSE(server.WaitForLog("slot " + std::to_string(first.slot) + " implausible " + what, 0.2))
        << what << "\n" << server.Log();
  const auto refused = LinesWith(server.Log(), "slot " + std::to_string(first.slot) + " implausible");
  EXPECT_TRUE(refused.empty()) << refused.front();
}
