// The real client's crash report and kept log: a client killed by a fatal signal after loading
// leaves a report in the user's state folder, and the next start names the stack's functions and
// logs where the report is. The kept log there starts with the version and has times and levels.
//
// In the AddressSanitizer build the sanitizer takes SIGSEGV itself (the client leaves a handler
// already in place alone); there the client runs with the sanitizer's handler off
// (handle_segv=0), so that the client's own handler is the one tested.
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
    fs::create_directories(dir / "first");
    fs::create_directories(dir / "second");
#if defined(__SANITIZE_ADDRESS__)
    // The clients this test starts inherit it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", ((asan && *asan ? std::string(asan) + ":" : "") + "handle_segv=0").c_str(), 1);
#endif
  }
  void TearDown() override { fs::remove_all(dir); }

  // The headless client on closed ports with its log in RUN's folder, then EXTRA.
  void Start(e2e::ClientRun& run, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--headless", "--set", "master.host=127.0.0.1", "--set", "master.port=" + closed,
                                     "--set", "prefs.file=" + (dir / "prefs").string(), "--log", run.log().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    run.Exec(args);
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
  e2e::ClientRun first(dir / "first");
  Start(first, {"--seconds", "60"});
  ASSERT_TRUE(first.WaitFor("CLoader - broadcast LoadEnd", 60));
  // To the main thread itself (a signal to the process may be taken by any of its threads), so
  // that the stack is the frame loop's.
  ::syscall(SYS_tgkill, first.pid(), first.pid(), SIGSEGV);
  int status = first.Wait();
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

  e2e::ClientRun second(dir / "second");
  Start(second, {"--seconds", "60", "--exec", "quit"});
  status = second.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<fs::path> named = Reports(".txt");
  ASSERT_EQ(named.size(), 1u);
  EXPECT_TRUE(Reports(".raw").empty());
  EXPECT_EQ(e2e::LinesWith(second.Log(), "Crash - the last run ended by signal 11 SIGSEGV; report: " + named[0].string()).size(), 1u)
      << second.Log().substr(0, 600);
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
