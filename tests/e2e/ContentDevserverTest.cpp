// The real client's start-up against the real devserver's content host over HTTPS: the packs
// are downloaded with the certificate verified, trusted only through content.cafile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/devserver/ScriptClient.h"

// Runs the client twice against one devserver and counts the lines of its log by prefix, first
// with the server's certificate file passed in and then without it. Both runs share the prefs file
// and the log path, so each run's lines are copied into memory before the next one starts.
TEST(ContentFromDevserver, StartupDownloadsOverVerifiedHttps) {
  auto dir = std::filesystem::temp_directory_path() / ("content_devserver_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::filesystem::create_directories(dir / "devserver");
    // Lives in the inner block so that its destructor runs before remove_all deletes the data
    // folder it was given.
    devserver::script::Server server;
    ASSERT_TRUE(server.Start(std::string(VOLTRANE_BIN_DIR) + "/voltrane-devserver",
                             {"--bots", "0", "--seconds", "90", "--data", (dir / "devserver").string()}, 15.0))
        << "the devserver did not name its ports";
    ASSERT_GT(server.https, 0) << "the devserver did not name its ports";
    std::string host = "https://127.0.0.1:" + std::to_string(server.https) + "/vtweb/android";
    auto run = [&](const std::string& extra) {
      std::string log = (dir / "client.log").string();
      // Without this, a client that wrote no log would be judged by the lines of the run before
      // it.
      std::filesystem::remove(log);
      std::string cmd = "timeout 90 '" + std::string(VOLTRANE_BIN_DIR) + "/voltrane' --headless --seconds 60 --exec quit" +
                        " --set master.port=" + std::to_string(server.master) + " --set prefs.file='" + (dir / "prefs").string() +
                        "' --set content.builtin=0 --set content.host=" +
                        host + " " + extra + " --log '" + log + "' >/dev/null 2>&1";
      // A run cut off by timeout gives a nonzero status too. EXPECT, because ASSERT cannot be used
      // in a lambda that returns a value.
      EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
      std::ifstream in(log);
      std::vector<std::string> lines;
      for (std::string l; std::getline(in, l);) lines.push_back(l);
      return lines;
    };
    auto count = [](const std::vector<std::string>& lines, const std::string& prefix) {
      size_t n = 0;
      // rfind from position 0 matches only at the start of the line, and the comparison adds 1 or
      // 0.
      for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
      return n;
    };
    std::vector<std::string> trusted = run("--set content.cafile=" + server.cafile);
    EXPECT_EQ(count(trusted, "downloaded: "), 37u);
    EXPECT_EQ(count(trusted, "CLoader - error"), 0u);
    EXPECT_EQ(count(trusted, "CLoader - broadcast LoadEnd"), 1u);

    // Without the devserver's certificate every download is refused, and the menus still open.
    std::vector<std::string> untrusted = run("");
    EXPECT_EQ(count(untrusted, "downloaded: "), 0u);
    // One error for each of the 37 packs shows that a refusal does not stop the queue.
    EXPECT_EQ(count(untrusted, "CLoader - error load file: "), 37u);
    EXPECT_EQ(count(untrusted, "CLoader - packs failed to load: "), 1u);
    EXPECT_EQ(count(untrusted, "CLoader - broadcast LoadEnd"), 1u);
  }
  std::filesystem::remove_all(dir);
}
