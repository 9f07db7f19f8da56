// A load run against a running devserver: many scripted clients sign in, queue, join their
// matches and play (positions, shots, class choice) at once, all from one thread.
#pragma once
#include <string>
#include <vector>

namespace devserver::load {

struct Options {
  int masterPort = 0;
  int clients = 50;
  double seconds = 60.0;  // of play, after everyone is in a match
  int queue = 0;          // the play queue the clients join
};

struct Report {
  int signedIn = 0, inMatch = 0, closedEarly = 0;
  long messagesIn = 0, messagesOut = 0;
  std::vector<std::string> errors;
};

Report Run(const Options& opt);

}  // namespace devserver::load
