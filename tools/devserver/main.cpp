// voltrane-devserver: the master server, game servers and content host on loopback.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "tools/devserver/Devserver.h"

namespace {

// Every refusal of the command line: one line on stderr, status 2, nothing started.
int Refuse(std::string what) { return engine::RefuseCommandLine("voltrane-devserver", std::move(what)); }

}  // namespace

// Fills in defaults, lets the command line override them, converts the values that need it, then
// starts the server and stays in Run until it returns. The status is 0 after a normal end or
// --help and 1 when the server cannot start; a bad command line goes through Refuse.
int main(int argc, char** argv) {
  // The options write straight into this struct, so a field whose option is not given keeps the
  // default it has here. The folders must be set before the options are declared, because
  // capture_default_str takes the value at the moment it is called, and --help would otherwise
  // show the old one.
  devserver::Options o;
  // In a build tree the content build sits beside bin/; installed, every folder is in the user's
  // data folder.
  if (engine::paths::Installed()) {
    const std::filesystem::path user = engine::paths::UserData("voltrane-devserver");
    o.dataDir = user.string();
    o.contentDir = (user / "content").string();
    o.mapDir = (user / "maps").string();
  } else {
    const std::filesystem::path build = std::filesystem::path(engine::paths::ExecutableDir()).parent_path();
    const std::filesystem::path content = build / "content";
    o.contentDir = (content / "data").string();
    o.mapDir = (content / "maps").string();
    // The client's web build, when there is one, sits in build-web/ beside the build folder.
    const std::filesystem::path web = build.parent_path() / "build-web" / "bin";
    // The error_code overload keeps a missing or unreadable folder from throwing. The web folder
    // then simply keeps its default.
    std::error_code ec;
    if (std::filesystem::is_directory(web, ec)) o.webDir = web.string();
  }
  // These three are parsed into plain variables and carried over into the options after the parse,
  // since each needs a conversion or a merge first.
  std::string maps;
  std::vector<int32_t> admins;
  int bots = 1;

  CLI::App app{"voltrane-devserver: master server, game servers and content host on loopback"};

  engine::AddVersionFlag(app, "voltrane-devserver");
  const auto port = CLI::Range(0, 65535);
  // Shared by the durations for which zero is a valid value. --idle-seconds uses PositiveNumber
  // instead, so zero is refused there.
  const CLI::Validator seconds = engine::NotNegative();
  app.add_option("--master-port", o.masterPort, "master-server TCP port (0: any free port)")->capture_default_str()->check(port);
  app.add_option("--game-port", o.gamePort, "first game-server TCP port (0: any free ports)")->capture_default_str()->check(port);
  app.add_option("--game-servers", o.gameServers, "number of game servers on consecutive ports")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--content-port", o.contentPort, "content host HTTPS port (0: any free port)")->capture_default_str()->check(port);
  // No default is captured here, because it depends on --content-port; the help text spells it out
  // instead.
  app.add_option("--content-http-port", o.contentHttpPort,
                 "content host plain HTTP port (0: any free port; default 8080, or a free one with --content-port 0)")
      ->check(port);
  app.add_option("--content-dir", o.contentDir, "folder of the content build whose files are served")
      ->capture_default_str()
      ->check(CLI::ExistingDirectory);
  app.add_option("--web-dir", o.webDir,
                 "folder of the client's web build the content host serves under / (default: build-web/bin beside the "
                 "build folder, when it exists)")
      ->check(CLI::ExistingDirectory);
  app.add_option("--map-dir", o.mapDir, "folder of the map descriptions the game servers read")
      ->capture_default_str()
      ->check(CLI::ExistingDirectory);
  app.add_option("--data", o.dataDir, "folder of the account store and the certificate")->capture_default_str();
  app.add_option("--bots", bots, "1: bots fill empty places and queues; 0: humans only")->capture_default_str()->check(CLI::Range(0, 1));
  app.add_option("--seconds", o.seconds, "exit after S real seconds (0: run until stopped)")->capture_default_str()->check(seconds);
  app.add_option("--queue-wait", o.queueWait, "seconds a queue waits before bots fill it")->capture_default_str()->check(seconds);
  app.add_option("--prep-seconds", o.prepSeconds, "preparation time of a round")->capture_default_str()->check(seconds);
  app.add_option("--round-seconds", o.roundSeconds, "playing time of a round")->capture_default_str()->check(seconds);
  app.add_option("--respawn-seconds", o.respawnSeconds, "seconds from death to respawn")->capture_default_str()->check(seconds);
  app.add_option("--capture-rate", o.captureRate,
                 "percent of the capture zone a second for one player alone in it (a second and a third add half of that each)")
      ->capture_default_str()
      ->check(CLI::Range(0.1, 100.0));
  // Starts as the name of the default skill, so --help shows it and leaving the option out parses
  // back to the same value.
  std::string skill{devserver::kBotSkillNames[static_cast<size_t>(o.botSkill)]};
  app.add_option("--bot-skill", skill, "how well the bots play: easy, normal or hard (aim, reaction, movement, capture)")
      ->capture_default_str()
      ->check(CLI::IsMember(std::vector<std::string>(devserver::kBotSkillNames.begin(), devserver::kBotSkillNames.end())));
  app.add_option("--bot-health", o.botHealth, "percent of their class's health and armour the bots have")
      ->capture_default_str()
      ->check(CLI::Range(1, 100));
  // Without the option the hit chance depends on distance, which no single number can show, so the
  // default is given in words.
  app.add_option("--bot-accuracy", o.botAccuracy,
                 "for tests: percent of the bots' shots that hit (default: 55 up close, down to 15 far away)")
      ->check(CLI::Range(0, 100));
  app.add_option("--bot-stand", o.botStand,
                 "for tests: metres in front of the nearest enemy's view where each bot stands and fights, "
                 "throwing no grenades (0: the bots play the capture)")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 50.0));
  app.add_flag("--bot-reclass", o.botReclass,
               "for tests: each bot that dies picks the next class while it waits to respawn, as a player "
               "at the death screen does");
  app.add_flag("--trace-places", o.tracePlaces,
               "for measuring: log every body's place with the wall clock 20 times a second, and each hit judged");
  app.add_option("--players", o.players, "seats of a match, bots included (a queue's match has the queue's size)")
      ->capture_default_str()
      ->check(CLI::Range(2, 10));
  app.add_option("--break-seconds", o.breakSeconds, "pause between two rounds")->capture_default_str()->check(seconds);
  // The string stays empty when the option is absent, and that is how the code after the parse
  // knows to keep the rotation already in the options.
  app.add_option("--maps", maps, "comma-separated map rotation of the game servers (default map2,map3,map4,map5,map8,map6,map7)");
  app.add_option("--admin", admins, "account id (gid) allowed to use rcon (repeatable)");
  app.add_option("--seed", o.seed, "seed of the matches' random numbers")->capture_default_str();
  app.add_option("--max-connections", o.maxPerPort, "connections open at once on one port")->capture_default_str()->check(CLI::PositiveNumber);
  app.add_option("--max-per-address", o.maxPerAddress, "connections open at once from one address")->capture_default_str()->check(CLI::PositiveNumber);
  app.add_option("--idle-seconds", o.idleSeconds, "seconds a connection may take to sign in, authenticate or send its request headers")
      ->capture_default_str()->check(CLI::PositiveNumber);
  // The parse is written out instead of using CLI11_PARSE so that errors go through Refuse and not
  // through the library's own report and exit code.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 also throws for --help, with exit code 0. app.exit prints the text and returns that
    // code, so this case must be sorted out before Refuse.
    if (e.get_exit_code() == 0) return app.exit(e);  // --help
    return Refuse(e.what());
  }
  // The last port is first + count - 1: 6 servers from 65530 end at 65535 and pass, 7 would need
  // 65536 and are refused. With port 0 the system picks the ports, so there is no range to check.
  if (o.gamePort != 0 && o.gamePort + o.gameServers - 1 > 65535)
    return Refuse(fmt::format("--game-servers: {} consecutive ports from {} run past 65535", o.gameServers, o.gamePort));

  o.bots = bots != 0;
  // IsMember has already limited the string to the known skill names, so the result is
  // dereferenced without a test.
  o.botSkill = *devserver::ParseBotSkill(skill);
  o.admins.insert(admins.begin(), admins.end());
  if (!maps.empty()) {
    // A given list replaces the default rotation instead of adding to it.
    o.maps.clear();
    size_t at = 0;
    // The bound includes the end of the string because a trailing comma leaves the position
    // exactly there. For "map2," the second turn starts at 5, substr gives an empty name, and the
    // loop ends as no comma is left.
    while (at <= maps.size()) {
      size_t comma = maps.find(',', at);
      std::string m = maps.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      // Empty names are dropped, so "map2,,map5" gives map2 and map5. Spaces are not trimmed and
      // become part of the name.
      if (!m.empty()) o.maps.push_back(m);
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }

  devserver::Devserver server(o);
  std::string err;
  // Start has to succeed before the ports are read below, since an option of 0 leaves the real
  // number open until then.
  if (!server.Start(&err)) {
    fmt::print(stderr, "voltrane-devserver: {}\n", err);
    return 1;
  }
  std::string games;
  // Joined with commas and no spaces, so the list stays one field of the line printed next: two
  // servers give a form like 7001,7002.
  for (int p : server.gamePorts()) games += (games.empty() ? "" : ",") + std::to_string(p);
  // One line that tests and scripts parse for the ports actually bound.
  fmt::print("DEVSERVER_PORTS master={} game={} content={} http={} cafile={}\n", server.masterPort(), games,
             server.contentPort(), server.contentHttpPort(), server.certFile());
  // Standard output to a pipe is normally held in a buffer, and Run does not return until the
  // server stops. Without the flush, a script waiting for the ports would not see them in time.
  std::fflush(stdout);
  server.Run();
  engine::Log("devserver - stopped");
  return 0;
}
