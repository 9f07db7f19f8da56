// A small HTTP/1.1 server on 127.0.0.1 for tests: serves bytes by path, can answer 404, cut a
// body short or close without answering, and counts the requests it saw. Header-only, one
// thread, stops in its destructor.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// Answers each connection with one response built from a map of paths, on a thread that the
// constructor starts and the destructor joins. Run accepts a client, Handle reads its request,
// records the path and replies, and Run then closes the socket, so clients are served strictly one
// after another. The test's thread fills the map while the server thread reads it; both that map
// and the request log are guarded by one mutex. A path that was never set is answered with 404.
class HttpPeer {
 public:
  // Truncate announces the full length but sends half the body; Hangup reads the request, then
  // closes without a byte of reply.
  enum class Mode { Serve, NotFound, Truncate, Hangup };

  HttpPeer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
    a.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because Run polls the listening socket at once.
    thread_ = std::thread([this] { Run(); });
  }
  ~HttpPeer() {
    // The order matters: the flag ends Run, join waits for it, and only then may the socket it
    // polls be closed.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void Set(const std::string& path, std::vector<uint8_t> body, Mode mode = Mode::Serve) {
    std::lock_guard l(m_);
    // Replaces an earlier entry for the same path, so a test can change the answer between
    // requests.
    files_[path] = {std::move(body), mode};
  }
  /// Serves every file of DIR under PREFIX + "/" + file name.
  void ServeDir(const std::string& prefix, const std::filesystem::path& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(e.path(), std::ios::binary);
      Set(prefix + "/" + e.path().filename().string(),
          std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
  }
  /// Every request path, in arrival order.
  std::vector<std::string> requests() const {
    std::lock_guard l(m_);
    return requests_;
  }

 private:
  struct File {
    std::vector<uint8_t> body;
    Mode mode;
  };

  void Run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The short time-out makes the loop look at stop_ again even when no client comes.
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      Handle(c);
      ::close(c);
    }
  }

  void Handle(int c) {
    std::string req;
    char buf[4096];
    // The headers may arrive in pieces, so bytes are gathered up to the blank line; two seconds of
    // silence drop the client.
    while (req.find("\r\n\r\n") == std::string::npos) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) return;
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      req.append(buf, static_cast<size_t>(n));
    }
    // For "GET /a.bin HTTP/1.1" the spaces are at 3 and 10, which gives the six characters
    // "/a.bin".
    size_t sp1 = req.find(' '), sp2 = req.find(' ', sp1 + 1);
    std::string path = req.substr(sp1 + 1, sp2 - sp1 - 1);
    File f{{}, Mode::NotFound};
    {
      std::lock_guard l(m_);
      requests_.push_back(path);
      // Copied under the lock, so the slow sending below doesn't hold up Set or requests.
      if (auto it = files_.find(path); it != files_.end()) f = it->second;
    }
    if (f.mode == Mode::Hangup) return;
    if (f.mode == Mode::NotFound) {
      Send(c, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    Send(c, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(f.body.size()) +
                "\r\nConnection: close\r\n\r\n");
    // A truncated body of 1001 bytes sends 500 under a Content-Length of 1001.
    size_t n = f.mode == Mode::Truncate ? f.body.size() / 2 : f.body.size();
    Send(c, std::string(f.body.begin(), f.body.begin() + static_cast<long>(n)));
  }

  static void Send(int c, const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
      // MSG_NOSIGNAL turns a client that has gone away into an error return instead of a SIGPIPE
      // that would end the test program.
      ssize_t n = ::send(c, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += static_cast<size_t>(n);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex m_;
  std::map<std::string, File> files_;
  std::vector<std::string> requests_;
};

/// A port on 127.0.0.1 that nothing listens on (bound, then closed).
inline int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

}  // namespace testing_support
