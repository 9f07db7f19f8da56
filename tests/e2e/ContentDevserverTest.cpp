// The real client's start-up against the real devserver's content host over HTTPS: the packs
// are downloaded with the certificate verified, trusted only through content.cafile.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The value of KEY in the devserver's "DEVSERVER_PORTS key=value ..." line; empty in any other line.
std::string PortsField(const std::string& line, const std::string& key) {
  if (line.rfind("DEVSERVER_PORTS ", 0) != 0) return {};
  std::istringstream words(line);
  for (std::string w; words >> w;)
    if (w.rfind(key + "=", 0) == 0) return w.substr(key.size() + 1);
  return {};
}

// voltrane-devserver on free ports for at most 90 s; reads the line that names its ports.
struct Devserver {
  pid_t pid = -1;
  int content = 0;
  std::string cafile;
  explicit Devserver(const std::filesystem::path& data) {
    // Its output goes to a file (a pipe closed early would end it with SIGPIPE at its next line).
    std::filesystem::create_directories(data);
    std::string outFile = (data / "out.txt").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string exe = std::string(VOLTRANE_BIN_DIR) + "/voltrane-devserver";
    std::vector<std::string> args = {exe, "--master-port", "0", "--game-port", "0", "--content-port", "0",
                                     "--content-http-port", "0", "--bots", "0", "--seconds", "90", "--data", data.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (pid > 0 && content == 0 && std::chrono::steady_clock::now() < until) {
      std::ifstream in(outFile);
      for (std::string l; std::getline(in, l);) {
        std::string port = PortsField(l, "content"), ca = PortsField(l, "cafile");
        if (!port.empty() && !ca.empty()) content = std::stoi(port), cafile = ca;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~Devserver() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int st;
      ::waitpid(pid, &st, 0);
    }
  }
};

}  // namespace

TEST(ContentFromDevserver, StartupDownloadsOverVerifiedHttps) {
  auto dir = std::filesystem::temp_directory_path() / ("content_devserver_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    Devserver server(dir / "devserver");
    ASSERT_GT(server.content, 0) << "the devserver did not name its ports";
    std::string host = "https://127.0.0.1:" + std::to_string(server.content) + "/vtweb/android";
    auto run = [&](const std::string& extra) {
      std::string log = (dir / "client.log").string();
      std::filesystem::remove(log);
      std::string cmd = "timeout 90 '" + std::string(VOLTRANE_BIN_DIR) + "/voltrane' --headless --seconds 60 --exec quit" +
                        " --set prefs.file='" + (dir / "prefs").string() + "' --set content.builtin=0 --set content.host=" +
                        host + " " + extra + " --log '" + log + "' >/dev/null 2>&1";
      EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
      std::ifstream in(log);
      std::vector<std::string> lines;
      for (std::string l; std::getline(in, l);) lines.push_back(l);
      return lines;
    };
    auto count = [](const std::vector<std::string>& lines, const std::string& prefix) {
      size_t n = 0;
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
    EXPECT_EQ(count(untrusted, "CLoader - error load file: "), 37u);
    EXPECT_EQ(count(untrusted, "CLoader - packs failed to load: "), 1u);
    EXPECT_EQ(count(untrusted, "CLoader - broadcast LoadEnd"), 1u);
  }
  std::filesystem::remove_all(dir);
}
