// Demos end to end: the real client records a short match with bots against the devserver, then
// plays the file back headless with no game server; what the handlers did in the playback (the
// spawns, kills and scores of the net trace, the local body's spawns) is what they did live.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/Png.h"
#include "game/net/Demo.h"
#include "tests/e2e/ClientRun.h"
#include "tests/e2e/ScriptedPlayer.h"
#include "tests/support/Golden.h"
#include "tools/devserver/Rules.h"
#include "tools/devserver/Wire.h"

namespace fs = std::filesystem;
using e2e::LinesWith;

namespace {

// What the handlers did in LOG: the lines of the spawns, kills and scores the game link
// dispatched and the local body's spawns, from the authentication answer on, without their time.
std::vector<std::string> Outcomes(const std::string& log) {
  std::vector<std::string> out;
  for (const std::string& l : LinesWith(log, "")) {
    if (l.find("MasterClient") != std::string::npos) continue;
    for (const char* part : {"Client < recv_auth ", "Client < recv_spawn ", "Client < recv_kill ", "Client < recv_score ",
                             "Client < recv_playerscore ", "Client < recv_gameend ", "Controll - spawn at ", "PLC ~ spawn "}) {
      if (size_t at = l.find(part); at != std::string::npos) {
        out.push_back(l.substr(at));
        break;
      }
    }
  }
  return out;
}

size_t Count(const std::vector<std::string>& lines, const std::string& part) {
  size_t n = 0;
  for (const std::string& l : lines) n += l.find(part) != std::string::npos;
  return n;
}

using Demos = e2e::DevserverTest;

// A player of class CLS in team TEAM, with its class's loadout, health and speed.
gamemsg::RecvPlayerUpdate Described(int id, int team, int cls) {
  namespace rules = devserver::rules;
  gamemsg::RecvPlayerUpdate u{id, team, cls, rules::ClassHealth(cls), rules::ClassSpeed(cls)};
  for (int s = 0; s < 4; ++s) u.wid[static_cast<size_t>(s)] = rules::DefaultWeapon(cls, s);
  return u;
}

// A demo of a moment on map2: the recorded player 0 at its spawn, looking at an enemy six metres
// away, both still; a last message a minute later keeps the playback going.
void WriteStillDemo(const fs::path& file) {
  using devserver::wire::Encode;
  std::vector<uint8_t> out = demo::EncodeHeader({demo::kFormatVersion, "test", "map2", 0, 0});
  auto add = [&](uint32_t ms, demo::Source source, const std::vector<uint8_t>& msg) {
    std::vector<uint8_t> r = demo::EncodeRecord(ms, source, msg);
    out.insert(out.end(), r.begin(), r.end());
  };
  constexpr auto server = demo::Source::Server;
  add(0, server, Encode(gamemsg::RecvAuth{0, 0, "map2"}));
  add(0, server, Encode(gamemsg::RecvPlayerInfo{0, "RECORDED", 5}));
  add(0, server, Encode(gamemsg::RecvPlayerInfo{1, "BOT 1", 3}));
  add(0, server, Encode(Described(0, 0, 0)));
  add(0, server, Encode(Described(1, 1, 1)));
  add(10, server, Encode(gamemsg::RecvSpawn{0, 3.0f, 0.1f, -18.0f, 0.0f, 0}));
  add(10, server, Encode(gamemsg::RecvSpawn{1, 3.0f, 0.1f, -12.0f, 180.0f, 0}));
  for (int id : {0, 1}) {
    const int cls = id;
    add(10, server, Encode(gamemsg::RecvHealth{id, devserver::rules::ClassHealth(cls), devserver::rules::ClassArmor(cls)}));
  }
  add(20, demo::Source::OwnPosition, Encode(gamemsg::SendPos{3.0f, 0.1f, -18.0f, 0.0f, 0.0f, 0}));
  add(60000, server, Encode(gamemsg::RecvUltimate{0}));
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

}  // namespace

TEST_F(Demos, AMatchRecordedWithBotsPlaysBackAsItWasPlayed) {
  // Four seats, the bots standing in front of their enemies and hitting every shot: a short
  // match with deaths, respawns and scores on both sides.
  ASSERT_TRUE(server.Start(std::string(VOLTRANE_BIN_DIR) + "/voltrane-devserver",
                           {"--maps", "map2", "--prep-seconds", "1", "--round-seconds", "6", "--break-seconds", "1",
                            "--respawn-seconds", "1", "--players", "4", "--bot-stand", "8", "--bot-accuracy", "100",
                            "--bot-health", "20", "--seconds", "240", "--data", (dir / "data").string()}));
  const std::string token = "e2e-token-demo-0123456789";
  e2e::Scripted first;
  ASSERT_NO_FATAL_FAILURE(first.SignIn(server.master, token));
  ASSERT_NO_FATAL_FAILURE(first.Join(server.games[0], 0));
  const fs::path file = dir / "match.vtdemo";
  // The recorded player also dies by the game server's kill command, typed on the console.
  const fs::path input = dir / "kill.txt";
  std::ofstream(input) << "0 wait log HUD - shown\n"
                          "1.5 key down F10\n"
                          "1.6 key up F10\n"
                          "1.8 text cmd kill\n"
                          "1.9 key down Return\n"
                          "2.0 key up Return\n"
                          "0.2 key down F10\n"
                          "0.3 key up F10\n";

  client.Start(server, token, 150,
               {"--set", "game.host=127.0.0.1", "--set", "game.port=" + std::to_string(server.games[0]), "--set",
                "world.trace=1", "--input", input.string(), "--record", file.string()});
  ASSERT_TRUE(client.WaitFor("Demo - recording map2 on " + std::to_string(first.slot), 20)) << client.Log() << server.Log();
  ASSERT_TRUE(client.WaitFor("HUD - the match is over: results", 120)) << client.Log().substr(0, 30000) << server.Log();
  client.Stop();
  const std::string live = client.Log();
  ASSERT_NE(live.find("Demo - recording into " + file.string() + " ended (the link closed)"), std::string::npos) << live;
  fs::remove(client.log());

  // The playback: the master at a closed port and no game server to dial, the map from the
  // content host as before.
  std::vector<std::string> args = e2e::DevserverClientArgs(server, dir, token, 150);
  args.insert(args.end(), {"--set", "master.port=1", "--set", "game.port=1", "--set", "world.trace=1", "--demo", file.string()});
  client.Exec(args);
  ASSERT_TRUE(client.WaitFor("Demo - " + file.string() + " left", 120)) << client.Log().substr(0, 30000);
  client.Stop();
  const std::string played = client.Log();

  const std::vector<std::string> want = Outcomes(live), got = Outcomes(played);
  EXPECT_GT(Count(want, "Client < recv_kill "), 0u) << live.substr(0, 20000);
  EXPECT_GT(Count(want, "Controll - spawn at "), 1u) << "the recorded player died and came back";
  EXPECT_EQ(Count(want, "Client < recv_gameend "), 1u);
  EXPECT_EQ(got, want) << played.substr(0, 30000);
  // The same ending, and not a byte to any server.
  EXPECT_NE(played.find("HUD - the match is over: results"), std::string::npos);
  EXPECT_EQ(played.find("client connected to server ok"), std::string::npos);
  for (const std::string& l : LinesWith(played, "Client > "))
    if (l.find("MasterClient > ") == std::string::npos) {
      EXPECT_NE(l.find("(not sent)"), std::string::npos) << "a send in the playback: " << l;
    }
}

// Frames of a playback drawn for real: the recorded player's first-person view of the map, its
// weapon and HUD, the enemy in front of it; then, switched from the console, the view following
// that enemy from behind its back.
TEST_F(Demos, FramesOfThePlaybackLookAsTheyShould) {
  const fs::path file = dir / "still.vtdemo", first = dir / "first.png", follow = dir / "follow.png";
  WriteStillDemo(file);
  std::ofstream(dir / "view.txt") << "0 wait frames 420\n"
                                     "0 key down F10\n"
                                     "0.1 key up F10\n"
                                     "0.2 text demo_view follow 1\n"
                                     "0.3 key down Return\n"
                                     "0.4 key up Return\n"
                                     "0.5 key down F10\n"
                                     "0.6 key up F10\n";
  const std::string log = e2e::RunWindowed(dir, dir / "client.log",
                                           "--set lang=en --set seed=7 --frames 720 --screenshot 400:" + first.string() +
                                               " --screenshot 700:" + follow.string() + " --input " +
                                               (dir / "view.txt").string() + " --demo " + file.string());
  ASSERT_NE(log.find("Controll - spawn at 3.00 0.10 -18.00"), std::string::npos) << log;
  ASSERT_NE(log.find("Demo - view following"), std::string::npos) << log;
  golden::Expect("demo_first_person", engine::ReadPngFile(first.string()));
  golden::Expect("demo_follow", engine::ReadPngFile(follow.string()));
}
