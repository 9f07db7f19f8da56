// The download cache of the real client against the real devserver's content host: the first
// start downloads every pack and keeps it; the next start asks with conditional requests and
// opens every pack from the cache without a body; a damaged entry and a pack changed on the
// server are downloaded again; after "clearcache" everything is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/ClientRun.h"
#include "tools/devserver/ScriptClient.h"

namespace fs = std::filesystem;

namespace {

struct ContentCache : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("vt-content-cache-" + std::to_string(::getpid()));
  fs::path served = dir / "served";
  // The client's cache, below the test's own user folders.
  fs::path cache = fs::path(std::getenv("XDG_CACHE_HOME")) / "voltrane" / "packs";
  devserver::script::Server server;

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir / "devserver");
    // A copy of the content build, so that the test can change a pack on the server.
    fs::copy(fs::path(VOLTRANE_BIN_DIR).parent_path() / "content" / "data", served);
    ASSERT_TRUE(server.Start(std::string(VOLTRANE_BIN_DIR) + "/voltrane-devserver",
                             {"--bots", "0", "--seconds", "120", "--data", (dir / "devserver").string(), "--content-dir",
                              served.string()},
                             15.0));
  }
  void TearDown() override {
    server.Stop();
    fs::remove_all(dir);
  }

  // One start of the client to LoadEnd and out, downloading every pack; its log.
  std::string Start(const std::string& extra = "") {
    const fs::path log = dir / "client.log";
    fs::remove(log);
    std::string cmd = "timeout 90 '" + std::string(VOLTRANE_BIN_DIR) + "/voltrane' --headless --seconds 60" + extra +
                      " --exec quit --set master.port=" + std::to_string(server.master) + " --set prefs.file='" +
                      (dir / "prefs").string() + "' --set content.builtin=0 --set content.host=https://127.0.0.1:" +
                      std::to_string(server.https) + "/vtweb/android --set content.cafile='" + server.cafile + "' --log '" +
                      log.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::string text = e2e::ReadFile(log);
    EXPECT_EQ(e2e::LinesWith(text, "CLoader - broadcast LoadEnd").size(), 1u);
    EXPECT_TRUE(e2e::LinesWith(text, "CLoader - error").empty()) << text;
    return text;
  }
  static size_t Downloaded(const std::string& log) { return e2e::LinesWith(log, "downloaded: ").size(); }
  static size_t FromCache(const std::string& log) { return e2e::LinesWith(log, "CLoader - not modified: ").size(); }
};

TEST_F(ContentCache, TheNextStartTakesUnchangedPacksFromTheCache) {
  std::string first = Start();
  EXPECT_EQ(Downloaded(first), 37u);
  EXPECT_EQ(FromCache(first), 0u);
  EXPECT_TRUE(fs::is_regular_file(cache / "weapon_ak47_0@5.entry"));

  std::string second = Start();
  EXPECT_EQ(Downloaded(second), 0u) << "no pack body is downloaded again";
  EXPECT_EQ(FromCache(second), 37u);
  EXPECT_TRUE(server.WaitForLog("/data/weapontexturepack_tank_0.webp -> 304 (0 bytes)"));
  EXPECT_EQ(e2e::LinesWith(server.Log(), "-> 304 (0 bytes)").size(), 37u);

  // A cut entry (a crash while a pack was written by hand, a full disk) is dropped and
  // downloaded again; a pack changed on the server is noticed by its tag and downloaded too.
  fs::resize_file(cache / "weapon_ak47_0@5.entry", 1000);
  fs::copy_file(served / "weapon_mp5_0.webp", served / "weapon_mpx_0.webp", fs::copy_options::overwrite_existing);
  std::string third = Start();
  EXPECT_EQ(e2e::LinesWith(third, "DownloadCache - entry weapon_ak47_0 v5 dropped: size").size(), 1u) << third;
  EXPECT_EQ(Downloaded(third), 2u);
  EXPECT_EQ(FromCache(third), 35u);
  EXPECT_TRUE(FromCache(Start()) == 37u) << "both were kept anew";

  std::string cleared = Start(" --exec clearcache");
  EXPECT_EQ(e2e::LinesWith(cleared, "cache cleaned").size(), 1u);
  EXPECT_EQ(Downloaded(Start()), 37u) << "after clearcache every pack is downloaded";
}

}  // namespace
