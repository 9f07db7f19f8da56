// A TCP connection: connect with a time-out, no-delay and keep-alive, asynchronous reads on the
// one socket completion thread, synchronous writes with a deadline from the calling thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace engine {

/// One TCP connection. Every socket of the process delivers its read completions on the same
/// background thread (the socket completion thread), started on first use; connects and writes
/// run on the calling thread and block it (a connect at most for its time-out).
///
/// Lifetime: once Close() has returned, the read callback is not running and will never be called
/// again, so an owner may destroy what the callback touches right after closing.
class TcpSocket {
 public:
  /// The outcome of one read.
  struct ReadEvent {
    enum class Kind {
      Data,    ///< `bytes` > 0 bytes arrived
      Closed,  ///< the peer closed the stream (end of file)
      Error,   ///< the read failed; `error` says why
    };
    Kind kind = Kind::Data;
    size_t bytes = 0;
    std::string error;
  };
  using ReadCallback = std::function<void(const ReadEvent&)>;

  /// Keep-alive of every connection: the first probe after this much silence, then probes this
  /// far apart; after this many unanswered probes the pending read fails.
  static constexpr int kKeepAliveIdleS = 10;
  static constexpr int kKeepAliveIntervalS = 5;
  static constexpr int kKeepAliveProbes = 4;
  /// How long a peer that vanished without closing keeps a connection, at most.
  static constexpr int DeadPeerSeconds() { return kKeepAliveIdleS + kKeepAliveIntervalS * kKeepAliveProbes; }
  /// How long Write() may wait for room in the send buffer.
  static constexpr int kWriteTimeoutMs = 5000;

  /// Connects to HOST:PORT with TCP no-delay and keep-alive, waiting at most TIMEOUTMS. Returns
  /// the connected socket, or null with the reason in ERROR (refused, timed out, unknown host).
  static std::shared_ptr<TcpSocket> Connect(const std::string& host, int port, int timeoutMs,
                                            std::string* error = nullptr);

  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  /// Starts one read of at most N bytes into DST (which must stay valid until the callback runs
  /// or Close() returns). The callback runs on the socket completion thread and may start the
  /// next read. Does nothing on a closed socket.
  void AsyncRead(uint8_t* dst, size_t n, ReadCallback callback);

  /// Writes all of DATA before returning; false with the reason in ERROR when the write failed or
  /// found no room for the write time-out (the socket then reports itself not connected; part of
  /// DATA may have gone out).
  bool Write(std::span<const uint8_t> data, std::string* error = nullptr);
  /// Changes the write time-out of this connection (tests).
  void SetWriteTimeout(int ms);

  /// True from a successful connect until Close() or a failed read or write. A stream closed by
  /// the peer does not change it; the next write shows the loss.
  bool Connected() const;

  /// Closes the connection; a pending read ends without calling back. Safe to call twice and
  /// from inside the read callback.
  void Close();

  /// The local port of the connection (tests).
  int LocalPort() const;
  /// Whether the Nagle algorithm is off on the connection, as the system reports it.
  bool NoDelay() const;
  /// The keep-alive options as the system reports them (-1 where it cannot say).
  struct KeepAlive {
    bool enabled = false;
    int idleS = -1, intervalS = -1, probes = -1, userTimeoutMs = -1;
  };
  KeepAlive KeepAliveSettings() const;

  /// True on the socket completion thread.
  static bool OnIoThread();

  struct Impl;

 private:
  explicit TcpSocket(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine
