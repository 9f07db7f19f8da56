// The real client as a child process of an end-to-end test, started against the devserver: the
// launch arguments every such run shares, the process itself and its log.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/devserver/ScriptClient.h"

namespace e2e {

inline double Clock() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The lines of TEXT that hold PART.
inline std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (l.find(part) != std::string::npos) out.push_back(l);
  return out;
}

// The client run to its end in a window of 320 x 180 (SDL's offscreen driver, OpenAL's null
// device), for a minute at the most, with the prefs of DIR, its log in LOG and no master server
// (a closed port), then ARGS (shell words, quoted where they need it); the run must end well.
// Returns the log.
inline std::string RunWindowed(const std::filesystem::path& dir, const std::filesystem::path& log, const std::string& args) {
  std::string cmd = "SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null timeout 60 '" + std::string(VOLTRANE_BIN_DIR) +
                    "/voltrane' --size 320x180 --set master.port=1 --set prefs.file='" + (dir / "prefs").string() + "' --log '" +
                    log.string() + "' " + args + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return ReadFile(log);
}

// The headless client in DIR, signed in to SERVER's master with TOKEN, for SECONDS: its log, its
// prefs, the net trace, and the map packs from the devserver's content host over HTTPS, trusted
// through the devserver's certificate.
inline std::vector<std::string> DevserverClientArgs(const devserver::script::Server& server,
                                                    const std::filesystem::path& dir, const std::string& token,
                                                    double seconds) {
  return {"--headless", "--seconds", std::to_string(seconds), "--log", (dir / "client.log").string(),
          "--set", "content.startup=none", "--set", "master.host=127.0.0.1",
          "--set", "master.port=" + std::to_string(server.master), "--set", "signin.token=" + token,
          "--set", "prefs.file=" + (dir / "prefs").string(), "--set", "net.trace=1",
          "--set", "content.builtin=0",
          "--set", "content.host=https://127.0.0.1:" + std::to_string(server.https) + "/vtweb/android",
          "--set", "content.cafile=" + server.cafile};
}

// The client process: it ends by itself after its --seconds, or when the test stops it (also when
// a test fails early); its log is DIR/client.log.
class ClientRun {
 public:
  explicit ClientRun(std::filesystem::path dir) : dir_(std::move(dir)) {}
  ~ClientRun() { Stop(); }
  ClientRun(const ClientRun&) = delete;
  ClientRun& operator=(const ClientRun&) = delete;

  // DevserverClientArgs, then EXTRA.
  void Start(const devserver::script::Server& server, const std::string& token, double seconds,
             const std::vector<std::string>& extra) {
    std::vector<std::string> args = DevserverClientArgs(server, dir_, token, seconds);
    args.insert(args.end(), extra.begin(), extra.end());
    Exec(args);
  }

  // The same in a window of 320 x 180, drawn for real (SDL's offscreen driver and silent sound
  // unless the environment names others).
  void StartWindowed(const devserver::script::Server& server, const std::string& token, double seconds,
                     const std::vector<std::string>& extra) {
    std::vector<std::string> args = DevserverClientArgs(server, dir_, token, seconds);
    std::erase(args, std::string("--headless"));
    args.insert(args.end(), {"--size", "320x180"});
    args.insert(args.end(), extra.begin(), extra.end());
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    Exec(args);
  }

  // Ends the client (once a test has seen what it waits for); its log stays.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
  }

  // True once PART is in the log, waiting up to SECONDS.
  bool WaitFor(const std::string& part, double seconds) const {
    const double until = Clock() + seconds;
    while (Clock() < until) {
      if (Log().find(part) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::string Log() const { return ReadFile(log()); }
  std::filesystem::path log() const { return dir_ / "client.log"; }

  // The client with ARGS alone (whose --log should be log()).
  void Exec(std::vector<std::string> args) {
    Stop();
    const std::string bin = std::string(VOLTRANE_BIN_DIR) + "/voltrane";
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<char*> argv{const_cast<char*>(bin.c_str())};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execv(bin.c_str(), argv.data());
      ::_exit(127);
    }
  }


  pid_t pid() const { return pid_; }

  // Waits for the client to end by itself; its wait status.
  int Wait() {
    int st = 0;
    if (pid_ > 0) ::waitpid(pid_, &st, 0);
    pid_ = -1;
    return st;
  }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
};

// A test with a folder of its own for the logs and the data of the devserver and the client it
// starts; after the test both are stopped and the folder is removed.
struct DevserverTest : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("vt-e2e-" + std::to_string(::getpid()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  devserver::script::Server server;
  ClientRun client{dir};

  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    client.Stop();
    server.Stop();
    std::filesystem::remove_all(dir);
  }
};

}  // namespace e2e
