#include "engine/io/TcpSocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace engine {
namespace {

using asio::ip::tcp;

// The socket completion thread: one io_context run by one thread for every socket of the process.
class IoThread {
 public:
  static IoThread& Get() {
    static IoThread t;
    return t;
  }
  asio::io_context& io() { return io_; }
  std::thread::id id() const { return thread_.get_id(); }

  ~IoThread() {
    guard_.reset();
    io_.stop();
    if (thread_.joinable()) thread_.join();
  }

 private:
  IoThread() : guard_(asio::make_work_guard(io_)), thread_([this] { Run(); }) {}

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
  // Serialises the operations that change the socket: read start and close.
  std::mutex op;
  // Serialises writes with close. Kept apart from `op` so that a write blocked by a slow peer
  // never stops the completion thread from starting the next read.
  std::mutex wr;
  std::atomic<bool> open{false};
  std::atomic<bool> failed{false};
  std::atomic<int> writeTimeoutMs{TcpSocket::kWriteTimeoutMs};
};

TcpSocket::TcpSocket(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

TcpSocket::~TcpSocket() { Close(); }

bool TcpSocket::OnIoThread() { return std::this_thread::get_id() == IoThread::Get().id(); }

std::shared_ptr<TcpSocket> TcpSocket::Connect(const std::string& host, int port, int timeoutMs, std::string* error) {
  auto set = [&](const std::string& e) {
    if (error) *error = e;
  };
  if (port <= 0 || port > 65535) {
    set("invalid port " + std::to_string(port));
    return nullptr;
  }
  asio::io_context& io = IoThread::Get().io();
  auto impl = std::make_shared<Impl>(io);

  // The resolve and connect run on the completion thread; this thread waits for them with the
  // time-out and abandons them when it passes.
  struct Wait {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::error_code ec;
  };
  auto wait = std::make_shared<Wait>();
  auto resolver = std::make_shared<tcp::resolver>(io);
  auto finish = [wait](std::error_code ec) {
    std::lock_guard lk(wait->m);
    if (wait->done) return;
    wait->done = true;
    wait->ec = ec;
    wait->cv.notify_all();
  };
  asio::post(io, [impl, resolver, finish, host, port] {
    resolver->async_resolve(host, std::to_string(port), tcp::resolver::numeric_service,
                            [impl, resolver, finish](std::error_code ec, tcp::resolver::results_type results) {
                              if (ec) return finish(ec);
                              // The handler keeps the socket alive until the connect has
                              // completed, also when a time-out abandoned it and closed it.
                              asio::async_connect(impl->sock, results,
                                                  [impl, finish](std::error_code ec2, const tcp::endpoint&) { finish(ec2); });
                            });
  });

  std::unique_lock lk(wait->m);
  bool done = wait->cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return wait->done; });
  if (!done) {
    wait->done = true;  // a late completion is ignored
    lk.unlock();
    asio::post(io, [impl, resolver] {
      resolver->cancel();
      std::error_code ignored;
      impl->sock.close(ignored);
    });
    set("connection timed out");
    return nullptr;
  }
  std::error_code ec = wait->ec;
  lk.unlock();
  if (ec) {
    set(ec.message());
    return nullptr;
  }
  SetConnectionOptions(impl->sock);
  impl->open = true;
  return std::shared_ptr<TcpSocket>(new TcpSocket(impl));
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
  std::lock_guard lk(impl_->wr);
  auto fail = [&](const std::string& why) {
    impl_->failed = true;
    if (error) *error = why;
    return false;
  };
  if (!impl_->open) {
    if (error) *error = "socket is closed";
    return false;
  }
  // The write runs on the caller's thread against a deadline: a peer that stops reading fills the
  // buffers, and the caller (the main thread) must not wait for it without end.
  const int fd = impl_->sock.native_handle();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(impl_->writeTimeoutMs.load());
  size_t done = 0;
  while (done < data.size()) {
    ssize_t k = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (k > 0) {
      done += static_cast<size_t>(k);
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return fail("write timed out");
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(left.count()));
      continue;
    }
    return fail(k < 0 ? std::strerror(errno) : "write made no progress");
  }
  return true;
}

void TcpSocket::SetWriteTimeout(int ms) { impl_->writeTimeoutMs = ms; }

bool TcpSocket::Connected() const { return impl_->open && !impl_->failed; }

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
