// The real client's crash report and kept log: a client killed by a fatal signal after loading
// leaves a report in the user's state folder, and the next start names the stack's functions and
// logs where the report is. The kept log there starts with the version and has times and levels.
//
// In the AddressSanitizer build the sanitizer would take SIGSEGV itself; the client runs with its
// handler off (handle_segv=0), so that the client's own handler is the one tested.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/ClientRun.h"
#include "tests/support/HttpPeer.h"

namespace fs = std::filesystem;

namespace {

struct CrashReport : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("vt-crash-e2e-" + std::to_string(::getpid()));
  fs::path state = fs::path(std::getenv("XDG_STATE_HOME")) / "voltrane";
  std::string closed = std::to_string(testing_support::ClosedPort());

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Starts the headless client with its log in DIR/NAME and EXTRA arguments; its process id.
  pid_t Start(const std::string& name, std::vector<std::string> extra) {
    const std::string bin = std::string(VOLTRANE_BIN_DIR) + "/voltrane";
    std::vector<std::string> args = {bin, "--headless", "--set", "master.host=127.0.0.1", "--set", "master.port=" + closed,
                                     "--set", "prefs.file=" + (dir / "prefs").string(), "--log", (dir / name).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_t pid = ::fork();
    if (pid == 0) {
#if defined(__SANITIZE_ADDRESS__)
      const char* asan = std::getenv("ASAN_OPTIONS");
      ::setenv("ASAN_OPTIONS", ((asan && *asan ? std::string(asan) + ":" : "") + "handle_segv=0").c_str(), 1);
#endif
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execv(bin.c_str(), argv.data());
      ::_exit(127);
    }
    return pid;
  }
  bool WaitForLog(const std::string& name, const std::string& part, double seconds) {
    const double until = e2e::Clock() + seconds;
    while (e2e::Clock() < until) {
      if (e2e::ReadFile(dir / name).find(part) != std::string::npos) return true;
      ::usleep(20000);
    }
    return false;
  }
  std::vector<fs::path> Reports(const std::string& ext) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(state, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ext) out.push_back(it->path());
    return out;
  }
};

TEST_F(CrashReport, AKilledClientLeavesAReportThatTheNextStartNames) {
  pid_t pid = Start("first.log", {"--seconds", "60"});
  ASSERT_TRUE(WaitForLog("first.log", "CLoader - broadcast LoadEnd", 60));
  // To the main thread itself (a signal to the process may be taken by any of its threads), so
  // that the stack is the frame loop's.
  ::syscall(SYS_tgkill, pid, pid, SIGSEGV);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV) << "the client still dies of the signal";

  std::vector<fs::path> raw = Reports(".raw");
  ASSERT_EQ(raw.size(), 1u);
  const std::string text = e2e::ReadFile(raw[0]);
  EXPECT_EQ(text.rfind("voltrane crash report\nversion " VOLTRANE_VERSION "\ntime 20", 0), 0u) << text.substr(0, 300);
  EXPECT_NE(text.find("\nsignal 11 SIGSEGV\nstack\n0x"), std::string::npos) << text.substr(0, 300);
  const size_t log = text.rfind("\nlog\n");
  ASSERT_NE(log, std::string::npos);
  EXPECT_NE(text.find("CLoader - broadcast LoadEnd", log), std::string::npos) << "the last log lines";

  pid = Start("second.log", {"--seconds", "60", "--exec", "quit"});
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<fs::path> named = Reports(".txt");
  ASSERT_EQ(named.size(), 1u);
  EXPECT_TRUE(Reports(".raw").empty());
  const std::string second = e2e::ReadFile(dir / "second.log");
  EXPECT_EQ(e2e::LinesWith(second, "Crash - the last run ended by signal 11 SIGSEGV; report: " + named[0].string()).size(), 1u)
      << second.substr(0, 600);
  const std::string report = e2e::ReadFile(named[0]);
  std::vector<std::string> mains = e2e::LinesWith(report, " main+0x");
  ASSERT_EQ(mains.size(), 1u) << report.substr(0, 2000);
  EXPECT_NE(mains[0].find("main.cpp:"), std::string::npos) << mains[0] << ": with its source line";
  EXPECT_NE(mains[0].find(" in " + std::string(VOLTRANE_BIN_DIR) + "/voltrane"), std::string::npos) << mains[0];

  // The kept log of both runs, each started by the version, with times and levels.
  const std::string kept = e2e::ReadFile(state / "voltrane.log");
  std::vector<std::string> starts = e2e::LinesWith(kept, " INFO  voltrane " VOLTRANE_VERSION " (data ");
  ASSERT_EQ(starts.size(), 2u) << kept.substr(0, 400);
  EXPECT_EQ(kept.rfind(starts[0], 0), 0u) << "the version is the log's first line";
  EXPECT_EQ(e2e::LinesWith(kept, " ERROR Crash - the last run ended by signal 11 SIGSEGV").size(), 1u);
}

}  // namespace
