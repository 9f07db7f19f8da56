// The devserver's content host as a browser meets it, over real loopback sockets: the web build
// with the isolation headers and its files' types, nothing outside its folder, and the guest
// sign-in of the page, whose account key never reaches the log.
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/HttpExchange.h"
#include "tools/devserver/ScriptClient.h"

namespace fs = std::filesystem;
using testpeer::Http;
using testpeer::HttpReply;

namespace {

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

struct ContentHost : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("vt-contenthost-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path web = dir / "web";
  devserver::script::Server server;

  void SetUp() override {
    fs::remove_all(dir);
    Write(web / "index.html", "<!doctype html><title>page</title>");
    Write(web / "voltrane.js", "var Module = {};");
    Write(web / "voltrane.wasm", std::string("\0asm\1\0\0\0", 8));
    Write(web / "voltrane.data", "packed data");
    Write(web / "sub" / "voltrane.worker.js", "onmessage = null;");
    Write(dir / "secret.txt", "outside the web build");
    fs::create_symlink(dir / "secret.txt", web / "link.txt");
    ASSERT_TRUE(server.Start(std::string(VOLTRANE_BIN_DIR) + "/voltrane-devserver",
                             {"--web-dir", web.string(), "--data", (dir / "data").string(), "--seconds", "60"}))
        << "devserver did not start";
  }
  void TearDown() override {
    server.Stop();
    fs::remove_all(dir);
  }
  HttpReply Guest(const std::string& body, const std::string& type = "application/json") {
    return Http(server.http, "POST", "/guest", "Content-Type: " + type + "\r\n" + (body.empty() ? "Content-Length: 0\r\n" : ""), body);
  }
};

}  // namespace

// Every file of the web build with its type and the two headers that give the page shared
// memory, the content files beside it as before; anything that is not a plain path to a file
// inside the folder is not found.
TEST_F(ContentHost, ServesTheWebBuildIsolatedWithTheRightTypes) {
  const struct {
    const char* path;
    const char* type;
    const char* file;
  } served[] = {
      {"/", "text/html; charset=utf-8", "index.html"},
      {"/index.html", "text/html; charset=utf-8", "index.html"},
      {"/voltrane.js", "application/javascript", "voltrane.js"},
      {"/voltrane.wasm", "application/wasm", "voltrane.wasm"},
      {"/voltrane.data", "application/octet-stream", "voltrane.data"},
      {"/sub/voltrane.worker.js", "application/javascript", "sub/voltrane.worker.js"},
      {"/voltrane.js?v=2", "application/javascript", "voltrane.js"},
  };
  for (const auto& s : served) {
    const HttpReply r = Http(server.http, "GET", s.path);
    EXPECT_EQ(r.status, 200) << s.path;
    EXPECT_EQ(r.Header("Content-Type"), s.type) << s.path;
    EXPECT_EQ(r.Header("Cross-Origin-Opener-Policy"), "same-origin") << s.path;
    EXPECT_EQ(r.Header("Cross-Origin-Embedder-Policy"), "require-corp") << s.path;
    std::ifstream f(web / s.file, std::ios::binary);
    EXPECT_EQ(r.body, std::string(std::istreambuf_iterator<char>(f), {})) << s.path;
  }
  // The content packs come from the same origin with the same headers.
  const HttpReply pack = Http(server.http, "GET", "/data/weapon_ak47_0.webp");
  EXPECT_EQ(pack.status, 200);
  EXPECT_EQ(pack.Header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(pack.Header("Cross-Origin-Embedder-Policy"), "require-corp");
  EXPECT_FALSE(pack.Header("ETag").empty());

  for (const char* path : {"/../secret.txt", "/sub/../index.html", "/%2e%2e/secret.txt", "//index.html", "/sub/",
                           "/link.txt", "/missing.html", "/.hidden", "/sub//voltrane.worker.js", "index.html"}) {
    const HttpReply r = Http(server.http, "GET", path);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_EQ(r.body.find("outside"), std::string::npos) << path;
  }
  EXPECT_EQ(Http(server.http, "POST", "/index.html", "", "x").status, 405);
  EXPECT_EQ(Http(server.http, "DELETE", "/").status, 405);
}

// A browser that takes gzip gets the page, script, wasm and data compressed, under a tag of its
// own, so a cached plain copy is never taken for the compressed one; a request that does not take
// it (or refuses it by weight) gets the bytes as they are.
TEST_F(ContentHost, CompressesTheWebBuildForABrowserThatTakesIt) {
  const std::string data(200000, 'v');
  Write(web / "voltrane.data", data);
  auto gunzip = [](const std::string& gz) {
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    std::string out(1u << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int done = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return done == Z_STREAM_END ? out : std::string("not gzip");
  };
  const HttpReply plain = Http(server.http, "GET", "/voltrane.data");
  EXPECT_EQ(plain.body, data);
  EXPECT_EQ(plain.Header("Content-Encoding"), "");
  EXPECT_EQ(plain.Header("Vary"), "Accept-Encoding");
  const struct {
    const char* accept;
    bool gzip;
  } cases[] = {{"gzip, deflate, br", true}, {"br;q=1.0, gzip;q=0.8", true}, {"gzip;q=0", false},
               {"deflate", false}, {"xgzip", false}};
  for (const auto& c : cases) {
    const HttpReply r = Http(server.http, "GET", "/voltrane.data", std::string("Accept-Encoding: ") + c.accept + "\r\n");
    EXPECT_EQ(r.status, 200) << c.accept;
    EXPECT_EQ(r.Header("Content-Encoding"), c.gzip ? "gzip" : "") << c.accept;
    EXPECT_EQ(c.gzip ? gunzip(r.body) : r.body, data) << c.accept;
    if (c.gzip) {
      EXPECT_LT(r.body.size(), data.size() / 10) << c.accept;
      EXPECT_NE(r.Header("ETag"), plain.Header("ETag")) << "one tag per representation";
      // The compressed copy's own tag is what makes a conditional request match.
      const HttpReply again = Http(server.http, "GET", "/voltrane.data",
                                   "Accept-Encoding: gzip\r\nIf-None-Match: " + r.Header("ETag") + "\r\n");
      EXPECT_EQ(again.status, 304);
      const HttpReply stale = Http(server.http, "GET", "/voltrane.data",
                                   "Accept-Encoding: gzip\r\nIf-None-Match: " + plain.Header("ETag") + "\r\n");
      EXPECT_EQ(stale.status, 200) << "the plain copy's tag does not stand for the compressed one";
    }
  }
  // A rebuilt file is compressed anew, not served from the copy of the old one.
  const std::string rebuilt(150000, 'w');
  Write(web / "voltrane.data", rebuilt);
  EXPECT_EQ(gunzip(Http(server.http, "GET", "/voltrane.data", "Accept-Encoding: gzip\r\n").body), rebuilt);
  // The content packs are never compressed: the client opens their bytes as they are.
  const HttpReply pack = Http(server.http, "GET", "/data/weapon_ak47_0.webp", "Accept-Encoding: gzip\r\n");
  EXPECT_EQ(pack.Header("Content-Encoding"), "");
}

// A new browser gets a guest account of its own; coming back with what it kept finds the same
// account; anything else gets a new one. The answer is never cached and the key never logged.
TEST_F(ContentHost, TheGuestSignInMakesAndFindsAccounts) {
  const HttpReply first = Guest("{}");
  ASSERT_EQ(first.status, 200) << first.head << first.body;
  EXPECT_EQ(first.Header("Content-Type"), "application/json");
  EXPECT_EQ(first.Header("Cache-Control"), "no-store");
  const auto a = nlohmann::json::parse(first.body);
  const std::string id = a.at("id"), key = a.at("key");
  EXPECT_FALSE(id.empty());
  EXPECT_GE(key.size(), 32u);
  EXPECT_GT(a.at("gid").get<int>(), 0);

  const auto again = nlohmann::json::parse(Guest(nlohmann::json{{"id", id}, {"key", key}}.dump()).body);
  EXPECT_EQ(again, a) << "the same account and key";

  const auto wrong = nlohmann::json::parse(Guest(nlohmann::json{{"id", id}, {"key", "not-the-key"}}.dump()).body);
  EXPECT_NE(wrong.at("gid"), a.at("gid"));
  EXPECT_NE(wrong.at("key"), a.at("key"));
  const auto other = nlohmann::json::parse(Guest("").body);
  EXPECT_NE(other.at("gid"), a.at("gid")) << "an empty body is a new browser";

  EXPECT_TRUE(server.WaitForLog("guest account " + std::to_string(a.at("gid").get<int>()) + " found"));
  const std::string log = server.Log();
  for (const auto& j : {a, wrong, other})
    EXPECT_EQ(log.find(j.at("key").get<std::string>()), std::string::npos) << "an account key in the log";
}

// A request this endpoint does not take is refused before any account is touched: another
// method, a body that is not JSON (as a form of another site would send it), broken or wrongly
// typed JSON, a body too long or of no stated length.
TEST_F(ContentHost, TheGuestSignInRefusesWhatItDoesNotTake) {
  const struct {
    const char* what;
    HttpReply reply;
    int status;
  } cases[] = {
      {"a GET", Http(server.http, "GET", "/guest"), 405},
      {"a form", Guest("id=1", "application/x-www-form-urlencoded"), 415},
      {"plain text", Guest("{}", "text/plain"), 415},
      {"broken JSON", Guest("{\"id\":"), 400},
      {"not an object", Guest("[1, 2]"), 400},
      {"an id that is no string", Guest("{\"id\": 7, \"key\": \"k\"}"), 400},
      {"a body too long", Guest("{\"id\": \"" + std::string(2000, 'a') + "\"}"), 413},
      {"no length", Http(server.http, "POST", "/guest", "Content-Type: application/json\r\n"), 411},
      {"a chunked body", Http(server.http, "POST", "/guest", "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n"), 411},
      {"a bad length", Http(server.http, "POST", "/guest", "Content-Type: application/json\r\nContent-Length: -1\r\n"), 400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.reply.status, c.status) << c.what << ": " << c.reply.head;
    EXPECT_EQ(c.reply.body.find("key"), std::string::npos) << c.what;
  }
  EXPECT_EQ(server.Log().find("guest account"), std::string::npos) << "no account was made";
}
