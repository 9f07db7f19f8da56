#include "game/net/Link.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/io/TcpSocket.h"

using engine::TcpSocket;

Link::Link(Hooks hooks, int32_t rate) : hooks_(std::move(hooks)), cutter_(rate) {}

Link::Hooks Link::LoggedHooks(std::string name, std::string readLead, bool stamped,
                              std::atomic<bool>* forcedisconnect) {
  auto stamp = [stamped] { return stamped ? fmt::format("[{:.3f}] ", engine::Time::Now()) : std::string(); };
  Hooks hooks;
  hooks.readError = [stamp, readLead](const std::string& e) { engine::Log("{}{}{}", stamp(), readLead, e); };
  hooks.badLength = [stamp, name](int32_t n) {
    engine::Log("{}{} - malformed message length {}, the stream cannot be read on; reading stopped", stamp(), name, n);
  };
  hooks.forcedisconnect = forcedisconnect;
  hooks.writeError = [name](const std::string& e) { engine::Log("{} - cl_send {}", name, e); };
  return hooks;
}

Link::~Link() { Close(); }

void Link::BeginOpen(const std::string& host, int port, int timeoutMs) {
  Close();
  opening_ = TcpSocket::StartConnect(host, port, timeoutMs);
}

Link::OpenState Link::PollOpen(std::string* error) {
  if (!opening_) return OpenState::Idle;
  switch (opening_->Poll()) {
    case TcpSocket::Connecting::State::Pending:
      return OpenState::Pending;
    case TcpSocket::Connecting::State::Failed:
      if (error) *error = opening_->Error();
      opening_.reset();
      held_.clear();
      return OpenState::Failed;
    case TcpSocket::Connecting::State::Connected:
      break;
  }
  std::shared_ptr<TcpSocket> s = opening_->Take();
  opening_.reset();
  Adopt(std::move(s));
  // What was sent while connecting goes first; a failure shows at the next Take().
  if (!held_.empty()) sock_->Write(held_);
  held_.clear();
  return OpenState::Connected;
}

void Link::Adopt(std::shared_ptr<TcpSocket> s) {
  // No reader runs yet, so the reader's state can be reset without the lock; the stop flag is
  // shared with the main thread's Take and is reset under it.
  cutter_.Reset();
  {
    std::lock_guard lk(lock_);
    readerStopped_ = false;
  }
  sock_ = std::move(s);
  writeLost_ = false;
  if (writeTimeoutMs_ > 0) sock_->SetWriteTimeout(writeTimeoutMs_);
  StartRead();
}

void Link::Close() {
  opening_.reset();  // abandoned without waiting
  held_.clear();
  if (!sock_) return;
  sock_->Close();  // returns only once the reader can no longer run
  sock_.reset();
}

bool Link::Connected() const { return sock_ && sock_->Connected(); }

bool Link::Send(std::span<const uint8_t> data, std::string* error) {
  if (opening_) {
    if (held_.size() + data.size() <= TcpSocket::kMaxQueuedBytes) {
      held_.insert(held_.end(), data.begin(), data.end());
      return true;
    }
    // As a full queue ends a connection, so it ends one still being opened.
    if (error) *error = "send queue full";
    Close();
    std::lock_guard lk(lock_);
    readerStopped_ = true;
    return false;
  }
  if (!sock_) {
    if (error) *error = "not connected";
    return false;
  }
  if (sock_->Write(data, error)) return true;
  writeLost_ = true;  // the caller has the reason
  std::lock_guard lk(lock_);
  readerStopped_ = true;
  return false;
}

void Link::SetWriteTimeout(int ms) {
  writeTimeoutMs_ = ms;
  if (sock_) sock_->SetWriteTimeout(ms);
}

void Link::AddMsg(const uint8_t* buf, int32_t len) {
  std::lock_guard lk(lock_);
  queue_.Append(buf, len);
}

const Link::Batch& Link::Take() {
  taken_.messages.Clear();
  std::string error;
  if (sock_ && !writeLost_ && sock_->WriteFailed(&error)) {
    writeLost_ = true;
    if (hooks_.writeError) hooks_.writeError(error);
    std::lock_guard lk(lock_);
    readerStopped_ = true;
  }
  std::lock_guard lk(lock_);
  taken_.messages.Swap(queue_);
  taken_.readerStopped = readerStopped_;
  readerStopped_ = false;
  return taken_;
}

size_t Link::QueuedBytes() const { return sock_ ? sock_->QueuedBytes() : 0; }

size_t Link::Pending() {
  std::lock_guard lk(lock_);
  return queue_.size();
}

StreamCutter::Result Link::Deliver(int32_t n) {
  std::lock_guard lk(lock_);
  queue_.BeginRun();
  const uint8_t* start = cutter_.Data();
  return cutter_.Feed(
      n, [&](const uint8_t* msg, int32_t len) { queue_.Mark(static_cast<int32_t>(msg - start), len); },
      [&](const uint8_t* run, int32_t bytes) { queue_.EndRun(run, bytes); });
}

void Link::StartRead() {
  // The socket outlives this read: Close() waits for a running callback and silences pending ones.
  sock_->AsyncRead(cutter_.ReadTarget(), static_cast<size_t>(cutter_.ReadSize()),
                   [this](const TcpSocket::ReadEvent& ev) {
                     OnRead(ev.bytes, ev.kind == TcpSocket::ReadEvent::Kind::Closed,
                            ev.kind == TcpSocket::ReadEvent::Kind::Error ? ev.error : std::string());
                   });
}

// The reader, on the socket completion thread.
void Link::OnRead(size_t bytes, bool closed, const std::string& error) {
  auto stop = [&](bool raise) {
    if (raise && hooks_.forcedisconnect) hooks_.forcedisconnect->store(true);
    std::lock_guard lk(lock_);
    readerStopped_ = true;
  };
  if (!error.empty()) {
    if (hooks_.readError) hooks_.readError(error);
    stop(false);
    return;
  }
  if (closed || bytes == 0) {
    stop(true);
    return;
  }
  StreamCutter::Result r = Deliver(static_cast<int32_t>(bytes));
  if (r == StreamCutter::Result::BadLength) {
    if (hooks_.badLength) hooks_.badLength(cutter_.BadLengthValue());
    stop(true);
    return;
  }
  // sock_ is only replaced by the main thread after Close(), which waits for this callback.
  StartRead();
}
