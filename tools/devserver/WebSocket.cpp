#include "tools/devserver/WebSocket.h"

#include <websocketpp/client.hpp>
#include <websocketpp/concurrency/none.hpp>
#include <websocketpp/config/core.hpp>
#include <websocketpp/config/core_client.hpp>
#include <websocketpp/server.hpp>

namespace devserver {
namespace {

namespace ws = websocketpp;

// The stream transport's configurations without locks: a link is only ever used by one thread,
// and the handlers it calls may send on it again.
using NoLocks = ws::concurrency::none;
using ErrorLog = ws::log::basic<NoLocks, ws::log::elevel>;
using AccessLog = ws::log::basic<NoLocks, ws::log::alevel>;

template <class Base>
struct Unlocked : Base {
  using type = Unlocked;
  using concurrency_type = NoLocks;
  using elog_type = ErrorLog;
  using alog_type = AccessLog;
  struct transport_config : Base::transport_config {
    using concurrency_type = NoLocks;
    using elog_type = ErrorLog;
    using alog_type = AccessLog;
  };
  using transport_type = ws::transport::iostream::endpoint<transport_config>;
};

using Server = ws::server<Unlocked<ws::config::core>>;
using Client = ws::client<Unlocked<ws::config::core_client>>;

// What the browser's WebSocket offers when a page opens a socket as a byte stream.
constexpr const char* kBinaryProtocol = "binary";

}  // namespace

struct WebSocketLink::Impl {
  virtual ~Impl() = default;
  virtual void Feed(const uint8_t* data, size_t size) = 0;
  virtual void Send(const uint8_t* data, size_t size) = 0;
  virtual void Close(const std::string& why) = 0;
  virtual ws::session::state::value State() const = 0;
  virtual std::string Closing() const = 0;
  bool failed = false;
  std::string why;
};

namespace {

template <class Endpoint>
class Link final : public WebSocketLink::Impl {
 public:
  using Con = typename Endpoint::connection_ptr;

  Link(size_t maxMessage, WebSocketLink::Handlers h) : h_(std::move(h)), maxMessage_(maxMessage) {
    // The devserver writes its own log lines; the library's would also carry request headers.
    ep_.clear_access_channels(ws::log::alevel::all);
    ep_.clear_error_channels(ws::log::elevel::all);
  }

  ~Link() override {
    // A read the connection still waits for holds the connection itself (during the handshake):
    // it is ended, with nothing more written or reported, so that the connection is freed.
    if (!con_ || con_->get_state() == ws::session::state::closed) return;
    con_->set_write_handler([](ws::connection_hdl, const char*, size_t) { return std::error_code(); });
    con_->set_message_handler(nullptr);
    con_->set_fail_handler(nullptr);
    con_->fatal_error();
  }

  // Wires a new connection to the handlers; the caller then starts it.
  void Wire(Con con) {
    con_ = std::move(con);
    con_->set_max_message_size(maxMessage_);
    con_->set_write_handler([this](ws::connection_hdl, const char* data, size_t size) {
      h_.write(reinterpret_cast<const uint8_t*>(data), size);
      return std::error_code();
    });
    con_->set_message_handler([this](ws::connection_hdl, typename Endpoint::message_ptr m) {
      if (m->get_opcode() != ws::frame::opcode::binary) {
        why = "a text message on a byte stream";
        failed = true;
        std::error_code ec;
        con_->close(ws::close::status::unsupported_data, "binary messages only", ec);
        return;
      }
      const std::string& payload = m->get_payload();
      h_.data(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    });
    con_->set_fail_handler([this](ws::connection_hdl) {
      failed = true;
      why = "handshake refused: " + con_->get_ec().message();
    });
  }

  void Feed(const uint8_t* data, size_t size) override {
    const char* at = reinterpret_cast<const char*>(data);
    // The connection takes bytes only while it waits for them; what is left once it is over
    // has no one to go to.
    while (size > 0 && State() != ws::session::state::closed) {
      const size_t n = con_->read_some(at, size);
      if (n == 0) break;
      at += n;
      size -= n;
    }
  }

  void Send(const uint8_t* data, size_t size) override {
    if (State() != ws::session::state::open) return;
    std::error_code ec = con_->send(data, size, ws::frame::opcode::binary);
    (void)ec;  // a link that is closing sends nothing more
  }

  void Close(const std::string& reason) override {
    if (State() != ws::session::state::open) return;
    std::error_code ec;
    // A close reason is at most 123 bytes.
    con_->close(ws::close::status::normal, reason.substr(0, 120), ec);
  }

  ws::session::state::value State() const override { return con_ ? con_->get_state() : ws::session::state::closed; }

  // Why a link with no reason of its own is over: the other side's close frame, or the one this
  // side sent for a frame that broke the protocol.
  std::string Closing() const override {
    if (!con_) return "no connection";
    auto code = [](ws::close::status::value c, const std::string& reason) {
      return std::to_string(c) + (reason.empty() ? "" : ", " + reason);
    };
    if (con_->get_remote_close_code() != ws::close::status::abnormal_close)
      return "the other side closed it (" + code(con_->get_remote_close_code(), con_->get_remote_close_reason()) + ")";
    return "closed (" + code(con_->get_local_close_code(), con_->get_local_close_reason()) + ")";
  }

  Endpoint ep_;

 private:
  WebSocketLink::Handlers h_;
  Con con_;
  size_t maxMessage_ = 0;
};

}  // namespace

WebSocketLink::WebSocketLink(Role role, size_t maxMessage, Handlers handlers, const std::string& host) {
  if (role == Role::Server) {
    auto link = std::make_unique<Link<Server>>(maxMessage, std::move(handlers));
    auto con = link->ep_.get_connection();
    con->set_validate_handler([c = con.get()](ws::connection_hdl) {
      for (const std::string& p : c->get_requested_subprotocols())
        if (p == kBinaryProtocol) {
          std::error_code ec;
          c->select_subprotocol(p, ec);
          break;
        }
      return true;
    });
    link->Wire(con);
    con->start();
    impl_ = std::move(link);
  } else {
    auto link = std::make_unique<Link<Client>>(maxMessage, std::move(handlers));
    std::error_code ec;
    auto con = link->ep_.get_connection("ws://" + host + "/", ec);
    if (!ec) {
      con->add_subprotocol(kBinaryProtocol);
      link->Wire(con);
      link->ep_.connect(con);
    }
    impl_ = std::move(link);
  }
}

WebSocketLink::~WebSocketLink() = default;

void WebSocketLink::Feed(const uint8_t* data, size_t size) { impl_->Feed(data, size); }
void WebSocketLink::Send(const uint8_t* data, size_t size) { impl_->Send(data, size); }
void WebSocketLink::Close(const std::string& why) {
  if (impl_->why.empty()) impl_->why = why;
  impl_->Close(why);
}

bool WebSocketLink::Open() const { return impl_->State() == ws::session::state::open; }
bool WebSocketLink::Over() const {
  const auto s = impl_->State();
  return s == ws::session::state::closed || s == ws::session::state::closing || impl_->failed;
}
std::string WebSocketLink::Why() const {
  if (!impl_->why.empty()) return impl_->why;
  return impl_->Closing();
}

}  // namespace devserver
