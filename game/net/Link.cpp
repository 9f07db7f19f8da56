#include "game/net/Link.h"

#include "engine/io/TcpSocket.h"

using engine::TcpSocket;

Link::Link(Hooks hooks, int32_t rate) : hooks_(std::move(hooks)), cutter_(rate) {}

Link::~Link() { Close(); }

bool Link::Open(const std::string& host, int port, int timeoutMs, std::string* error) {
  Close();
  std::shared_ptr<TcpSocket> s = TcpSocket::Connect(host, port, timeoutMs, error);
  if (!s) return false;
  Adopt(std::move(s));
  return true;
}

void Link::BeginOpen(const std::string& host, int port, int timeoutMs) {
  Close();
  opening_ = std::async(std::launch::async, [host, port, timeoutMs] {
    Opened o;
    o.sock = TcpSocket::Connect(host, port, timeoutMs, &o.error);
    return o;
  });
}

Link::OpenState Link::PollOpen(std::string* error) {
  if (!opening_.valid()) return OpenState::Idle;
  if (opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return OpenState::Pending;
  Opened o = opening_.get();
  if (!o.sock) {
    if (error) *error = o.error;
    return OpenState::Failed;
  }
  Adopt(std::move(o.sock));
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
  if (writeTimeoutMs_ > 0) sock_->SetWriteTimeout(writeTimeoutMs_);
  StartRead();
}

void Link::Close() {
  if (opening_.valid()) {
    Opened o = opening_.get();  // waits at most for the connect's time-out
    if (o.sock) o.sock->Close();
  }
  if (!sock_) return;
  sock_->Close();  // returns only once the reader can no longer run
  sock_.reset();
}

bool Link::Connected() const { return sock_ && sock_->Connected(); }

bool Link::Send(std::span<const uint8_t> data, std::string* error) {
  if (!sock_) {
    if (error) *error = "not connected";
    return false;
  }
  if (sock_->Write(data, error)) return true;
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
  std::lock_guard lk(lock_);
  taken_.messages.Swap(queue_);
  taken_.readerStopped = readerStopped_;
  readerStopped_ = false;
  return taken_;
}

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
