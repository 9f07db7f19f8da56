#include "tools/devserver/ContentHost.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/core/Log.h"
#include "tools/devserver/Accounts.h"
#include "tools/devserver/ContentFiles.h"
#include "tools/devserver/Crypto.h"

namespace devserver {
namespace {

// The types of the files a web build is made of; anything else is sent as bytes.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "application/javascript"},
    {".mjs", "application/javascript"},
    {".wasm", "application/wasm"},
    {".json", "application/json"},
    {".css", "text/css; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".webmanifest", "application/manifest+json"},
}};

// Whether an Accept-Encoding header takes gzip: the token among its comma-separated codings,
// unless its weight is zero ("gzip;q=0").
bool AcceptsGzip(std::string_view accept) {
  size_t at = 0;
  while (at <= accept.size()) {
    size_t end = std::min(accept.find(',', at), accept.size());
    std::string_view item = accept.substr(at, end - at);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    if (item.rfind("gzip", 0) == 0 && (item.size() == 4 || item[4] == ';' || item[4] == ' ')) {
      size_t q = item.find("q=");
      return q == std::string_view::npos || std::strtod(std::string(item.substr(q + 2)).c_str(), nullptr) > 0;
    }
    at = end + 1;
  }
  return false;
}

// BYTES in gzip's format (zlib's deflate at its default level).
std::string Gzip(std::string_view bytes) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int done = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return done == Z_STREAM_END ? out : std::string();
}

std::string TypeOf(const std::filesystem::path& file) {
  const std::string ext = file.extension().string();
  for (const auto& [e, type] : kTypes)
    if (ext == e) return std::string(type);
  return "application/octet-stream";
}

const char* StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 503: return "Service Unavailable";
    default: return "Internal Server Error";
  }
}

bool IsJson(std::string type) {
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return type == "application/json" || type.rfind("application/json;", 0) == 0;
}

}  // namespace

HttpResponse ContentHost::Refusal(int status) {
  HttpResponse r;
  r.status = status;
  r.type = "text/plain; charset=utf-8";
  r.body = StatusText(status);
  return r;
}

std::string HttpRequest::Header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

ContentHost::ContentHost(std::filesystem::path contentDir, std::filesystem::path webDir, Accounts& accounts)
    : contentDir_(std::move(contentDir)), webDir_(std::move(webDir)), accounts_(accounts) {}

HttpResponse ContentHost::Answer(const HttpRequest& req) {
  if (req.target == kGuestPath) return req.method == "POST" ? Guest(req) : Refusal(405);
  if (req.method != "GET") return Refusal(405);
  if (auto file = content::Resolve(contentDir_, req.target)) return File(req, *file, "application/octet-stream");
  if (auto page = content::ResolveWeb(webDir_, req.target)) {
    // The page's script, wasm and data shrink to about half compressed; pictures do not.
    const std::string type = TypeOf(*page);
    HttpResponse r = File(req, *page, type, type.rfind("image/", 0) != 0);
    r.note = r.gzip ? "web build, gzip" : "web build";
    return r;
  }
  return Refusal(404);
}

HttpResponse ContentHost::File(const HttpRequest& req, const std::filesystem::path& file, std::string type,
                               bool compress) {
  std::ifstream f(file, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(file, ec);
  if ((!f.good() && !f.eof()) || ec) return Refusal(500);
  HttpResponse r;
  r.type = std::move(type);
  r.body = ss.str();
  // Validators with every file, so that the client's next request can be conditional. The
  // compressed file is another representation, with a tag of its own.
  content::Validators v = content::ValidatorsOf(r.body, time);
  r.gzip = compress && AcceptsGzip(req.Header("accept-encoding"));
  if (r.gzip) {
    std::lock_guard lk(gzipLock_);
    Gzipped& z = gzipped_[file];
    if (z.etag != v.etag) z = {v.etag, Gzip(r.body)};
    r.body = z.bytes;
    v.etag.insert(v.etag.size() - 1, "-gz");  // inside the quotes
  }
  r.validators = "ETag: " + v.etag + "\r\nLast-Modified: " + v.lastModified + "\r\n";
  if (r.gzip) r.validators += "Content-Encoding: gzip\r\n";
  if (compress) r.validators += "Vary: Accept-Encoding\r\n";
  if (content::NotModified(v, req.Header("if-none-match"), req.Header("if-modified-since"))) {
    r.status = 304;
    r.body.clear();
  }
  return r;
}

HttpResponse ContentHost::Guest(const HttpRequest& req) {
  // Only a script's request with a JSON body: a page of another origin cannot send one without
  // asking first (a request this host never allows), so it cannot make or read accounts here.
  if (!IsJson(req.Header("content-type"))) return Refusal(415);
  nlohmann::json in = nlohmann::json::parse(req.body.empty() ? "{}" : req.body, nullptr, false);
  if (in.is_discarded() || !in.is_object()) return Refusal(400);
  auto text = [&in](const char* name) -> std::optional<std::string> {
    auto it = in.find(name);
    if (it == in.end()) return std::string();
    if (!it->is_string() || it->get_ref<const std::string&>().size() > 128) return std::nullopt;
    return it->get<std::string>();
  };
  const auto id = text("id"), key = text("key");
  if (!id || !key) return Refusal(400);

  HttpResponse r;
  r.type = "application/json";
  r.store = false;
  std::optional<Account> found;
  if (!id->empty() && !key->empty()) found = accounts_.CheckKey(*id, *key);
  if (found) {
    r.body = nlohmann::json{{"id", found->uid}, {"key", *key}, {"gid", found->gid}}.dump();
    r.note = fmt::format("guest account {} found", found->gid);
    return r;
  }
  // A fresh account of its own for the browser: a random sign-in token nobody else will ever
  // send, so the account is reached only through the key handed out here.
  auto made = accounts_.SignInToken("guest:" + crypto::RandomHex(32));
  if (!made) return Refusal(503);
  r.body = nlohmann::json{{"id", made->account.uid}, {"key", made->ukey}, {"gid", made->account.gid}}.dump();
  r.note = fmt::format("guest account {} created{}", made->account.gid, id->empty() ? "" : " (the one sent is not known)");
  return r;
}

std::string ContentHost::Head(const HttpResponse& resp) {
  // A 304 has no body and names no length.
  const std::string length = resp.status == 304 ? "" : fmt::format("Content-Length: {}\r\n", resp.body.size());
  return fmt::format(
      "HTTP/1.1 {} {}\r\nContent-Type: {}\r\n{}{}"
      "Cross-Origin-Opener-Policy: same-origin\r\nCross-Origin-Embedder-Policy: require-corp\r\n"
      "Cross-Origin-Resource-Policy: same-origin\r\nX-Content-Type-Options: nosniff\r\n"
      "Cache-Control: {}\r\nConnection: close\r\n\r\n",
      resp.status, StatusText(resp.status), resp.type, resp.validators, length, resp.store ? "no-cache" : "no-store");
}

}  // namespace devserver
