// The real client's start-up, headless: the 37 packs from the built-in copies, and the same 37
// downloaded from a content host on loopback, each once and in queue order, then LoadEnd.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/content/CLoader.h"
#include "tests/support/HttpPeer.h"

namespace {

// Gives each test a folder named by process id and test name, so that tests running side by side
// do not share a log or prefs file. Run starts the client through the shell and returns its log as
// lines; the tests then pick lines by prefix with Matching, or find the place of one exact line
// with IndexOf. Two of the tests also put up an HttpPeer as the content host before calling Run.
struct ClientStart : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("content_e2e_" + std::to_string(::getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs the client until LoadEnd ("quit" runs right after it), at most 60 s, with no master server
  // (a closed port); returns its log lines.
  std::vector<std::string> Run(const std::string& args) {
    std::string log = (dir / "client.log").string();
    // The client's own limit of 60 s comes first; timeout ends a client that hangs past it, at 90
    // s, and the status check below then fails.
    std::string cmd = "timeout 90 '" + std::string(VOLTRANE_BIN_DIR) + "/voltrane' --headless --seconds 60 --exec quit" +
                      " --set master.port=1 --set prefs.file='" + (dir / "prefs").string() + "' --log '" + log + "' " + args + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << cmd;
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  // Keeps the log's order and any repeated lines, so the result serves for checks of both order
  // and count.
  static std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  // Compares whole lines and returns the first match, or lines.size() if there is none. In a log
  // of 5 lines a missing line gives 5, so "less than log.size()" means that the line is present.
  static size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == line) return i;
    return lines.size();
  }
};

}  // namespace

TEST_F(ClientStart, LoadsThe37BuiltInPacksInOrderThenLoadEnd) {
  // The .invalid domain is reserved and never resolves, so no pack can come from the network here.
  std::vector<std::string> log = Run("--set content.host=https://content.invalid/vtweb/android");
  std::vector<std::string> sources = Matching(log, "CLoader - load source: ");
  // ASSERT, because the loop below indexes all 37 entries.
  ASSERT_EQ(sources.size(), 37u);
  for (size_t i = 0; i < 37; ++i)
    EXPECT_EQ(sources[i], "CLoader - load source: https://content.invalid/vtweb/android/data/" + CLoader::StartupPacks()[i] + ".webp");
  size_t end = IndexOf(log, "CLoader - broadcast LoadEnd");
  // Must hold before the next check, which would pass for nothing if LoadEnd were missing and end
  // were the log's size.
  ASSERT_LT(end, log.size());
  EXPECT_LT(IndexOf(log, sources.back()), end);
  EXPECT_TRUE(Matching(log, "CLoader - error").empty());
  EXPECT_TRUE(Matching(log, "CLoader - packs failed").empty());
}

TEST_F(ClientStart, DownloadsEachPackOnceInOrderWithoutBuiltInCopies) {
  testing_support::HttpPeer host;
  host.ServeDir("/vtweb/android/data", std::string(VOLTRANE_BIN_DIR) + "/../content/data");
  std::vector<std::string> log = Run("--set content.builtin=0 --set content.host=" + host.base() + "/vtweb/android");
  std::vector<std::string> expected;
  for (const auto& n : CLoader::StartupPacks()) expected.push_back("/vtweb/android/data/" + n + ".webp");
  // Comparing the whole lists catches a pack that is skipped, asked for twice or out of order, and
  // any other request to the host.
  EXPECT_EQ(host.requests(), expected);
  EXPECT_EQ(Matching(log, "downloaded: ").size(), 37u);
  EXPECT_TRUE(Matching(log, "CLoader - load source").empty());
  EXPECT_TRUE(Matching(log, "CLoader - error").empty());
  EXPECT_LT(IndexOf(log, "CLoader - broadcast LoadEnd"), log.size());
}

TEST_F(ClientStart, AMissingPackIsNamedAndTheMenusStillOpen) {
  testing_support::HttpPeer host;
  host.ServeDir("/vtweb/android/data", std::string(VOLTRANE_BIN_DIR) + "/../content/data");
  // Replaces a single path of the folder served above; the other packs can still be downloaded.
  host.Set("/vtweb/android/data/weapontexturepack_tank_0.webp", {}, testing_support::HttpPeer::Mode::NotFound);
  std::vector<std::string> log = Run("--set content.builtin=0 --set content.host=" + host.base() + "/vtweb/android");
  EXPECT_LT(IndexOf(log, "CLoader - error load file: " + host.base() +
                             "/vtweb/android/data/weapontexturepack_tank_0.webp error (HTTP 404)"),
            log.size());
  // As the whole line has to match, a second name after this one would fail the check.
  EXPECT_LT(IndexOf(log, "CLoader - packs failed to load: weapontexturepack_tank_0"), log.size());
  EXPECT_LT(IndexOf(log, "CLoader - broadcast LoadEnd"), log.size());
}
