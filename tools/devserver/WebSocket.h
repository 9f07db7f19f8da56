// One WebSocket connection (RFC 6455) over bytes its owner carries: the owner hands in what its
// socket read and writes out what the link produces; the link does the opening handshake, the
// framing, masking, ping and close. The devserver serves its master and game links this way to
// browsers, and the script client speaks it in tests. Built on websocketpp's stream transport, so
// no handshake or frame is parsed here; the header stays free of the library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace devserver {

class WebSocketLink {
 public:
  enum class Role { Server, Client };
  struct Handlers {
    /// Bytes for the socket, in order (the handshake, frames, the close frame).
    std::function<void(const uint8_t* data, size_t size)> write;
    /// The payload of one binary message.
    std::function<void(const uint8_t* data, size_t size)> data;
  };

  /// A link of ROLE whose messages may carry at most MAX_MESSAGE bytes (a longer one ends it).
  /// A client starts its handshake at once, for the resource "/" of HOST.
  WebSocketLink(Role role, size_t maxMessage, Handlers handlers, const std::string& host = "127.0.0.1");
  ~WebSocketLink();
  WebSocketLink(const WebSocketLink&) = delete;
  WebSocketLink& operator=(const WebSocketLink&) = delete;

  /// Hands in SIZE bytes the socket read. Bytes that come after the link is over are dropped.
  void Feed(const uint8_t* data, size_t size);
  /// Sends one binary message (nothing once the link is no longer open).
  void Send(const uint8_t* data, size_t size);
  /// Sends the close frame with a normal closure and WHY as its reason (an open link only);
  /// the owner closes the socket once the bytes are out.
  void Close(const std::string& why);

  /// The handshake is done and no close has been sent or received.
  bool Open() const;
  /// The handshake failed, a close was sent or received, or a frame broke the protocol: the
  /// owner closes the socket once the bytes written so far are out.
  bool Over() const;
  /// Why the link is over, for the log: the refused handshake, the reason given to Close, or the
  /// close frame with its code ("closed (1002, ...)" for a frame that broke the protocol, "the
  /// other side closed it (1000)").
  std::string Why() const;

  struct Impl;  // the library's connection, of the server's or the client's kind

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
