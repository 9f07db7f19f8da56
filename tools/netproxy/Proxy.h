// A delaying TCP proxy on loopback for tests and runs by hand: every connection to its port is
// carried to a target port on 127.0.0.1, each direction through its own seeded LinkSchedule
// (delay, jitter, bandwidth, stalls), on one thread of its own.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tools/netproxy/LinkShape.h"

namespace netproxy {

struct ProxyConfig {
  int listenPort = 0;  // 0: a free one
  int targetPort = 0;
  LinkShape up, down;  // client to server, server to client
  uint32_t seed = 1;
};

class Proxy {
 public:
  /// What it says of itself: stalls as they are drawn (wall-clock seconds), connections.
  using Note = std::function<void(const std::string&)>;

  explicit Proxy(ProxyConfig cfg, Note note = nullptr);
  ~Proxy();
  Proxy(const Proxy&) = delete;
  Proxy& operator=(const Proxy&) = delete;

  /// The port it listens on (0 when it could not listen).
  int port() const { return port_; }

 private:
  struct Pipe;
  void Run();
  void Accept();

  ProxyConfig cfg_;
  Note note_;
  int listenFd_ = -1, port_ = 0;
  int wake_[2] = {-1, -1};
  uint32_t connections_ = 0;
  std::vector<Pipe*> pipes_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace netproxy
