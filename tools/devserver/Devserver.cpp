#include "tools/devserver/Devserver.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/Log.h"
#include "game/net/StreamCutter.h"
#include "tools/devserver/Accounts.h"
#include "tools/devserver/Certificate.h"
#include "tools/devserver/ContentHost.h"
#include "tools/devserver/GameServer.h"
#include "tools/devserver/Master.h"
#include "tools/devserver/WebSocket.h"

namespace devserver {
namespace {

using asio::ip::tcp;

constexpr size_t kMaxQueued = 4 * 1024 * 1024;   // a client this far behind is closed
// The largest WebSocket message a client may send: twice the longest frame of either protocol,
// with room for a few of them written at once. A longer one closes the connection.
constexpr size_t kMaxWebSocketMessage = 128 * 1024;
constexpr size_t kWebSocketRead = 16 * 1024;
// Seconds between ticks, about 20 a second.
constexpr double kTick = 0.05;
constexpr double kResponseSeconds = 300.0;  // an HTTP answer must be taken within this
// The pause doubles after each failure in a row: 0.05, 0.1, 0.2 and so on up to 1.6, then stays at
// 2.0.
constexpr double kFirstAcceptPause = 0.05, kMaxAcceptPause = 2.0;  // after a failed accept

std::chrono::steady_clock::duration Seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

// Keep-alive as the client has it: a client that vanished without closing is closed within 30 s.
void KeepAlive(tcp::socket& s) {
  asio::error_code ec;
  s.set_option(asio::socket_base::keep_alive(true), ec);
  // The first probe goes out after 10 s of silence, and 4 probes 5 s apart may go unanswered: 10 +
  // 4 x 5 = 30 s.
  int idle = 10, interval = 5, count = 4;
  ::setsockopt(s.native_handle(), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(s.native_handle(), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(s.native_handle(), IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

// A connection's place under the admission caps; the place is given back when the last copy goes.
using Admission = std::shared_ptr<void>;

// Where a connection's messages go: the master, or game server N.
struct Role {
  // Exactly one pointer must be set: Conn tests master and otherwise uses game without a check.
  Master* master = nullptr;
  GameServer* game = nullptr;
};

// One master or game-server connection. The first byte it sends tells the two kinds of client
// apart: every frame of both protocols starts with the protocol byte (245), an HTTP request with
// its method's first letter, so a "G" opens a WebSocket whose binary messages carry the same byte
// stream as a plain TCP link.
class Conn : public Peer, public std::enable_shared_from_this<Conn> {
 public:
  Conn(tcp::socket s, Admission admission, int id, Role role, std::function<double()> clock, std::function<void(int)> gone)
      : sock_(std::move(s)), admission_(std::move(admission)), id_(id), role_(role), clock_(std::move(clock)), gone_(std::move(gone)) {
    asio::error_code ec;
    // The peer's address is kept as text now, since it can no longer be asked for once the socket
    // is closed.
    auto ep = sock_.remote_endpoint(ec);
    name_ = ec ? "?" : ep.address().to_string() + ":" + std::to_string(ep.port());
    sock_.set_option(tcp::no_delay(true), ec);
    KeepAlive(sock_);
  }

  // Separate from the constructor because Read calls shared_from_this, which works only once a
  // shared_ptr owns the object. OnConnect comes before the first read, so the server knows the id
  // before any message arrives for it.
  void Begin() {
    if (role_.master) role_.master->OnConnect(id_, this, clock_());
    else role_.game->OnConnect(id_, this, clock_());
    Read();
  }

  void Send(const Bytes& msg) override {
    if (closing_) return;
    if (ws_) ws_->Send(msg.data(), msg.size());  // the link writes the frame through Queue
    else Queue(msg);
  }

  void Close(std::string_view why) override {
    if (closing_) return;
    if (ws_) ws_->Close(std::string(why));
    closing_ = true;
    if (out_.empty()) Finish();  // else after the last write
  }

  std::string_view Name() const override { return name_; }

 private:
  void Queue(Bytes msg) {
    if (finished_) return;
    queued_ += msg.size();
    if (queued_ > kMaxQueued) {
      engine::Log("devserver - {} does not read its messages; closing", name_);
      closing_ = true;
      Finish();
      return;
    }
    out_.push_back(std::move(msg));
    if (out_.size() == 1) Write();
  }

  void Read() {
    auto self = shared_from_this();
    if (ws_) {
      sock_.async_read_some(asio::buffer(wsIn_), [self](asio::error_code ec, size_t n) {
        if (ec || n == 0) return self->Finish();
        self->Unwrap(self->wsIn_.data(), n);
        if (!self->finished_) self->Read();
      });
      return;
    }
    sock_.async_read_some(asio::buffer(cut_.ReadTarget(), static_cast<size_t>(cut_.ReadSize())),
                          [self](asio::error_code ec, size_t n) {
                            if (ec || n == 0) return self->Finish();
                            if (self->first_) {
                              self->first_ = false;
                              if (self->cut_.ReadTarget()[0] == 'G') return self->BeginWebSocket(n);
                            }
                            self->Cut([&](auto& deliver) { return self->cut_.Feed(static_cast<int32_t>(n), deliver); });
                            if (!self->finished_) self->Read();
                          });
  }

  // The first N bytes read (still in the cutter's read target) open a WebSocket handshake.
  void BeginWebSocket(size_t n) {
    const Bytes first(cut_.ReadTarget(), cut_.ReadTarget() + n);  // the target is refilled below
    wsIn_.resize(kWebSocketRead);
    WebSocketLink::Handlers h;
    h.write = [this](const uint8_t* data, size_t size) { Queue(Bytes(data, data + size)); };
    // A message's payload is a piece of the byte stream, cut into frames as a TCP read is.
    h.data = [this](const uint8_t* data, size_t size) {
      Cut([&](auto& deliver) { return cut_.FeedCopy(data, size, deliver); });
    };
    ws_ = std::make_unique<WebSocketLink>(WebSocketLink::Role::Server, kMaxWebSocketMessage, std::move(h));
    Unwrap(first.data(), first.size());
    if (!finished_) Read();
  }

  // Hands bytes read to the WebSocket link; a refused handshake, a broken frame or the client's
  // close ends the connection once the link's answer is written.
  void Unwrap(const uint8_t* data, size_t n) {
    ws_->Feed(data, n);
    if (!ws_->Over() || closing_ || finished_) return;
    engine::Log("devserver - {} WebSocket: {}; closing", name_, ws_->Why());
    closing_ = true;
    if (out_.empty()) Finish();
  }

  // Hands every whole message to the server logic, cut by the client's own stream cutter: FEED
  // puts the bytes in and calls DELIVER with each message.
  template <class Feed>
  void Cut(Feed feed) {
    auto deliver = [this](const uint8_t* data, int32_t len) {
      if (closing_ || finished_) return;  // the rest of a dropped client's read is not heard
      std::span<const uint8_t> msg(data, static_cast<size_t>(len));
      if (role_.master) role_.master->OnMessage(id_, msg, clock_());
      else role_.game->OnMessage(id_, msg, clock_());
    };
    if (feed(deliver) == StreamCutter::Result::BadLength && !finished_) {
      engine::Log("devserver - {} sent a frame length below 4; closing", name_);
      closing_ = true;
      Finish();
    }
  }

  // At most one write runs at a time, since overlapping async_write calls could mix their bytes.
  // The front message is removed only after it is fully written, because the buffer refers to its
  // memory.
  void Write() {
    auto self = shared_from_this();
    asio::async_write(sock_, asio::buffer(out_.front()), [self](asio::error_code ec, size_t) {
      if (ec) return self->Finish();
      self->queued_ -= self->out_.front().size();
      self->out_.pop_front();
      if (!self->out_.empty()) self->Write();
      else if (self->closing_) self->Finish();
    });
  }

  // Closing the socket makes pending reads and writes end with an error, and their handlers call
  // this again; finished_ turns those calls into no-ops.
  void Finish() {
    if (finished_) return;
    finished_ = true;
    asio::error_code ec;
    sock_.shutdown(tcp::socket::shutdown_both, ec);
    sock_.close(ec);
    // The server logic hears of the close later, never from inside one of its own calls.
    auto self = shared_from_this();
    // The captured pointer keeps the object alive while gone_ erases the map entry. OnClose runs
    // first, while the id is still registered.
    asio::post(sock_.get_executor(), [self] {
      if (self->role_.master) self->role_.master->OnClose(self->id_);
      else self->role_.game->OnClose(self->id_, self->clock_());
      self->gone_(self->id_);
    });
  }

  tcp::socket sock_;
  Admission admission_;
  int id_;
  Role role_;
  std::function<double()> clock_;
  std::function<void(int)> gone_;
  std::string name_;
  StreamCutter cut_;
  std::deque<Bytes> out_;
  size_t queued_ = 0;
  bool closing_ = false, finished_ = false;
  bool first_ = true;                // nothing read yet: the first byte picks TCP or WebSocket
  std::unique_ptr<WebSocketLink> ws_;  // set for a WebSocket client
  Bytes wsIn_;                       // its socket reads
};

// The header lines after a request line, up to the empty line, by lower-case name (a repeated
// header keeps its last value).
std::map<std::string, std::string> ReadHeaders(std::istream& in) {
  std::map<std::string, std::string> headers;
  std::string line;
  std::getline(in, line);  // the rest of the request line
  while (std::getline(in, line) && line != "\r" && !line.empty()) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t start = line.find_first_not_of(" \t", colon + 1);
    headers[name] = start == std::string::npos ? "" : line.substr(start);
  }
  return headers;
}

// One HTTP request to the content host, over a plain or a TLS stream. The request (headers and
// body, TLS handshake included) must be in within the idle time from the accept, and the answer
// taken within kResponseSeconds; otherwise the connection is closed, so a slow client cannot hold
// it.
template <typename Stream>
class HttpConn : public std::enable_shared_from_this<HttpConn<Stream>> {
 public:
  HttpConn(Stream s, ContentHost& host, const char* scheme, Admission admission, double headerSeconds)
      : s_(std::move(s)),
        host_(host),
        scheme_(scheme),
        admission_(std::move(admission)),
        deadline_(s_.get_executor()),
        headerSeconds_(headerSeconds) {}

  // The timer starts before the handshake, so the TLS exchange and the request headers share one
  // time limit.
  void Begin() {
    Deadline(headerSeconds_);
    Handshake();
  }

 private:
  // Closes the connection when the time is up; a later call moves the deadline.
  void Deadline(double seconds) {
    // Setting a new expiry cancels the pending wait, whose handler then sees an error and returns,
    // so only the latest deadline can act. The weak pointer keeps a waiting timer from prolonging
    // the connection's life.
    deadline_.expires_after(Seconds(seconds));
    std::weak_ptr<HttpConn> weak = this->shared_from_this();
    deadline_.async_wait([weak](asio::error_code ec) {
      auto self = weak.lock();
      if (ec || !self || self->done_) return;
      asio::error_code ignored;
      self->s_.lowest_layer().close(ignored);
    });
  }

  void Handshake();

  void ReadRequest() {
    auto self = this->shared_from_this();
    asio::async_read_until(s_, req_, "\r\n\r\n", [self](asio::error_code ec, size_t) {
      if (ec) return self->Finish();  // closed, too long (the buffer is limited), too slow or not HTTP
      self->ReadHead();
    });
  }

  // The request line and the headers, then the body of a POST: of a length given up front and at
  // most ContentHost::kMaxBody.
  void ReadHead() {
    std::istream in(&req_);
    std::string version;
    in >> request_.method >> request_.target >> version;
    request_.headers = ReadHeaders(in);  // what is left in req_ is the start of the body
    const std::string length = request_.Header("content-length");
    const bool lengthBad = length.size() > 9 || length.find_first_not_of("0123456789") != std::string::npos;
    if (request_.method.empty() || version.rfind("HTTP/1.", 0) != 0 || lengthBad) return Answer(ContentHost::Refusal(400));
    if (request_.method != "POST") return Answer(host_.Answer(request_));
    if (length.empty() || !request_.Header("transfer-encoding").empty()) return Answer(ContentHost::Refusal(411));
    const size_t want = std::stoul(length);
    if (want > ContentHost::kMaxBody) return Answer(ContentHost::Refusal(413));
    auto self = this->shared_from_this();
    asio::async_read(s_, req_, asio::transfer_exactly(want > req_.size() ? want - req_.size() : 0),
                     [self, want](asio::error_code ec, size_t) {
                       if (ec) return self->Finish();
                       const auto body = self->req_.data();
                       self->request_.body.assign(asio::buffers_begin(body), asio::buffers_begin(body) + static_cast<long>(want));
                       self->Answer(self->host_.Answer(self->request_));
                     });
  }

  void Answer(HttpResponse resp) {
    engine::Log("ContentHost - {} {} {} -> {} ({} bytes{}{})", scheme_, request_.method.substr(0, 8),
                request_.target.substr(0, 120), resp.status, resp.body.size(), resp.note.empty() ? "" : ", ", resp.note);
    head_ = ContentHost::Head(resp);
    body_ = std::move(resp.body);
    Deadline(kResponseSeconds);
    auto self = this->shared_from_this();
    std::array<asio::const_buffer, 2> bufs{asio::buffer(head_), asio::buffer(body_)};
    asio::async_write(s_, bufs, [self](asio::error_code, size_t) {
      self->Finish();
      self->End();
    });
  }

  // Ends the timing only. The socket closes when the last handler releases the object and the
  // stream is destroyed.
  void Finish() {
    done_ = true;
    deadline_.cancel();
  }

  void End();

  Stream s_;
  ContentHost& host_;
  const char* scheme_;
  Admission admission_;
  asio::steady_timer deadline_;
  double headerSeconds_;
  bool done_ = false;
  asio::streambuf req_{8192};
  HttpRequest request_;
  std::string head_, body_;
};

template <>
void HttpConn<tcp::socket>::Handshake() {
  ReadRequest();
}

template <>
void HttpConn<asio::ssl::stream<tcp::socket>>::Handshake() {
  auto self = shared_from_this();
  s_.async_handshake(asio::ssl::stream_base::server, [self](asio::error_code ec) {
    if (ec) {
      engine::Log("ContentHost - TLS handshake failed: {}", ec.message());
      return self->Finish();
    }
    self->ReadRequest();
  });
}

template <>
void HttpConn<tcp::socket>::End() {
  asio::error_code ec;
  s_.shutdown(tcp::socket::shutdown_both, ec);
}

template <>
void HttpConn<asio::ssl::stream<tcp::socket>>::End() {
  auto self = shared_from_this();
  // The TLS goodbye gets a short deadline of its own: a client that never answers it must not
  // keep the connection.
  Deadline(2.0);
  // Finish has just set this, and the deadline handler does nothing while it is true, so without
  // the reset the two-second limit would never close the socket.
  done_ = false;
  s_.async_shutdown([self](asio::error_code) { self->Finish(); });
}

}  // namespace

struct Devserver::Impl {
  Options opt;
  // Admission of one listening port: its open connections, and the state of its accept loop.
  // Declared before the I/O context: connections still held by its handlers give their places
  // back when it is destroyed.
  struct Gate {
    int open = 0;
    bool fullLogged = false;
    bool errorLogged = false;
    double pause = kFirstAcceptPause;
  };
  std::map<const tcp::acceptor*, Gate> gates;
  std::map<asio::ip::address, int> perAddress;
  std::set<asio::ip::address> addressLogged;
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  std::unique_ptr<Accounts> accounts;
  std::unique_ptr<ContentHost> content;
  std::unique_ptr<Master> master;
  std::vector<std::unique_ptr<GameServer>> games;
  tcp::acceptor masterAcc{io};
  std::vector<std::unique_ptr<tcp::acceptor>> gameAcc;
  tcp::acceptor httpsAcc{io}, httpAcc{io};
  asio::steady_timer tick{io}, stop{io};
  asio::signal_set signals{io, SIGINT, SIGTERM};
  std::map<int, std::shared_ptr<Conn>> conns;
  int nextId = 1;
  std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
  std::string cert, key;

  double Now() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); }

  // Binds to the loopback address only. Port 0 lets the system choose a free port, which
  // local_endpoint reports afterwards. Each step runs only if the previous one succeeded, so ec
  // keeps the first error.
  bool Bind(tcp::acceptor& a, int port, std::string* err) {
    asio::error_code ec;
    tcp::endpoint ep(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
    a.open(ep.protocol(), ec);
    if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) a.bind(ep, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec && err) *err = "port " + std::to_string(port) + ": " + ec.message();
    return !ec;
  }

  // The retry timers of the accept loops (see Gate).
  std::map<const tcp::acceptor*, std::unique_ptr<asio::steady_timer>> retries;

  // A place for S under the caps of its port and of its address, or null (S closed) when either
  // is full. Each refusal episode is logged once.
  Admission Admit(tcp::acceptor& a, tcp::socket& s) {
    Gate& g = gates[&a];
    asio::error_code ec;
    const asio::ip::address from = s.remote_endpoint(ec).address();
    const int port = a.local_endpoint(ec).port();
    auto refuse = [&](bool& logged, const std::string& why) {
      if (!logged) engine::Log("devserver - {}; refusing further connections until one closes", why);
      logged = true;
      asio::error_code ignored;
      s.close(ignored);
      return Admission();
    };
    if (g.open >= opt.maxPerPort) return refuse(g.fullLogged, fmt::format("port {} has {} connections", port, g.open));
    int& mine = perAddress[from];
    if (mine >= opt.maxPerAddress) {
      // addressLogged is a set, so refuse gets a temporary flag and the address is inserted after
      // the call; g.fullLogged is changed in place.
      bool logged = addressLogged.count(from) > 0;
      Admission none = refuse(logged, fmt::format("{} has {} connections", from.to_string(), mine));
      addressLogged.insert(from);
      return none;
    }
    ++g.open;
    ++mine;
    // The shared_ptr owns no object: the non-null this makes it test as true, and the deleter
    // returns the place when the last copy goes. Clearing the logged marks lets the next refusal
    // be logged again, and erasing an address at zero keeps the map to addresses with open
    // connections.
    return Admission(static_cast<void*>(this), [this, &g, from](void*) {
      --g.open;
      g.fullLogged = false;
      if (--perAddress[from] <= 0) perAddress.erase(from);
      addressLogged.erase(from);
    });
  }

  // Accepts on A for as long as it is open and hands each admitted socket to ON. A failed accept
  // (out of file descriptors, say) is logged once and tried again after a growing pause, instead
  // of at once and forever while the condition lasts.
  template <class On>
  void AcceptLoop(tcp::acceptor& a, On on) {
    // The handler holds references to the acceptor, so the acceptor must not move or be destroyed
    // while a loop runs; gameAcc stores pointers for that reason.
    a.async_accept([this, &a, on](asio::error_code ec, tcp::socket s) {
      // A closed acceptor ends the loop here, which is how Shutdown stops it.
      if (!a.is_open() || ec == asio::error::operation_aborted) return;
      Gate& g = gates[&a];
      if (ec) {
        if (!g.errorLogged) {
          asio::error_code ignored;
          engine::Log("devserver - accept on port {} failed: {}; trying again after a pause", a.local_endpoint(ignored).port(),
                      ec.message());
        }
        g.errorLogged = true;
        auto& retry = retries[&a];
        if (!retry) retry = std::make_unique<asio::steady_timer>(io);
        retry->expires_after(Seconds(g.pause));
        // Doubled after the timer is set, so the first retry waits the initial pause. A successful
        // accept resets it below.
        g.pause = std::min(g.pause * 2, kMaxAcceptPause);
        retry->async_wait([this, &a, on](asio::error_code wec) {
          if (!wec) AcceptLoop(a, on);
        });
        return;
      }
      if (g.errorLogged) {
        asio::error_code ignored;
        engine::Log("devserver - accept on port {} works again", a.local_endpoint(ignored).port());
        g.errorLogged = false;
      }
      g.pause = kFirstAcceptPause;
      // A refused socket is already closed by Admit, and the loop goes on to the next one either
      // way.
      if (Admission admitted = Admit(a, s)) on(std::move(s), std::move(admitted));
      AcceptLoop(a, on);
    });
  }

  void Accept(tcp::acceptor& a, Role role) {
    AcceptLoop(a, [this, role](tcp::socket s, Admission admitted) {
      int id = nextId++;
      // The callbacks capture this, so the connections must not call them after Impl is gone.
      // Erasing from conns happens in a posted handler, never inside Begin.
      auto c = std::make_shared<Conn>(std::move(s), std::move(admitted), id, role, [this] { return Now(); },
                                      [this](int gone) { conns.erase(gone); });
      conns[id] = c;
      c->Begin();
    });
  }

  void AcceptHttp() {
    AcceptLoop(httpAcc, [this](tcp::socket s, Admission admitted) {
      std::make_shared<HttpConn<tcp::socket>>(std::move(s), *content, "http", std::move(admitted), opt.idleSeconds)->Begin();
    });
  }

  void AcceptHttps() {
    AcceptLoop(httpsAcc, [this](tcp::socket s, Admission admitted) {
      std::make_shared<HttpConn<asio::ssl::stream<tcp::socket>>>(asio::ssl::stream<tcp::socket>(std::move(s), tls),
                                                                 *content, "https", std::move(admitted), opt.idleSeconds)
          ->Begin();
    });
  }

  // Re-armed after the work, so the interval is kTick plus the time the ticks took. The master and
  // the games get the same now, and the master goes first.
  void Tick() {
    tick.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(kTick)));
    tick.async_wait([this](asio::error_code ec) {
      if (ec) return;
      const double now = Now();
      master->Tick(now);
      for (auto& g : games) g->Tick(now);
      Tick();
    });
  }

  // Must run on the thread that runs the context. Stopping the context makes Run return without
  // waiting for queued messages or close notices.
  void Shutdown() {
    asio::error_code ec;
    masterAcc.close(ec);
    for (auto& a : gameAcc) a->close(ec);
    httpsAcc.close(ec);
    httpAcc.close(ec);
    for (auto& [acc, retry] : retries) retry->cancel();
    tick.cancel();
    stop.cancel();
    signals.cancel();
    io.stop();
  }
};

Devserver::Devserver(Options opt) : impl_(std::make_unique<Impl>()) { impl_->opt = std::move(opt); }
Devserver::~Devserver() = default;

bool Devserver::Start(std::string* err) {
  Impl& m = *impl_;
  m.accounts = std::make_unique<Accounts>();
  std::string e;
  if (!m.accounts->Open(m.opt.dataDir, &e)) {
    if (err) *err = "account store: " + e;
    return false;
  }
  m.cert = (std::filesystem::path(m.opt.dataDir) / "content-cert.pem").string();
  m.key = (std::filesystem::path(m.opt.dataDir) / "content-key.pem").string();
  if (!EnsureCertificate(m.cert, m.key, &e)) {
    if (err) *err = "certificate: " + e;
    return false;
  }
  asio::error_code ec;
  m.tls.use_certificate_chain_file(m.cert, ec);
  if (!ec) m.tls.use_private_key_file(m.key, asio::ssl::context::pem, ec);
  if (ec) {
    if (err) *err = "certificate: " + ec.message();
    return false;
  }
  m.content = std::make_unique<ContentHost>(m.opt.contentDir, m.opt.webDir, *m.accounts);
  if (!m.opt.webDir.empty()) engine::Log("ContentHost - the web build is served from {}", m.opt.webDir);
  Master::Options mo;
  mo.bots = m.opt.bots;
  mo.queueWait = m.opt.queueWait;
  mo.signInSeconds = m.opt.idleSeconds;
  mo.admins = m.opt.admins;
  m.master = std::make_unique<Master>(*m.accounts, mo);
  if (!m.Bind(m.masterAcc, m.opt.masterPort, err)) return false;
  std::vector<GameServer*> list;
  for (int i = 0; i < std::max(1, m.opt.gameServers); ++i) {
    auto a = std::make_unique<tcp::acceptor>(m.io);
    const int port = m.opt.gamePort == 0 ? 0 : m.opt.gamePort + i;
    if (!m.Bind(*a, port, err)) return false;
    MatchConfig cfg;
    cfg.map = m.opt.maps.empty() ? "map2" : m.opt.maps[static_cast<size_t>(i) % m.opt.maps.size()];
    cfg.bots = m.opt.bots;
    cfg.prepSeconds = m.opt.prepSeconds;
    cfg.roundSeconds = m.opt.roundSeconds;
    cfg.respawnSeconds = m.opt.respawnSeconds;
    cfg.captureRate = static_cast<float>(m.opt.captureRate);
    cfg.botSkill.fill(m.opt.botSkill);
    cfg.botHealth = m.opt.botHealth;
    cfg.botAccuracy = m.opt.botAccuracy;
    cfg.botStand = static_cast<float>(m.opt.botStand);
    cfg.botReclass = m.opt.botReclass;
    cfg.tracePlaces = m.opt.tracePlaces;
    cfg.capacity = m.opt.players;
    cfg.breakSeconds = m.opt.breakSeconds;
    cfg.seed = m.opt.seed + static_cast<uint32_t>(i);
    std::string why;
    std::optional<MapInfo> described = MapInfo::Load(m.opt.mapDir, cfg.map, &why);
    if (!described) engine::Log("GameServer - {}: {}; the built-in arena stands in", cfg.map, why);
    MapInfo map = described ? std::move(*described) : MapInfo::Fallback(cfg.map);
    auto g = std::make_unique<GameServer>(i, a->local_endpoint().port(), cfg, std::move(map), *m.master);
    g->SetAuthTimeout(m.opt.idleSeconds);
    list.push_back(g.get());
    m.games.push_back(std::move(g));
    m.gameAcc.push_back(std::move(a));
  }
  m.master->SetGameServers(list);
  // The plain HTTP port follows the HTTPS one unless it is given: a free one with --content-port 0.
  const int httpPort = m.opt.contentHttpPort >= 0 ? m.opt.contentHttpPort : m.opt.contentPort == 0 ? 0 : Options::kHttpPort;
  if (!m.Bind(m.httpsAcc, m.opt.contentPort, err) || !m.Bind(m.httpAcc, httpPort, err)) return false;
  m.Accept(m.masterAcc, Role{m.master.get(), nullptr});
  for (size_t i = 0; i < m.games.size(); ++i) m.Accept(*m.gameAcc[i], Role{nullptr, m.games[i].get()});
  m.AcceptHttps();
  m.AcceptHttp();
  return true;
}

// Blocks until a signal, the optional time limit or Stop ends the context. A value of seconds that
// is not positive means no time limit.
void Devserver::Run() {
  Impl& m = *impl_;
  m.signals.async_wait([&m](asio::error_code ec, int) {
    if (!ec) m.Shutdown();
  });
  if (m.opt.seconds > 0) {
    m.stop.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(m.opt.seconds)));
    m.stop.async_wait([&m](asio::error_code ec) {
      if (!ec) m.Shutdown();
    });
  }
  m.Tick();
  m.io.run();
  // Drops the remaining connections while the gates and servers still exist.
  m.conns.clear();
}

// Posting makes this usable from another thread: Shutdown then runs among the other handlers
// inside Run.
void Devserver::Stop() {
  asio::post(impl_->io, [this] { impl_->Shutdown(); });
}

// The port getters ask the live sockets and throw if the acceptor is not open, so call them after
// a successful Start and before Shutdown.
int Devserver::masterPort() const { return impl_->masterAcc.local_endpoint().port(); }
std::vector<int> Devserver::gamePorts() const {
  std::vector<int> p;
  for (auto& a : impl_->gameAcc) p.push_back(a->local_endpoint().port());
  return p;
}
int Devserver::contentPort() const { return impl_->httpsAcc.local_endpoint().port(); }
int Devserver::contentHttpPort() const { return impl_->httpAcc.local_endpoint().port(); }
// Empty until Start has opened the account store and set the path.
std::string Devserver::certFile() const { return impl_->cert; }

}  // namespace devserver
