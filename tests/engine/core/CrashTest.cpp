// Crash reports from a process that really dies: an uncaught exception leaves a raw report with
// the version, the signal, the exception, the stack's addresses, the memory map and the last log
// lines, and the next start turns it into a report with function names and source lines.
#include "engine/core/Crash.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace fs = std::filesystem;

namespace {

std::string Contents(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs BODY in a child process of its own (which ends when BODY returns); its wait status.
int InChild(const std::function<void()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = -1;
  if (child > 0) ::waitpid(child, &status, 0);
  return status;
}

// A function of its own, so that the report has a name to find.
[[noreturn]] __attribute__((noinline)) void ThrowFromDeepInside() { throw std::runtime_error("the pack table is empty"); }

TEST(CrashReport, AnUncaughtExceptionIsReportedAndNamedAtTheNextStart) {
  const fs::path dir = fs::temp_directory_path() / ("vt-crash-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  int status = InChild([&] {
    engine::log::SetQuiet(true);
    engine::log::AddListener([](std::string_view) {});
    engine::crash::Install(dir.string(), "crashtest");
    engine::Log("about to load the table");
    // Thrown out of a thread's function (the test framework catches what its test body throws).
    std::thread(ThrowFromDeepInside).join();
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "the process still dies of its signal";
  EXPECT_EQ(WTERMSIG(status), SIGABRT);

  std::vector<fs::path> raw;
  for (const auto& e : fs::directory_iterator(dir)) raw.push_back(e.path());
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_EQ(raw[0].filename().string().rfind("crash-", 0), 0u);
  EXPECT_EQ(raw[0].extension(), ".raw");
  const std::string text = Contents(raw[0]);
  EXPECT_EQ(text.rfind("crashtest crash report\nversion " + std::string(engine::paths::Version()) + "\ntime 20", 0), 0u) << text;
  EXPECT_NE(text.find("\nsignal 6 SIGABRT\n"), std::string::npos);
  EXPECT_NE(text.find("\nexception uncaught the pack table is empty\n"), std::string::npos);
  EXPECT_NE(text.find("\nstack\n0x"), std::string::npos);
  EXPECT_NE(text.find("\nlog\nabout to load the table\n"), std::string::npos);

  engine::log::SetQuiet(true);
  std::vector<std::string> heard;
  int id = engine::log::AddListener([&heard](std::string_view l) { heard.emplace_back(l); });
  std::vector<std::string> reports = engine::crash::ReportPending(dir.string());
  engine::log::RemoveListener(id);
  engine::log::SetQuiet(false);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(fs::exists(raw[0])) << "the raw report is replaced";
  EXPECT_EQ(heard, std::vector<std::string>{"Crash - the last run ended by signal 6 SIGABRT; report: " + reports[0]});
  const std::string named = Contents(reports[0]);
  EXPECT_NE(named.find("ThrowFromDeepInside()"), std::string::npos) << named.substr(0, 3000);
  EXPECT_NE(named.find("CrashTest.cpp:"), std::string::npos) << "source lines from the debug information";
  EXPECT_NE(named.find("\nlog\nabout to load the table\n"), std::string::npos);
  EXPECT_TRUE(engine::crash::ReportPending(dir.string()).empty()) << "each crash is reported once";
  fs::remove_all(dir);
}

void Marker(int) { ::_exit(42); }

// A handler that was there first (a sanitizer's, a debugger's) keeps its signal.
TEST(CrashReport, AHandlerAlreadyInPlaceKeepsItsSignal) {
  const fs::path dir = fs::temp_directory_path() / ("vt-crash-kept-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  int status = InChild([&] {
    ::signal(SIGILL, Marker);
    engine::crash::Install(dir.string(), "crashtest");
    ::raise(SIGILL);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << "the first handler ran";
  EXPECT_TRUE(fs::is_empty(dir)) << "and no report was written";
  fs::remove_all(dir);
}

}  // namespace
