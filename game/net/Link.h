// The connection of one link (game server or master server): TCP socket, the background reader
// that cuts the stream into messages, and the message queue between the reader and the main thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/io/TcpSocket.h"
#include "game/net/MessageQueue.h"
#include "game/net/NET.h"
#include "game/net/StreamCutter.h"


/// Shared by Client and MasterClient. Two threads meet here: the socket completion thread runs
/// the reader (OnRead), which cuts each read and appends its whole messages to the queue under
/// one taking of the lock; the main thread starts and polls the connect, sends, and takes the
/// queued messages once per frame (Take). Nothing here makes the main thread wait on the network.
class Link {
 public:
  /// What the reader reports; called on the socket completion thread.
  struct Hooks {
    /// A read failed (the message of the failure); reading stops.
    std::function<void(const std::string& error)> readError;
    /// A frame's length field was below 4; reading stops.
    std::function<void(int32_t length)> badLength;
    /// Raised when the peer closed the stream or the stream became unreadable.
    std::atomic<bool>* forcedisconnect = nullptr;
    /// Queued bytes could not go out after Send() had accepted them (the peer stopped reading
    /// for the write time-out, or the send failed later); called once, from Take() on the main
    /// thread, which then reports the connection ended.
    std::function<void(const std::string& error)> writeError;
  };

  /// What the main thread takes from the reader in one go: the messages queued since the last
  /// take, in arrival order, and whether the connection ended after them (peer close, read
  /// failure, malformed frame, failed or timed-out write). Taken together under the lock, so an
  /// end is never seen before the messages that arrived ahead of it.
  struct Batch {
    MessageQueue messages;
    bool readerStopped = false;
  };

  Link(Hooks hooks, int32_t rate);

  /// The hooks of a link whose failures are logged as NAME's lines: a failed read as READLEAD
  /// and the error, a malformed length and a failed write as "NAME - ..."; STAMPED puts the time
  /// before the reader's lines. FORCEDISCONNECT is raised when the stream ends.
  static Hooks LoggedHooks(std::string name, std::string readLead, bool stamped, std::atomic<bool>* forcedisconnect);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  /// Starts connecting to HOST:PORT in the background (failing after TIMEOUTMS); PollOpen()
  /// finishes it. An open connection, or a connect still pending, is closed first.
  void BeginOpen(const std::string& host, int port, int timeoutMs);
  enum class OpenState { Idle, Pending, Connected, Failed };
  /// The state of the background connect, without waiting: Connected once (the reassembly buffer
  /// is then empty and the reader has started) or Failed once with the reason in ERROR, then Idle.
  OpenState PollOpen(std::string* error);
  /// A connect has been started and not yet polled to its end.
  bool Opening() const { return opening_ != nullptr; }
  /// Closes the connection and drops it; a connect still pending is abandoned. When this returns
  /// the reader has stopped for good.
  void Close();
  /// A connection object exists (connected or not).
  bool HasConnection() const { return sock_ != nullptr; }
  /// The connection exists and reports itself connected.
  bool Connected() const;
  /// The connection exists and reports itself connected, or a connect is in progress: a Send()
  /// now goes out (once connected, in order).
  bool Writable() const { return Opening() || Connected(); }
  /// Hands DATA to the connection without waiting: what the system cannot take at once queues,
  /// up to TcpSocket::kMaxQueuedBytes, and so does what is sent while the connect is pending
  /// (written first once connected; dropped if the connect fails). False with the reason in
  /// ERROR. A refused write leaves the stream unusable (a message may have gone out in part), so
  /// the connection counts as ended from then on: the next Take() reports it.
  bool Send(std::span<const uint8_t> data, std::string* error);

  /// What a send's trace line adds: " (not sent)" when it was refused, " (held until
  /// connected)" while the connect is pending, else nothing.
  const char* SendNote(bool sent) const { return !sent ? " (not sent)" : Opening() ? " (held until connected)" : ""; }

  /// The write time-out of this and later connections (tests; TcpSocket::kWriteTimeoutMs else).
  void SetWriteTimeout(int ms);

  /// Appends a copy of the first LEN bytes of BUF to the queue.
  void AddMsg(const uint8_t* buf, int32_t len);
  /// Takes every queued message and the end flag (main thread, once per frame); a write that
  /// failed after Send() had accepted it ends the connection here. The batch stays valid until
  /// the next Take(), which drops its messages and hands its room back to the reader.
  const Batch& Take();
  /// Messages waiting in the queue (tests).
  size_t Pending();
  /// Bytes sent but still queued behind the system's send buffer (tests).
  size_t QueuedBytes() const;

  /// The reader's step for N bytes just read into ReadTarget(): cuts them and queues every whole
  /// message, taking the lock once. Called by the reader; public for tests and benchmarks.
  StreamCutter::Result Deliver(int32_t n);
  uint8_t* ReadTarget() { return cutter_.ReadTarget(); }

 private:
  void Adopt(std::shared_ptr<engine::TcpSocket> s);
  void StartRead();
  void OnRead(size_t bytes, bool closed, const std::string& error);

  Hooks hooks_;
  std::shared_ptr<engine::TcpSocket> sock_;
  std::unique_ptr<engine::TcpSocket::Connecting> opening_;
  std::vector<uint8_t> held_;  // sent while the connect is pending
  bool writeLost_ = false;  // the end by a failed write has been reported
  StreamCutter cutter_;  // the reader's alone
  std::mutex lock_;      // guards queue_ and readerStopped_
  MessageQueue queue_;
  bool readerStopped_ = false;
  Batch taken_;  // the main thread's
  int writeTimeoutMs_ = 0;  // 0: the socket's own
};
