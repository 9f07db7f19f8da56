// One raw HTTP/1.1 exchange with a server on 127.0.0.1, for tests that check status lines,
// headers and bodies exactly as they go on the wire (and requests no client library would send).
#pragma once
#include <cstdlib>
#include <string>

#include "tests/support/LoopbackPeer.h"

namespace testpeer {

/// What a new connection to PORT that sent REQUEST got back until the other side closed it, or
/// until WAIT_MS passed (then *CLOSED, when asked for, is false).
inline std::string Exchange(int port, const std::string& request, int waitMs = 3000, bool* closed = nullptr) {
  Conn c = Dial(port);
  if (!c.ok() || !c.Send(Bytes(request.begin(), request.end()))) return "";
  const Bytes got = c.Recv(size_t{1} << 26, waitMs);
  const bool shut = c.SeesClose(100);
  if (closed) *closed = shut;
  return std::string(got.begin(), got.end());
}

/// An answer cut into its status, its header block and its body.
struct HttpReply {
  int status = 0;
  std::string head, body;

  /// The value of header NAME (as the server spells it), empty when it is not there.
  std::string Header(const std::string& name) const {
    const std::string key = "\r\n" + name + ": ";
    const size_t at = head.find(key);
    if (at == std::string::npos) return "";
    const size_t from = at + key.size();
    return head.substr(from, head.find("\r\n", from) - from);
  }
};

inline HttpReply ParseReply(const std::string& raw) {
  HttpReply r;
  const size_t end = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return r;
  r.status = std::atoi(raw.c_str() + 9);
  r.head = raw.substr(0, end + 2);
  r.body = raw.substr(end + 4);
  return r;
}

/// A request of METHOD for TARGET with the header lines HEADERS (each ending in "\r\n") and
/// BODY (its length given), and the answer.
inline HttpReply Http(int port, const std::string& method, const std::string& target, const std::string& headers = "",
                      const std::string& body = "") {
  std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers;
  if (!body.empty()) req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return ParseReply(Exchange(port, req + "\r\n" + body));
}

}  // namespace testpeer
