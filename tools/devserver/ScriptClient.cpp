/*
 * Drives the devserver from outside over blocking loopback sockets. Client reads flow through
 * Pump, which hands received bytes to the stream cutter, directly or through the WebSocket link,
 * and the whole messages it cuts collect in kept_ until a wait, take or drain removes them. Server
 * forks the devserver binary, learns its ports from one line of output and leaves the rest to a
 * reader thread that fills the log. A Client has no lock, while Server shares only the log text
 * with its thread, under a mutex.
 */
#include "tools/devserver/ScriptClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>

#include "game/net/NET.h"

namespace devserver::script {
namespace {

double Clock() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

Client::~Client() { Close(); }

void Client::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ws_.reset();
}

// Tries again every 20 ms until the deadline, since a server just started may not listen yet. Each
// try takes a new socket. A FROM address that cannot be parsed or bound ends the call at once.
bool Client::Connect(int port, double timeout, const std::string& from) {
  Close();
  eof_ = false;
  cut_.Reset();
  kept_.clear();
  const double until = Clock() + timeout;
  while (Clock() < until) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (!from.empty()) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      if (::inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1 ||
          ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        Close();
        return false;
      }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      int one = 1;
      ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      return true;
    }
    Close();
    ::usleep(20000);
  }
  return false;
}

bool Client::ConnectWebSocket(int port, double timeout, const std::string& from) {
  // Taken before Connect, so both stages share one timeout: if connecting uses 1.5 of 2 seconds,
  // the handshake has 0.5 left.
  const double until = Clock() + timeout;
  if (!Connect(port, timeout, from)) return false;
  WebSocketLink::Handlers h;
  // Must go through SendRaw, not Send: these bytes are already framed, and Send would pass them
  // back into the link. SendRaw also works without ws_, which is still null while the link is
  // being constructed.
  h.write = [this](const uint8_t* data, size_t size) { SendRaw(Bytes(data, data + size)); };
  h.data = [this](const uint8_t* data, size_t size) {
    auto keep = [this](const uint8_t* msg, int32_t len) { kept_.emplace_back(msg, msg + len); };
    // The payload lies in the link's own memory, not in the cutter's read buffer, hence FeedCopy.
    // A message may end in the middle of a WebSocket frame or span several, as the cutter keeps
    // its state between calls.
    if (cut_.FeedCopy(data, size, keep) != StreamCutter::Result::Ok) eof_ = true;
  };
  // A message may hold as much as a whole read of the server's stream.
  ws_ = std::make_unique<WebSocketLink>(WebSocketLink::Role::Client, StreamCutter::kBufferSize, std::move(h));
  while (!ws_->Open() && !ws_->Over() && Clock() < until)
    if (!Pump(std::min(0.05, until - Clock())) && eof_) break;
  return ws_->Open();
}

bool Client::Send(const Bytes& msg) {
  if (ws_) {
    // The link's Send reports nothing, so success is judged by the socket and the link still being
    // open afterwards.
    ws_->Send(msg.data(), msg.size());
    return fd_ >= 0 && ws_->Open();
  }
  return SendRaw(msg);
}

bool Client::SendRaw(const Bytes& msg) {
  size_t at = 0;
  while (fd_ >= 0 && at < msg.size()) {
    // The kernel may accept only part of the message, so the loop goes on from there. MSG_NOSIGNAL
    // turns a write to a closed connection into an error instead of a SIGPIPE that would end the
    // process.
    ssize_t n = ::send(fd_, msg.data() + at, msg.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return fd_ >= 0;
}

bool Client::Pump(double timeout) {
  if (fd_ < 0 || eof_) return false;
  pollfd p{fd_, POLLIN, 0};
  int r = ::poll(&p, 1, static_cast<int>(timeout * 1000));
  // A quiet timeout counts as success; a poll error returns false but leaves eof_ unset, which is
  // why callers look at eof_ too.
  if (r <= 0) return r == 0;
  if (ws_) {
    uint8_t buf[16384];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    ws_->Feed(buf, static_cast<size_t>(n));
    // The data handler runs inside Feed and sets eof_ when the stream cannot be cut.
    return !eof_;
  }
  ssize_t n = ::recv(fd_, cut_.ReadTarget(), static_cast<size_t>(cut_.ReadSize()), 0);
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  auto keep = [this](const uint8_t* msg, int32_t len) { kept_.emplace_back(msg, msg + len); };
  if (cut_.Feed(static_cast<int32_t>(n), keep) != StreamCutter::Result::Ok) {
    eof_ = true;  // a broken stream: nothing more can be cut
    return false;
  }
  return true;
}

std::optional<Bytes> Client::Wait(int id, double timeout) {
  const double until = Clock() + timeout;
  for (;;) {
    // Kept messages are searched before the clock is read, so a timeout of 0 still finds one that
    // came earlier. The id is the second byte.
    for (size_t i = 0; i < kept_.size(); ++i)
      if (kept_[i].size() >= 2 && kept_[i][1] == id) {
        Bytes m = std::move(kept_[i]);
        kept_.erase(kept_.begin() + static_cast<long>(i));
        return m;
      }
    const double left = until - Clock();
    if (left <= 0 || !Pump(std::min(left, 0.05))) {
      if (left <= 0 || eof_) return std::nullopt;
    }
  }
}

std::vector<Bytes> Client::Drain(double seconds) {
  const double until = Clock() + seconds;
  while (Clock() < until && Pump(std::min(0.05, until - Clock()))) {
  }
  std::vector<Bytes> out = std::move(kept_);
  kept_.clear();
  return out;
}

void Client::Poll() {
  // At most 64 reads a call, so a server that sends without pause cannot hold the caller here.
  for (int i = 0; i < 64 && fd_ >= 0 && !eof_; ++i) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return;
    Pump(0);
  }
}

std::optional<Bytes> Client::Take(int id) {
  for (size_t i = 0; i < kept_.size(); ++i)
    if (kept_[i].size() >= 2 && kept_[i][1] == id) {
      Bytes m = std::move(kept_[i]);
      kept_.erase(kept_.begin() + static_cast<long>(i));
      return m;
    }
  return std::nullopt;
}

bool Client::Closed(double timeout) {
  const double until = Clock() + timeout;
  while (!eof_ && Clock() < until) Pump(0.05);
  return eof_;
}

gamemsg::SendAuth GameAuth(int32_t gid, const std::string& key, const std::string& name, const std::string& invKey,
                           const std::string& upKey) {
  gamemsg::SendAuth a;
  a.igid = gid;
  a.key = key;
  a.playername = name;
  a.level = 1;
  a.invkey = invKey;
  a.upgkey = upKey;
  const int loadouts[4][4] = {{0, 4, 5, 17}, {1, 4, 5, 17}, {2, 4, 5, 17}, {3, 4, 5, 17}};
  // Row l fills four entries in sequence: loadout 2, slot 3 lands at index 11 and holds weapon 17.
  for (size_t l = 0; l < 4; ++l)
    for (size_t s = 0; s < 4; ++s) a.setWeapons[l * 4 + s] = loadouts[l][s];
  a.setSkins.fill(255);
  return a;
}

Server::~Server() { Stop(); }

bool Server::Start(const std::string& binary, std::vector<std::string> args, double timeout) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return false;
  // Port 0 lets the system choose free ports, so several servers can run side by side; the real
  // numbers come back in the port line.
  for (const char* o : {"--master-port", "--game-port", "--content-port", "--content-http-port"}) {
    args.push_back(o);
    args.push_back("0");
  }
  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    ::dup2(pipefd[1], 1);
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipefd[1]);
  out_ = pipefd[0];
  std::string line;
  const double until = Clock() + timeout;
  while (Clock() < until) {
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char c;
    // Read one byte at a time so that nothing past the port line is consumed here; what follows is
    // left for the log thread.
    if (::read(out_, &c, 1) != 1) break;
    if (c != '\n') {
      line += c;
      continue;
    }
    // The prefix is 16 characters long. "DEVSERVER_PORTS master=5001 game=5002,5003" gives master
    // 5001 and games 5002 and 5003; earlier lines are dropped and never reach the log.
    if (line.rfind("DEVSERVER_PORTS ", 0) == 0) {
      std::istringstream in(line.substr(16));
      std::string kv;
      while (in >> kv) {
        auto eq = kv.find('=');
        std::string k = kv.substr(0, eq), v = kv.substr(eq + 1);
        if (k == "master") master = std::stoi(v);
        if (k == "content") https = std::stoi(v);
        if (k == "http") http = std::stoi(v);
        if (k == "cafile") cafile = v;
        if (k == "game") {
          std::istringstream g(v);
          std::string p;
          while (std::getline(g, p, ',')) games.push_back(std::stoi(p));
        }
      }
      // The rest of its output is read all along, so that it never blocks on a full pipe.
      drain_ = std::thread([this] {
        char buf[4096];
        for (;;) {
          ssize_t n = ::read(out_, buf, sizeof buf);
          if (n <= 0) break;
          // Locked only for the append, not during the blocking read, so Log can copy the text
          // while the child is silent.
          std::lock_guard<std::mutex> lock(mu_);
          log_.append(buf, static_cast<size_t>(n));
        }
      });
      return master > 0 && !games.empty();
    }
    line.clear();
  }
  return false;
}

std::string Server::Log() {
  std::lock_guard<std::mutex> lock(mu_);
  return log_;
}

bool Server::WaitForLog(const std::string& part, double timeout) {
  const double until = Clock() + timeout;
  for (;;) {
    if (Log().find(part) != std::string::npos) return true;
    if (Clock() >= until) return false;
    ::usleep(20000);
  }
}

void Server::Reap() {
  // The thread ends when the pipe reports its end, so this runs after the child is gone, and out_
  // is closed only once nobody reads it.
  if (drain_.joinable()) drain_.join();
  if (out_ >= 0) ::close(out_);
  out_ = -1;
}

int Server::Stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // Allows 100 waits of 50 ms, about 5 seconds, before SIGKILL. Clearing pid_ makes a second call,
  // such as the destructor's, return -1 without signalling anything.
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      Reap();
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::usleep(50000);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  Reap();
  return -1;
}

}  // namespace devserver::script
