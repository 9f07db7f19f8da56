// What the content host answers, apart from the sockets: the content files, the web build of the
// client (the page and its script, wasm and data) and the guest sign-in of that page. Every
// answer carries the cross-origin isolation headers a browser wants before it lets the page
// share memory between threads.
#pragma once
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace devserver {

class Accounts;

struct HttpRequest {
  std::string method, target;
  std::map<std::string, std::string> headers;  // by lower-case name
  std::string body;

  /// The header NAME (lower case), empty when it was not sent.
  std::string Header(const std::string& name) const;
};

struct HttpResponse {
  int status = 200;
  std::string type = "application/octet-stream";
  std::string body;
  std::string validators;  // the ETag and Last-Modified header lines of a file
  bool gzip = false;       // the body is the file compressed with gzip (Content-Encoding)
  bool store = true;  // false: the answer must not be kept by any cache (it holds a secret)
  std::string note;   // what the log line says of it, beside status and size (never a secret)
};

class ContentHost {
 public:
  /// The guest sign-in's path: a POST creates or finds a guest account (see Guest).
  static constexpr const char* kGuestPath = "/guest";
  /// The largest request body taken (a guest sign-in's JSON).
  static constexpr size_t kMaxBody = 1024;

  /// Serves CONTENT_DIR's files under /data/ and /vtweb/android/data/, and WEB_DIR's (none when
  /// empty) under /, with / itself being index.html.
  ContentHost(std::filesystem::path contentDir, std::filesystem::path webDir, Accounts& accounts);

  HttpResponse Answer(const HttpRequest& req);

  /// The short answer of an error STATUS (a request that cannot be read, say).
  static HttpResponse Refusal(int status);

  /// The status line and headers of RESP for a body of its size.
  static std::string Head(const HttpResponse& resp);

 private:
  // FILE with its validators, or "304 Not Modified" for a conditional request it matches. With
  // COMPRESS, a request that accepts gzip gets the file compressed (under an ETag of its own).
  HttpResponse File(const HttpRequest& req, const std::filesystem::path& file, std::string type, bool compress = false);
  // The guest sign-in: a JSON body {"id": ..., "key": ...} of an account this host made before
  // is answered with that same account; anything else (an empty object, a wrong key) gets a new
  // guest account. The answer is {"id": ..., "key": ..., "gid": ...}.
  HttpResponse Guest(const HttpRequest& req);

  std::filesystem::path contentDir_, webDir_;
  Accounts& accounts_;
  // Each web build file compressed, with the ETag of the bytes it was made from: compressed once,
  // and again only when a rebuild changed the file (the old copy is dropped then).
  struct Gzipped {
    std::string etag, bytes;
  };
  std::mutex gzipLock_;
  std::map<std::filesystem::path, Gzipped> gzipped_;
};

}  // namespace devserver
