/*
 * Forwards TCP connections on the loopback interface while delaying their bytes as a LinkSchedule
 * dictates. The constructor opens the listening socket and starts one thread, which does all
 * forwarding in Run. Each accepted client gets a Pipe with a second socket to the target and two
 * independent Directions. Bytes read from one side are stamped with an arrival time, queued, and
 * sent to the other side once that time has come. The destructor stops and joins the thread before
 * it frees the pipes, so they need no lock.
 */
#include "tools/netproxy/Proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <deque>
#include <fmt/format.h>

namespace netproxy {
namespace {

constexpr size_t kMaxHeld = 1 << 20;  // bytes held in one direction before its reading pauses

// Deliveries are timed on this clock, because setting the system time must not move them; Wall
// serves only the times printed in notes.
double Steady() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
double Wall() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Without TCP_NODELAY the kernel could hold back small writes and add its own delay to the
// scheduled one.
void NoDelay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

// One direction: what was read from `from` waits for its time, then goes to `to`.
struct Direction {
  struct Chunk {
    double at;
    std::vector<uint8_t> bytes;
    size_t sent = 0;
  };
  LinkSchedule schedule;
  const char* name;
  std::deque<Chunk> held;
  // Counts whole chunks: a partly sent chunk weighs its full size until its last byte is out.
  size_t heldBytes = 0;
  // `eof` means the source has ended; `shut` means that end was passed on, which waits until
  // `held` is empty.
  bool eof = false, shut = false;
  double stallNoted = 0;
  Direction(const LinkShape& s, uint32_t seed, const char* n) : schedule(s, seed), name(n) {}
};

// Owns both sockets. The seeds differ per direction: connection 0 adds 1 and 2, connection 1 adds
// 3 and 4.
struct Proxy::Pipe {
  int client = -1, server = -1;
  Direction up, down;
  bool dead = false;
  Pipe(int c, int s, const ProxyConfig& cfg, uint32_t n)
      : client(c), server(s), up(cfg.up, cfg.seed * 2654435761u + n * 2 + 1, "up"),
        down(cfg.down, cfg.seed * 2654435761u + n * 2 + 2, "down") {}
  ~Pipe() {
    ::close(client);
    ::close(server);
  }
};

Proxy::Proxy(ProxyConfig cfg, Note note) : cfg_(cfg), note_(std::move(note)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = Loopback(cfg_.listenPort);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 64) != 0 ||
      ::pipe(wake_) != 0) {
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return;
  }
  // With listen port 0 the system picks a free port, so the real number is read back.
  socklen_t len = sizeof a;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { Run(); });
}

Proxy::~Proxy() {
  stop_ = true;
  // The byte ends a poll in progress, so Run sees `stop_` without waiting out its timeout.
  if (wake_[1] >= 0) {
    const char b = 0;
    (void)!::write(wake_[1], &b, 1);
  }
  if (thread_.joinable()) thread_.join();
  for (Pipe* p : pipes_) delete p;
  for (int fd : {listenFd_, wake_[0], wake_[1]})
    if (fd >= 0) ::close(fd);
}

void Proxy::Accept() {
  const int c = ::accept(listenFd_, nullptr, nullptr);
  if (c < 0) return;
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in t = Loopback(cfg_.targetPort);
  if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&t), sizeof t) != 0) {
    ::close(c);
    if (s >= 0) ::close(s);
    if (note_) note_(fmt::format("NETPROXY connect to {} failed", cfg_.targetPort));
    return;
  }
  NoDelay(c);
  NoDelay(s);
  // The pipe gets the count before the increment, the note the one after: the first connection is
  // seeded with 0 and reported as 1.
  pipes_.push_back(new Pipe(c, s, cfg_, connections_++));
  if (note_) note_(fmt::format("NETPROXY connection {} to {}", connections_, cfg_.targetPort));
}

void Proxy::Run() {
  std::vector<pollfd> fds;
  uint8_t buf[65536];
  while (!stop_) {
    const double now = Steady();
    fds.clear();
    fds.push_back({listenFd_, POLLIN, 0});
    fds.push_back({wake_[0], POLLIN, 0});
    double next = now + 0.02;
    for (Pipe* p : pipes_) {
      for (Direction* d : {&p->up, &p->down}) {
        const int from = d == &p->up ? p->client : p->server, to = d == &p->up ? p->server : p->client;
        // The limit is tested before reading, so one read can exceed it by up to 64 KiB.
        fds.push_back({from, static_cast<short>(!d->eof && d->heldBytes < kMaxHeld ? POLLIN : 0), 0});
        const bool due = !d->held.empty() && d->held.front().at <= now;
        fds.push_back({to, static_cast<short>(due ? POLLOUT : 0), 0});
        if (!d->held.empty()) next = std::min(next, d->held.front().at);
      }
    }
    // Rounded up, so 0.4 ms left waits 1 ms instead of spinning; clamped at 0, since a negative
    // timeout would make poll wait forever.
    const int wait = std::max(0, static_cast<int>(std::ceil((next - now) * 1000.0)));
    if (::poll(fds.data(), fds.size(), wait) < 0) continue;
    if (fds[0].revents & POLLIN) Accept();
    size_t i = 2;
    const double at = Steady();
    // Each pipe has four entries after the first two. A pipe just added by Accept has none yet:
    // with 3 polled pipes there are 14 entries, and the fourth would need 18, so it waits for the
    // next round.
    for (size_t k = 0; k < pipes_.size() && i + 4 <= fds.size(); ++k) {
      Pipe* p = pipes_[k];
      for (Direction* d : {&p->up, &p->down}) {
        const int to = d == &p->up ? p->server : p->client;
        const pollfd& r = fds[i++];
        fds[i++].revents = 0;
        if (r.revents & (POLLIN | POLLHUP | POLLERR)) {
          const ssize_t n = ::recv(r.fd, buf, sizeof buf, MSG_DONTWAIT);
          if (n > 0) {
            const double stallBefore = d->schedule.StallEnd();
            const double when = d->schedule.Deliver(at, static_cast<size_t>(n));
            d->held.push_back({when, std::vector<uint8_t>(buf, buf + n)});
            d->heldBytes += static_cast<size_t>(n);
            if (note_ && d->schedule.StallEnd() > stallBefore) {
              // Converts steady times to wall-clock times.
              const double shift = Wall() - Steady();
              note_(fmt::format("NETPROXY stall {} {:.3f} {:.3f}", d->name, d->schedule.StallStart() + shift,
                                d->schedule.StallEnd() + shift));
            }
          } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            d->eof = true;
          }
        }
        // What is due goes out, as much as the other side takes.
        while (!d->held.empty() && d->held.front().at <= Steady()) {
          auto& c = d->held.front();
          const ssize_t n = ::send(to, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
          if (n <= 0) {
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) p->dead = true;
            break;
          }
          c.sent += static_cast<size_t>(n);
          // The rest stays at the front and continues from `sent` later, which keeps the stream's
          // order.
          if (c.sent < c.bytes.size()) break;
          d->heldBytes -= c.bytes.size();
          d->held.pop_front();
        }
        if (d->eof && d->held.empty() && !d->shut) {
          ::shutdown(to, SHUT_WR);
          d->shut = true;
        }
      }
      if (p->up.shut && p->down.shut) p->dead = true;
    }
    // Dead pipes go only now, because erasing earlier would break the match between `pipes_` and
    // `fds`.
    for (size_t k = 0; k < pipes_.size();) {
      if (pipes_[k]->dead) {
        delete pipes_[k];
        pipes_.erase(pipes_.begin() + static_cast<long>(k));
      } else {
        ++k;
      }
    }
  }
}

}  // namespace netproxy
