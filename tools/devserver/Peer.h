// One client connection as the server logic sees it: send a whole message, or close it.
#pragma once
#include <string_view>

#include "tools/devserver/Wire.h"

namespace devserver {

class Peer {
 public:
  virtual ~Peer() = default;
  virtual void Send(const Bytes& msg) = 0;
  /// Closes the connection after the queued messages; WHY goes to the log.
  virtual void Close(std::string_view why) = 0;
  /// Loopback address and port of the other end, for log lines.
  virtual std::string_view Name() const = 0;
};

}  // namespace devserver
