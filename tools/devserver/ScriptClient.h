// A scripted protocol client for tests and load runs: a blocking loopback TCP connection (or a
// WebSocket over one, as a browser's client has it) that sends the client's own message layouts
// and waits for the server's messages by id, cut from the stream as the client cuts them. Also
// starts the devserver as a child process and reads the ports it bound.
#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <string>
#include <sys/types.h>
#include <vector>

#include "game/net/StreamCutter.h"
#include "tools/devserver/WebSocket.h"
#include "tools/devserver/Wire.h"

namespace devserver::script {

class Client {
 public:
  Client() = default;
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  /// Connects to 127.0.0.1:PORT within TIMEOUT seconds, from the loopback address FROM when
  /// one is given (127.0.0.2, say).
  bool Connect(int port, double timeout = 2.0, const std::string& from = "");
  /// As Connect, then the WebSocket handshake (within TIMEOUT as well): from then on the byte
  /// stream goes both ways in binary WebSocket messages, one per Send.
  bool ConnectWebSocket(int port, double timeout = 2.0, const std::string& from = "");
  bool Send(const Bytes& msg);
  /// BYTES onto the socket as they are, past any WebSocket framing.
  bool SendRaw(const Bytes& bytes);
  /// On a WebSocket: why the link is over (the server's close frame, say "closed (1002)").
  std::string WebSocketWhy() const { return ws_ ? ws_->Why() : ""; }
  /// Sends message M in the client's layout.
  template <class M>
  bool Send(const M& m) {
    return Send(wire::Encode(m));
  }
  /// The next message with id ID, waiting up to TIMEOUT seconds; messages of other ids that
  /// arrive meanwhile are kept for later waits.
  std::optional<Bytes> Wait(int id, double timeout);
  /// Every message that arrives within SECONDS (plus those kept), in order.
  std::vector<Bytes> Drain(double seconds);
  /// Reads whatever has arrived, without waiting.
  void Poll();
  /// The next kept message with id ID, without waiting.
  std::optional<Bytes> Take(int id);
  /// The next message of type M (from the server), decoded; none after TIMEOUT seconds.
  template <class M>
  std::optional<M> WaitFor(double timeout) {
    auto m = Wait(static_cast<int>(M::kId), timeout);
    if (!m) return std::nullopt;
    return DecodeMessage<M>(*m);
  }
  /// The next kept message of type M, decoded, without waiting.
  template <class M>
  std::optional<M> TakeAs() {
    auto m = Take(static_cast<int>(M::kId));
    if (!m) return std::nullopt;
    return DecodeMessage<M>(*m);
  }
  bool eof() const { return eof_; }
  /// True when the server has closed the connection (waits up to TIMEOUT seconds for it).
  bool Closed(double timeout);
  void Close();
  int fd() const { return fd_; }

 private:
  bool Pump(double timeout);  // reads once; false on close or error

  int fd_ = -1;
  bool eof_ = false;
  StreamCutter cut_;
  std::vector<Bytes> kept_;
  std::unique_ptr<WebSocketLink> ws_;
};

/// The game-server authentication of account GID with its keys and the starting weapons in
/// every loadout (skins none), as the client builds it.
gamemsg::SendAuth GameAuth(int32_t gid, const std::string& key, const std::string& name, const std::string& invKey,
                           const std::string& upKey);

/// The devserver as a child process on free loopback ports.
class Server {
 public:
  ~Server();
  /// Starts BINARY with ARGS (the port options are added, all 0) and reads its port line.
  bool Start(const std::string& binary, std::vector<std::string> args, double timeout = 10.0);
  /// Sends SIGTERM and waits; returns the exit status (or -1).
  int Stop();
  pid_t pid() const { return pid_; }
  /// Everything it has printed after the port line so far.
  std::string Log();
  /// True once PART is in its output, waiting up to TIMEOUT seconds (the output is read by a
  /// thread of its own, so a line may come in a little after the message it tells of).
  bool WaitForLog(const std::string& part, double timeout = 5.0);
  int master = 0, https = 0, http = 0;
  std::vector<int> games;
  std::string cafile;

 private:
  void Reap();
  pid_t pid_ = -1;
  int out_ = -1;
  std::thread drain_;
  std::mutex mu_;
  std::string log_;
};

}  // namespace devserver::script
