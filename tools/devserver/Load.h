// A load run against a running devserver: many scripted clients sign in, queue, join their
// matches and play (positions, shots, class choice) at once, all from one thread. Each client
// connects from a loopback address of its own, as players come from addresses of their own, so
// the server's per-address cap holds against each of them and not against the run.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace devserver::load {

struct Options {
  int masterPort = 0;
  int clients = 50;
  double seconds = 60.0;  // of play, after everyone is in a match
  int queue = 0;          // the play queue the clients join
  std::function<void()> allPlaying;  // called once, when the last client has reached its match
};

struct Report {
  int signedIn = 0, inMatch = 0, closedEarly = 0;
  long messagesIn = 0, messagesOut = 0;
  std::vector<std::string> errors;
};

/// The loopback address client N connects from: 127.1.0.1 onwards, 250 to a /24 (any 127.x.y.z
/// can be bound on Linux without setting anything up), for up to kMaxClients clients.
constexpr int kMaxClients = 250 * 256;
std::string SourceAddress(int n);

Report Run(const Options& opt);

}  // namespace devserver::load
