#include "engine/io/TcpSocket.h"

#include "engine/core/Platform.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

using asio::ip::tcp;

// The socket completion thread: one io_context run by one thread for every socket of the process.
// Where the platform polls the sockets from its frame loop instead, no thread is started and the
// completions run inside Poll().
class IoThread {
 public:
  static IoThread& Get() {
    static IoThread t;
    return t;
  }
  asio::io_context& io() { return io_; }
  bool OnIt() const { return kSocketsPolledByFrame ? polling_ : std::this_thread::get_id() == thread_.get_id(); }

  void Poll() {
    polling_ = true;
    try {
      io_.poll();
    } catch (const std::exception&) {
    }
    polling_ = false;
  }

  ~IoThread() {
    guard_.reset();
    io_.stop();
    if (thread_.joinable()) thread_.join();
  }

 private:
  IoThread() : guard_(asio::make_work_guard(io_)) {
    if (!kSocketsPolledByFrame) thread_ = std::thread([this] { Run(); });
  }

  void Run() {
    pthread_setname_np(pthread_self(), "socket-io");
    // A handler that throws must not end the thread that every socket shares.
    while (!io_.stopped()) {
      try {
        io_.run();
      } catch (const std::exception&) {
      }
    }
  }

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::thread thread_;
  bool polling_ = false;
};

// Options of a new connection. Keep-alive probes after 10 s of silence, 5 s apart, 4 of them:
// a peer that vanished without closing (cable pulled, machine gone) is noticed within 30 s, while a
// peer that is merely silent answers the probes and keeps the connection. Data left unacknowledged
// for as long ends the connection too (keep-alive does not probe while data is in flight).
void SetConnectionOptions(tcp::socket& sock) {
  std::error_code ignored;
  sock.set_option(tcp::no_delay(true), ignored);
  sock.set_option(asio::socket_base::keep_alive(true), ignored);
  int fd = sock.native_handle();
  int idle = TcpSocket::kKeepAliveIdleS, interval = TcpSocket::kKeepAliveIntervalS, count = TcpSocket::kKeepAliveProbes;
  unsigned userTimeout = static_cast<unsigned>(TcpSocket::DeadPeerSeconds() * 1000);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
  ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
}

}  // namespace

struct TcpSocket::Impl {
  explicit Impl(asio::io_context& io) : sock(io) {}
  tcp::socket sock;
  // Held while the read callback runs, so that Close() can wait for it to finish.
  std::mutex cb;
  // Serialises the operations that change the socket: read and write-wait starts, and close.
  std::mutex op;
  // Serialises writes, the queue's flush and close. Kept apart from `op` so that a flush never
  // stops the completion thread from starting the next read.
  std::mutex wr;
  std::atomic<bool> open{false};
  std::atomic<bool> failed{false};       // a read failed
  std::atomic<bool> writeFailed{false};  // the writing side failed; `writeError` says why
  std::atomic<int> writeTimeoutMs{TcpSocket::kWriteTimeoutMs};
  // Guarded by `wr`: the bytes the system has not taken yet (from `outHead` on), whether a wait
  // for room is armed, when the queue last made progress, and why writing failed.
  std::vector<uint8_t> out;
  size_t outHead = 0;
  bool waiting = false;
  std::chrono::steady_clock::time_point progress;
  std::string writeError;

  size_t Queued() const { return out.size() - outHead; }
  bool FailWrite(const std::string& why) {
    if (!writeFailed) writeError = why;
    writeFailed = true;
    return false;
  }
  // Sends queued bytes while the system takes them; false on a hard failure. Caller holds `wr`.
  bool Flush();
  // Arms one wait for room on the completion thread, which flushes when it comes. Caller holds `wr`.
  void ArmWait(const std::shared_ptr<Impl>& self);
};

namespace {

// One non-blocking send: the bytes taken (0 when the system has no room), or -1 with errno set.
ssize_t SendSome(int fd, const uint8_t* p, size_t n) {
  while (true) {
    ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (k >= 0) return k;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

}  // namespace

bool TcpSocket::Impl::Flush() {
  const int fd = sock.native_handle();
  while (Queued() > 0) {
    ssize_t k = SendSome(fd, out.data() + outHead, Queued());
    if (k < 0) return FailWrite(std::strerror(errno));
    if (k == 0) break;
    outHead += static_cast<size_t>(k);
    progress = std::chrono::steady_clock::now();
  }
  if (Queued() == 0) {
    out.clear();
    outHead = 0;
  } else if (outHead > out.size() / 2) {
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(outHead));
    outHead = 0;
  }
  return true;
}

void TcpSocket::Impl::ArmWait(const std::shared_ptr<Impl>& self) {
  if (waiting) return;
  waiting = true;
  asio::post(sock.get_executor(), [self] {
    std::lock_guard lk(self->op);
    if (!self->open) return;
    self->sock.async_wait(tcp::socket::wait_write, [self](std::error_code ec) {
      std::lock_guard w(self->wr);
      self->waiting = false;
      if (!self->open || self->writeFailed) return;
      if (ec) {
        self->FailWrite(ec.message());
        return;
      }
      if (self->Flush() && self->Queued() > 0) self->ArmWait(self);
    });
  });
}

TcpSocket::TcpSocket(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

TcpSocket::~TcpSocket() { Close(); }

bool TcpSocket::OnIoThread() { return IoThread::Get().OnIt(); }

void TcpSocket::PollCompletions() { IoThread::Get().Poll(); }

// One connect attempt, shared by its owner's Connecting and the handlers on the completion
// thread. `m` guards the state; the resolver, the timer and the socket are only touched there.
struct TcpSocket::Connecting::Attempt {
  explicit Attempt(asio::io_context& io) : impl(std::make_shared<Impl>(io)), resolver(io), timer(io) {}
  std::shared_ptr<Impl> impl;
  tcp::resolver resolver;
  asio::steady_timer timer;
  mutable std::mutex m;
  State state = State::Pending;
  std::string error;
  bool taken = false;

  // The first outcome wins; a later one (a completion after the time-out) is ignored. True
  // when this call decided it.
  bool Finish(std::error_code ec, const std::string& why = {}) {
    std::lock_guard lk(m);
    if (state != State::Pending) return false;
    if (ec || !why.empty()) {
      state = State::Failed;
      error = why.empty() ? ec.message() : why;
      return true;
    }
    SetConnectionOptions(impl->sock);
    impl->open = true;
    state = State::Connected;
    return true;
  }
  // Stops whatever is still running and closes a connection nobody took (completion thread).
  void Stop() {
    std::error_code ignored;
    timer.cancel();
    resolver.cancel();
    bool close;
    {
      std::lock_guard lk(m);
      close = !taken;
    }
    if (close) {
      impl->open = false;
      impl->sock.close(ignored);
    }
  }
};

TcpSocket::Connecting::Connecting(std::shared_ptr<Attempt> attempt) : attempt_(std::move(attempt)) {}

TcpSocket::Connecting::~Connecting() {
  std::shared_ptr<Attempt> a = attempt_;
  a->Finish({}, "connect abandoned");
  asio::post(a->timer.get_executor(), [a] { a->Stop(); });
}

TcpSocket::Connecting::State TcpSocket::Connecting::Poll() const {
  std::lock_guard lk(attempt_->m);
  return attempt_->state;
}

std::shared_ptr<TcpSocket> TcpSocket::Connecting::Take() {
  std::lock_guard lk(attempt_->m);
  if (attempt_->state != State::Connected || attempt_->taken) return nullptr;
  attempt_->taken = true;
  return std::shared_ptr<TcpSocket>(new TcpSocket(attempt_->impl));
}

std::string TcpSocket::Connecting::Error() const {
  std::lock_guard lk(attempt_->m);
  return attempt_->error;
}

std::unique_ptr<TcpSocket::Connecting> TcpSocket::StartConnect(const std::string& host, int port, int timeoutMs) {
  asio::io_context& io = IoThread::Get().io();
  auto a = std::make_shared<Connecting::Attempt>(io);
  if (port <= 0 || port > 65535) {
    a->Finish({}, "invalid port " + std::to_string(port));
    return std::make_unique<Connecting>(a);
  }
  asio::post(io, [a, host, port, timeoutMs] {
    // The handlers hold the attempt, so the socket outlives a connect that the time-out or the
    // owner abandoned until its completion has run.
    a->timer.expires_after(std::chrono::milliseconds(timeoutMs));
    a->timer.async_wait([a](std::error_code ec) {
      // Cancelled, or the connect finished first: nothing to stop.
      if (!ec && a->Finish({}, "connection timed out")) a->Stop();
    });
    a->resolver.async_resolve(host, std::to_string(port), tcp::resolver::numeric_service,
                              [a](std::error_code ec, tcp::resolver::results_type results) {
                                if (ec) {
                                  a->Finish(ec);
                                  a->timer.cancel();
                                  return;
                                }
                                asio::async_connect(a->impl->sock, results, [a](std::error_code ec2, const tcp::endpoint&) {
                                  a->Finish(ec2);
                                  a->timer.cancel();
                                });
                              });
  });
  return std::make_unique<Connecting>(a);
}

void TcpSocket::AsyncRead(uint8_t* dst, size_t n, ReadCallback callback) {
  std::shared_ptr<Impl> impl = impl_;
  std::lock_guard lk(impl->op);
  if (!impl->open) return;
  impl->sock.async_read_some(asio::buffer(dst, n), [impl, cb = std::move(callback)](std::error_code ec, size_t got) {
    std::lock_guard cbl(impl->cb);
    if (!impl->open) return;  // closed locally: never call back after Close()
    ReadEvent ev;
    if (!ec) {
      ev.kind = ReadEvent::Kind::Data;
      ev.bytes = got;
    } else if (ec == asio::error::eof) {
      ev.kind = ReadEvent::Kind::Closed;
    } else {
      ev.kind = ReadEvent::Kind::Error;
      ev.error = ec.message();
      impl->failed = true;
    }
    cb(ev);
  });
}

bool TcpSocket::Write(std::span<const uint8_t> data, std::string* error) {
  Impl& impl = *impl_;
  std::lock_guard lk(impl.wr);
  auto fail = [&](const std::string& why) {
    impl.FailWrite(why);
    if (error) *error = impl.writeError;
    return false;
  };
  if (!impl.open) {
    if (error) *error = "socket is closed";
    return false;
  }
  if (impl.writeFailed) return fail(impl.writeError);
  // Bytes go straight to the system only while nothing waits in the queue, so the stream keeps
  // the order of the writes.
  size_t done = 0;
  if (impl.Queued() == 0) {
    while (done < data.size()) {
      ssize_t k = SendSome(impl.sock.native_handle(), data.data() + done, data.size() - done);
      if (k < 0) return fail(std::strerror(errno));
      if (k == 0) break;
      done += static_cast<size_t>(k);
    }
    if (done == data.size()) return true;
    impl.progress = std::chrono::steady_clock::now();
  } else if (std::chrono::steady_clock::now() - impl.progress > std::chrono::milliseconds(impl.writeTimeoutMs.load())) {
    return fail("write timed out");
  }
  if (impl.Queued() + (data.size() - done) > kMaxQueuedBytes) return fail("send queue full");
  impl.out.insert(impl.out.end(), data.begin() + static_cast<std::ptrdiff_t>(done), data.end());
  impl.ArmWait(impl_);
  return true;
}

bool TcpSocket::WriteFailed(std::string* error) {
  Impl& impl = *impl_;
  std::lock_guard lk(impl.wr);
  if (!impl.writeFailed && impl.open && impl.Queued() > 0 &&
      std::chrono::steady_clock::now() - impl.progress > std::chrono::milliseconds(impl.writeTimeoutMs.load()))
    impl.FailWrite("write timed out");
  if (impl.writeFailed && error) *error = impl.writeError;
  return impl.writeFailed;
}

size_t TcpSocket::QueuedBytes() const {
  std::lock_guard lk(impl_->wr);
  return impl_->Queued();
}

void TcpSocket::SetWriteTimeout(int ms) { impl_->writeTimeoutMs = ms; }

bool TcpSocket::Connected() const { return impl_->open && !impl_->failed && !impl_->writeFailed; }

void TcpSocket::Close() {
  Impl& impl = *impl_;
  // Wait for a read callback in progress, unless this is the completion thread itself (where no
  // other callback can be running, and the one calling us already holds the lock).
  std::unique_lock<std::mutex> cbl;
  if (!OnIoThread()) cbl = std::unique_lock(impl.cb);
  impl.open = false;
  std::scoped_lock lk(impl.op, impl.wr);
  std::error_code ignored;
  impl.sock.shutdown(tcp::socket::shutdown_both, ignored);
  impl.sock.close(ignored);
}

int TcpSocket::LocalPort() const {
  std::lock_guard lk(impl_->op);
  std::error_code ec;
  auto ep = impl_->sock.local_endpoint(ec);
  return ec ? 0 : ep.port();
}

TcpSocket::KeepAlive TcpSocket::KeepAliveSettings() const {
  std::lock_guard lk(impl_->op);
  KeepAlive k;
  int fd = impl_->sock.native_handle();
  auto get = [fd](int level, int name) {
    int v = -1;
    socklen_t n = sizeof v;
    return ::getsockopt(fd, level, name, &v, &n) == 0 ? v : -1;
  };
  k.enabled = get(SOL_SOCKET, SO_KEEPALIVE) == 1;
  k.idleS = get(IPPROTO_TCP, TCP_KEEPIDLE);
  k.intervalS = get(IPPROTO_TCP, TCP_KEEPINTVL);
  k.probes = get(IPPROTO_TCP, TCP_KEEPCNT);
  k.userTimeoutMs = get(IPPROTO_TCP, TCP_USER_TIMEOUT);
  return k;
}

bool TcpSocket::NoDelay() const {
  std::lock_guard lk(impl_->op);
  tcp::no_delay opt;
  std::error_code ec;
  impl_->sock.get_option(opt, ec);
  return !ec && opt.value();
}

}  // namespace engine
