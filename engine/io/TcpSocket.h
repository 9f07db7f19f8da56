// A TCP connection: a connect started and polled, with a time-out; no-delay and keep-alive;
// asynchronous reads on the one socket completion thread; writes that never wait (what the
// system cannot take at once queues, bounded, and goes out from the completion thread).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace engine {

/// One TCP connection. Every socket of the process delivers its completions on the same
/// background thread (the socket completion thread), started on first use. Nothing here makes
/// the calling thread wait on the network: a connect is started and then polled, and a write
/// hands the system what it takes at once and queues the rest.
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
  /// How long queued bytes may wait for room in the system's send buffer before the connection
  /// counts as failed ("write timed out").
  static constexpr int kWriteTimeoutMs = 5000;
  /// The most bytes a connection queues behind the system's send buffer; a write beyond it
  /// fails the connection ("send queue full").
  static constexpr size_t kMaxQueuedBytes = 256 * 1024;

  /// A connect in progress: the host is resolved and connected on the socket completion thread,
  /// and the attempt fails there when its time-out passes. The owner polls it; destroying it
  /// abandons a connect still pending (and closes a connection never taken).
  class Connecting {
   public:
    enum class State { Pending, Connected, Failed };
    struct Attempt;
    explicit Connecting(std::shared_ptr<Attempt> attempt);
    ~Connecting();
    Connecting(const Connecting&) = delete;
    Connecting& operator=(const Connecting&) = delete;

    State Poll() const;
    /// The connected socket, once Poll() has said Connected; null before that and after the
    /// first call.
    std::shared_ptr<TcpSocket> Take();
    /// Why the connect failed (refused, timed out, unknown host), once Poll() has said Failed.
    std::string Error() const;

   private:
    std::shared_ptr<Attempt> attempt_;
  };

  /// Starts connecting to HOST:PORT with TCP no-delay and keep-alive; the attempt fails when it
  /// has not connected within TIMEOUTMS. Returns at once.
  static std::unique_ptr<Connecting> StartConnect(const std::string& host, int port, int timeoutMs);

  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  /// Starts one read of at most N bytes into DST (which must stay valid until the callback runs
  /// or Close() returns). The callback runs on the socket completion thread and may start the
  /// next read. Does nothing on a closed socket.
  void AsyncRead(uint8_t* dst, size_t n, ReadCallback callback);

  /// Hands DATA to the system without waiting: what it cannot take at once is queued behind the
  /// bytes written before and sent from the completion thread as room comes. False with the
  /// reason in ERROR when the connection is closed or its writing side has failed, or when DATA
  /// would take the queue over kMaxQueuedBytes; the socket then reports itself not connected
  /// (part of DATA may have gone out).
  bool Write(std::span<const uint8_t> data, std::string* error = nullptr);
  /// True once the writing side has failed: a write was refused, a queued write failed on the
  /// completion thread, or queued bytes found no room for the write time-out (checked here, so
  /// an owner that stops writing still learns of a stalled peer by polling). The reason in ERROR.
  bool WriteFailed(std::string* error = nullptr);
  /// Bytes queued behind the system's send buffer (tests).
  size_t QueuedBytes() const;
  /// Changes the write time-out of this connection (tests).
  void SetWriteTimeout(int ms);

  /// True from a successful connect until Close() or a failed read or write. A stream closed by
  /// the peer does not change it; a later write shows the loss.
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

  /// True on the socket completion thread (where the frame loop polls the sockets: inside
  /// PollCompletions()).
  static bool OnIoThread();
  /// Runs the completions that are ready, on this thread, where the platform polls the sockets
  /// from its frame loop (kSocketsPolledByFrame); elsewhere the completion thread runs them.
  static void PollCompletions();

  struct Impl;

 private:
  explicit TcpSocket(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine
