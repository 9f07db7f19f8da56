// The devserver process: a master server, game servers and a content host (HTTP and HTTPS) on
// loopback, all run by one I/O thread so that the server logic needs no locks.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/devserver/BotSkill.h"

namespace devserver {

struct Options {
  int masterPort = 8882;
  int gamePort = 25000;  // the first of gameServers consecutive ports (0: any free ports)
  int gameServers = 1;
  static constexpr int kHttpPort = 8080;
  int contentPort = 8443;      // HTTPS
  int contentHttpPort = -1;    // plain HTTP; -1: kHttpPort, or a free one when contentPort is 0
  std::string contentDir;      // the content build's data folder
  std::string webDir;          // the client's web build, served under / of the content host (none: empty)
  std::string mapDir;          // the content build's map descriptions (<map>.txt)
  std::string dataDir = "devserver-data";
  bool bots = true;
  double seconds = 0;          // 0: run until stopped
  double queueWait = 20.0;
  double prepSeconds = 20.0, roundSeconds = 180.0, respawnSeconds = 5.0, breakSeconds = 5.0;
  double captureRate = 2.0;  // percent of the zone a second for one player alone in it
  BotSkill botSkill = BotSkill::Normal;
  int botHealth = 100;  // percent
  // Tests: the bots' share of hits in percent (-1: fewer the farther), and the metres in front of
  // an enemy they walk to and fight from (0: they play the capture).
  int botAccuracy = -1;
  double botStand = 0.0;
  // Tests: each bot picks the next class while it waits to respawn, as a player at the death
  // screen does, so everyone is told its new class before its body is back.
  bool botReclass = false;
  // Measuring: every body's place with the wall clock, 20 times a second, and each hit judged.
  bool tracePlaces = false;
  int players = 10;  // seats of a match, bots included (a queue's match takes the queue's size)
  std::vector<std::string> maps{"map2", "map3", "map4", "map5", "map8", "map6", "map7"};
  std::set<int32_t> admins;
  uint32_t seed = 1;
  // Admission: connections open at once on one port and from one address, and the seconds a
  // connection may take to sign in, authenticate or send its request's headers.
  int maxPerPort = 512;
  int maxPerAddress = 256;
  double idleSeconds = 10.0;
};

class Devserver {
 public:
  explicit Devserver(Options opt);
  ~Devserver();

  /// Opens the account store, makes the certificate if there is none, binds every port;
  /// false with ERR set when any of it fails.
  bool Start(std::string* err);
  /// Serves until the time is up, a signal arrives or Stop is called.
  void Run();
  /// Ends Run from any thread.
  void Stop();

  int masterPort() const;
  std::vector<int> gamePorts() const;
  int contentPort() const;
  int contentHttpPort() const;
  /// The certificate clients are told to trust (content.cafile).
  std::string certFile() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
