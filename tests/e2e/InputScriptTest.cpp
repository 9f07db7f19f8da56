// Runs the real client headless with input scripts and reads its input trace: the scripted
// mouse, keys and text reach Input (and through it the console), and waits hold the script.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Each test writes a small script into its own folder, runs the client on it as a separate process
// through the shell, and then judges only the exit status, the log and, for refusals, stderr. The
// tests rest on input.trace=1, which Run sets, since the trace lines in the log are what they
// search. Order is checked in two ways: by comparing offsets of lines within the log, and by
// comparing the frame numbers that FrameOf reads from the trace.
struct ScriptRun : ::testing::Test {
  // The process id and the test's name keep tests that run at the same time out of each other's
  // files.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("input_test_" + std::to_string(::getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (dir / name).string();
    // The stream is a temporary, closed at the end of this statement, so the whole script is on
    // disk before the client starts.
    std::ofstream(path) << text;
    return path;
  }
  // A file that cannot be opened reads as an empty string, not as a failure.
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Runs the client with ARGS for FRAMES frames, with no master server (a closed port); returns the
  // exit status, fills log and err.
  int Run(const std::string& args, int frames, std::string* log, std::string* err = nullptr) {
    std::string cmd = "timeout 60 '" + std::string(VOLTRANE_BIN_DIR) + "/voltrane' --headless --frames " +
                      std::to_string(frames) + " --set content.startup=none --set input.trace=1 --set master.port=1 --set prefs.file='" +
                      (dir / "prefs").string() + "' --log '" + (dir / "client.log").string() + "' " + args +
                      " >/dev/null 2>'" + (dir / "stderr").string() + "'";
    int rc = std::system(cmd.c_str());
    *log = Read(dir / "client.log");
    if (err) *err = Read(dir / "stderr");
    // A status of -1 means the shell did not exit normally; a run cut off by timeout gives 124, so
    // neither passes for 0 or 2.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
};

size_t Find(const std::string& log, const std::string& text, size_t from = 0) { return log.find(text, from); }

// The frame number N of the first trace line "Input - frame N EVENT...", or -1.
long FrameOf(const std::string& log, const std::string& event) {
  const std::string head = "Input - frame ";
  for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
    size_t digits = at + head.size(), end = digits;
    while (end < log.size() && std::isdigit(static_cast<unsigned char>(log[end]))) ++end;
    // Needing at least one digit keeps stol from throwing. The event matches as a prefix: in
    // "Input - frame 12 key down F10", both "key down F10" and "key down F1" give 12.
    if (end > digits && log.compare(end, event.size() + 1, " " + event) == 0)
      return std::stol(log.substr(digits, end - digits));
  }
  return -1;
}

TEST_F(ScriptRun, MouseKeysAndTextReachInputAndAWaitHoldsTheScript) {
  // The console is opened and fed by the script; the last key waits for the console's answer.
  std::string script = Write("play.txt",
                             "# mouse, then the console\n"
                             "0 mouse at 100 20\n"
                             "0.05 mouse move 10 5\n"
                             "0.1 key down F10      # opens the console\n"
                             "0.15 key up F10\n"
                             "0.2 text vsync 0\n"
                             "0.25 key down Return\n"
                             "0.25 wait log set vsync = 0\n"
                             "0 key up Return\n"
                             "0 key down Escape\n");
  std::string log;
  ASSERT_EQ(Run("--input '" + script + "'", 90, &log), 0) << log;
  EXPECT_NE(Find(log, "mouse at 100 700 moved by 100 700"), std::string::npos) << "top left 100,20 is 100,700\n" << log;
  // The script's y grows downwards and the traced y upwards, so a move of 10 5 from 100,700 ends
  // at 110,695.
  EXPECT_NE(Find(log, "mouse at 110 695 moved by 10 -5"), std::string::npos) << log;
  long f10Down = FrameOf(log, "key down F10"), f10Up = FrameOf(log, "key up F10");
  // This also catches a missing event, as FrameOf gives -1 for it.
  ASSERT_GT(f10Down, 0) << log;
  EXPECT_GT(f10Up, f10Down) << log;
  size_t typed = Find(log, "text vsync 0");
  // The newlines on both sides demand a whole line, so text that merely contains these words does
  // not count.
  size_t ran = Find(log, "\nset vsync = 0\n");
  size_t escape = Find(log, "key down Escape");
  // These checks must precede the comparisons: npos is the largest size_t, so a missing line would
  // otherwise pass as a late one.
  ASSERT_NE(typed, std::string::npos) << log;
  ASSERT_NE(ran, std::string::npos) << "the console took the typed command\n" << log;
  ASSERT_NE(escape, std::string::npos) << log;
  EXPECT_LT(typed, ran);
  EXPECT_LT(ran, escape) << "the keys after the wait come after the awaited line";
  EXPECT_NE(Find(log, "Input - script " + script + " done"), std::string::npos) << log;
}

TEST_F(ScriptRun, TheConsoleCommandStartsAScriptFromItsOwnMoment) {
  std::string script = Write("later.txt", "0 key down Space\n0 wait frames 2\n0 key up Space\n");
  std::string log;
  ASSERT_EQ(Run("--exec 'input " + script + "'", 20, &log), 0) << log;
  size_t command = Find(log, "\ninput " + script + "\n");
  size_t down = Find(log, "key down Space");
  ASSERT_NE(command, std::string::npos) << log;
  ASSERT_NE(down, std::string::npos) << log;
  EXPECT_LT(command, down);
  // All three script lines are at time 0, so the gap of two frames comes from the wait alone.
  EXPECT_EQ(FrameOf(log, "key up Space") - FrameOf(log, "key down Space"), 2) << log;

  Run("--exec 'input " + (dir / "missing.txt").string() + "'", 5, &log);
  EXPECT_NE(Find(log, "input: " + (dir / "missing.txt").string() + ": cannot be read"), std::string::npos) << log;
}

TEST_F(ScriptRun, AMalformedScriptIsRefusedBeforeTheRunStarts) {
  struct Case {
    std::string text;
    std::string says;
  };
  const Case cases[] = {
      {"0 key down W\n# fine so far\n1 key down Nokey\n", ":3: unknown key 'Nokey'"},
      {"0 touch up 2\n", ":1: finger 2 is not down"},
  };
  for (const Case& c : cases) {
    std::string script = Write("bad.txt", c.text);
    std::string log, err;
    EXPECT_EQ(Run("--input '" + script + "'", 5, &log, &err), 2) << c.text;
    // rfind with position 0 can match only at the start, so stderr must begin with this message,
    // script path and line number included.
    EXPECT_EQ(err.rfind("voltrane: --input: " + script + c.says, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line\n" << err;
    // An absent log reads as empty and passes here too.
    EXPECT_EQ(log.find("Refreshe rate"), std::string::npos) << "nothing ran\n" << log;
  }
}

}  // namespace
