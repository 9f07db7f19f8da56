// HTTP(S) GET of binary files with libcurl's multi interface: a request is driven by Poll(),
// which never blocks unless asked to, so a routine polls it once per frame while the frame loop
// runs on.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct HttpOptions {
  /// One more CA certificate (PEM file) to trust besides the system's; empty for none.
  std::string caFile;
  long connectTimeoutMs = 10000;
  long timeoutMs = 180000;
  /// A transfer that stays below 1 byte/s for this long is dropped.
  long stallSeconds = 30;
  uint64_t maxBytes = 128ull << 20;
  /// Request headers, each "Name: value" (a conditional request's If-None-Match, ...).
  std::vector<std::string> headers;
};

/// One GET. Certificates and host names are always verified; redirects are not followed; only
/// http, https and file addresses are accepted.
class HttpRequest {
 public:
  /// Starts the request (nothing is sent before the first Poll()).
  static std::unique_ptr<HttpRequest> Get(const std::string& url, const HttpOptions& options = {});
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  /// Moves the transfer on; true once it has finished (well or not). With WAITSECONDS > 0 it
  /// first blocks up to that long for the connection to have something to do (a frame with
  /// nothing else to do waits here instead of spinning).
  bool Poll(double waitSeconds = 0.0);
  bool done() const { return done_; }
  /// Finished with a complete body and, for HTTP, a 2xx status.
  bool ok() const { return done_ && error_.empty(); }
  /// The HTTP status, 0 when none came (refused connection, time-out, file address).
  long status() const { return status_; }
  /// What went wrong ("HTTP 404", "Couldn't connect to server", ...), empty when ok().
  const std::string& error() const { return error_; }
  std::vector<uint8_t> TakeBody() { return std::move(body_); }
  /// The value of the response header NAME (any case; the first one when repeated), empty when
  /// the response had none or has not come.
  std::string Header(const std::string& name) const;
  const std::string& url() const { return url_; }

 private:
  HttpRequest() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string url_;
  std::vector<uint8_t> body_;
  std::string error_;
  long status_ = 0;
  bool done_ = false;
  friend struct HttpWriter;
};

}  // namespace engine
