// The command lines of the client and the devserver refuse bad input: one line on stderr naming
// the program and the fault, status 2, nothing run. A screenshot that cannot be written fails
// the run; one whose frame never comes only warns.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The result of one finished run. A status of -1 means there is no exit code, because the pipe
// could not be opened or the command did not exit normally, so it can match none of the codes the
// tests expect (0, 1, 2).
struct Outcome {
  int status = -1;
  std::string err;
};

// Makes S one shell word. Inside single quotes the shell leaves everything alone but the quote
// itself, so each quote closes the word, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs PROGRAM (in the build's bin folder) with ARGS; its stderr, its status. The client's master
// server is a closed port unless ARGS set another.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& env = "") {
  // ENV holds shell assignments and must stay in front, where they apply to timeout and are
  // inherited by the program it starts. A program that hangs is ended after 60 seconds and then
  // fails the status check instead of blocking the suite.
  std::string cmd = env + " timeout 60 " + Quote(std::string(VOLTRANE_BIN_DIR) + "/" + program);
  // Goes ahead of ARGS, so that a test's own master.port comes later on the command line.
  if (program == "voltrane") cmd += " --set master.port=1";
  for (const std::string& a : args) cmd += " " + Quote(a);
  // The order matters: stderr is first pointed at the pipe, then stdout alone is dropped. The
  // other way round both would go to /dev/null and err would stay empty.
  cmd += " 2>&1 >/dev/null";
  Outcome o;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return o;
  char buf[4096];
  // Reads until the pipe closes, before pclose waits, so a program with much to say cannot block
  // on a full pipe. The buffer has no terminating zero, hence the append by length.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) o.err.append(buf, n);
  int st = ::pclose(p);
  // pclose gives a wait status, not an exit code; the code has to be taken out of it and is only
  // valid after a normal exit.
  o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return o;
}

// Gives each test its own folder. The process id and the test's name are both in the path, so
// tests running at the same time in separate processes don't delete each other's files.
struct CommandLine : ::testing::Test {
  fs::path dir = fs::temp_directory_path() /
                 ("cmdline_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  // Only forms the path and creates nothing.
  std::string In(const std::string& name) const { return (dir / name).string(); }
};

// A file that cannot be opened reads as an empty string; the screenshot test polls a log that may
// not exist yet and relies on this.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

// Runs each row of the table as a process of its own and holds its stderr and status against the
// row.
TEST_F(CommandLine, BadInputIsRefusedWithOneLineAndStatusTwo) {
  std::ofstream(In("bad.in")) << "0.5 key down W\nwait 2\n";
  // The length is given because the data ends in a zero byte: built from the bare literal, the
  // string would stop there and hold 9 bytes instead of 10.
  std::ofstream(In("later.vtdemo")) << std::string("VTDEMO\r\n\x07\x00", 10);
  // Never created, so it serves both as a file that cannot be read and as a folder that isn't
  // there.
  const std::string missing = In("missing");
  // The expected text is a prefix, so a row may stop early where the rest of the message doesn't
  // matter, as "--max-connections: " does.
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string says;  // the line, after the program's name
  } cases[] = {
      // The parser's own refusals.
      {"voltrane", {"--bogus"}, "The following argument was not expected: --bogus"},
      {"voltrane", {"--frames"}, "--frames: 1 required"},
      {"voltrane", {"--frames", "-1"}, "--frames: must not be negative, got -1"},
      {"voltrane", {"--frames", "abc"}, "--frames: expected a number, got abc"},
      {"voltrane", {"--seconds", "-0.5"}, "--seconds: must not be negative, got -0.5"},
      // Settings whose value is not one of their type.
      {"voltrane", {"--set", "seed=abc"}, "--set: setting seed needs a whole number"},
      {"voltrane", {"--set", "seed=-1"}, "--set: setting seed needs a whole number"},
      {"voltrane", {"--set", "time.scale=-3"}, "--set: setting time.scale needs a number from 0 to 100, got \"-3\""},
      {"voltrane", {"--set", "time.scale=inf"}, "--set: setting time.scale needs a number, got \"inf\""},
      {"voltrane", {"--set", "lang=xx"}, "--set: setting lang needs a two-letter language code"},
      {"voltrane", {"--set", "master.port=70000"}, "--set: setting master.port needs 0 to 65535, got \"70000\""},
      {"voltrane", {"--set", "game.port=-1"}, "--set: setting game.port needs 0 to 65535, got \"-1\""},
      {"voltrane", {"--set", "game.port=80x"}, "--set: setting game.port needs an integer, got \"80x\""},
      {"voltrane", {"--set", "net.trace=2"}, "--set: setting net.trace needs 0 to 1, got \"2\""},
      {"voltrane", {"--set", "content.startup=some"}, "--set: setting content.startup needs all or none"},
      {"voltrane", {"--set", "nosuch=1"}, "--set: unknown setting \"nosuch\""},
      {"voltrane", {"--set", "noequals"}, "--set: expected NAME=VALUE, got \"noequals\""},
      // Files that cannot be read or written.
      {"voltrane", {"--screenshot", "1:" + missing + "/shot.png"}, "--screenshot: cannot write " + missing + "/shot.png: no folder"},
      {"voltrane", {"--screenshot", "1:" + dir.string()}, "--screenshot: cannot write " + dir.string() + ": " + dir.string() + " is a folder"},
      {"voltrane", {"--screenshot", "0:shot.png"}, "--screenshot: expected FRAME:FILE, got 0:shot.png"},
      {"voltrane", {"--input", In("bad.in")}, "--input: " + In("bad.in") + ":2: "},
      {"voltrane", {"--input", missing}, "--input: " + missing + ": cannot be read"},
      {"voltrane", {"--log", missing + "/log"}, "--log: cannot open " + missing + "/log"},
      {"voltrane", {"--size", "640"}, "--size: expected WxH, got 640"},
      {"voltrane", {"--record", missing + "/a.vtdemo"}, "--record: cannot write " + missing + "/a.vtdemo: no folder"},
      {"voltrane", {"--demo", missing}, "--demo: " + missing + " refused: cannot open it"},
      {"voltrane", {"--demo", In("bad.in")}, "--demo: " + In("bad.in") + " refused: not a demo file"},
      {"voltrane", {"--demo", In("later.vtdemo")}, "--demo: " + In("later.vtdemo") + " refused: made by a later client (format version 7, this client reads up to 1)"},
      // The devserver: ports, timings, folders.
      {"voltrane-devserver", {"--bogus"}, "The following argument was not expected: --bogus"},
      {"voltrane-devserver", {"--master-port", "70000"}, "--master-port: Value 70000 not in range 0 to 65535"},
      {"voltrane-devserver", {"--game-port", "-1"}, "--game-port: Value -1 not in range 0 to 65535"},
      {"voltrane-devserver", {"--content-http-port", "65536"}, "--content-http-port: Value 65536 not in range"},
      {"voltrane-devserver", {"--prep-seconds", "-1"}, "--prep-seconds: must not be negative, got -1"},
      {"voltrane-devserver", {"--round-seconds", "-10"}, "--round-seconds: must not be negative, got -10"},
      {"voltrane-devserver", {"--respawn-seconds", "-1"}, "--respawn-seconds: must not be negative"},
      {"voltrane-devserver", {"--break-seconds", "x"}, "--break-seconds: expected a number, got x"},
      {"voltrane-devserver", {"--queue-wait", "-1"}, "--queue-wait: must not be negative"},
      {"voltrane-devserver", {"--capture-rate", "0"}, "--capture-rate: Value 0 not in range 0.1"},
      {"voltrane-devserver", {"--bot-skill", "expert"}, "--bot-skill: expert not in {easy,normal,hard}"},
      {"voltrane-devserver", {"--content-dir", missing}, "--content-dir: Directory does not exist: " + missing},
      {"voltrane-devserver", {"--map-dir", missing}, "--map-dir: Directory does not exist: " + missing},
      {"voltrane-devserver", {"--max-connections", "0"}, "--max-connections: "},
      {"voltrane-devserver", {"--game-servers", "0"}, "--game-servers: "},
      {"voltrane-devserver", {"--game-port", "65500", "--game-servers", "37"},
       "--game-servers: 37 consecutive ports from 65500 run past 65535"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The short run limits end a program that wrongly accepts its input. The client's go in front,
    // which leaves a bare --frames last on the line, truly without a value.
    if (c.program == "voltrane") args.insert(args.begin(), {"--headless", "--frames", "2", "--set", "content.startup=none"});
    else args.insert(args.end(), {"--data", In("data"), "--seconds", "1"});
    Outcome o = RunProgram(c.program, args);
    const std::string what = c.program + " " + c.args[0];
    EXPECT_EQ(o.status, 2) << what << "\n" << o.err;
    // Must come before the next check: on an empty string size() - 1 wraps round to npos, which is
    // also what find returns, so the one-line check would pass.
    ASSERT_FALSE(o.err.empty()) << what;
    // The first newline must also be the last character; a second line or a missing newline fails.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
    // rfind from position 0 can only match at the very start, which makes this a prefix test.
    EXPECT_EQ(o.err.rfind(c.program + ": " + c.says, 0), 0u) << what << "\n  got: " << o.err << "  want: " << c.says;
  }
  // All devserver rows share this data folder, so one look after the loop covers them all.
  EXPECT_FALSE(fs::exists(In("data"))) << "a refused devserver started nothing";
}

// The counterpart of the refusals: the lowest seed and time scale, and both ends of the port
// range, are accepted.
TEST_F(CommandLine, GoodValuesAtTheEdgesRun) {
  // Each list is taken by value because the shared arguments are inserted into it.
  for (std::vector<std::string> args : {std::vector<std::string>{"--set", "seed=0", "--set", "time.scale=0", "--set", "lang=de"},
                                        std::vector<std::string>{"--set", "game.port=65535", "--set", "master.port=0", "--seconds", "0"}}) {
    args.insert(args.begin(), {"--headless", "--frames", "2", "--set", "content.startup=none", "--set", "prefs.file=" + In("prefs")});
    Outcome o = RunProgram("voltrane", args);
    EXPECT_EQ(o.status, 0) << args[6] << "\n" << o.err;
  }
}

// These runs open a window, on the offscreen video driver, and play on OpenAL Soft's null device.
const char* const kWindowed = "SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null";

// A screenshot whose file cannot be written when its frame comes ends the run with status 1; one
// whose frame never comes is only a warning in the log.
TEST_F(CommandLine, AScreenshotThatCannotBeWrittenFailsTheRun) {
  const std::string shots = In("shots"), log = In("client.log");
  // The folder has to exist at launch, or the command line itself would be refused with status 2
  // and no frame would run.
  fs::create_directories(shots);
  // RunProgram blocks until the client has ended, so the folder must be removed from a second
  // thread. It waits about 10 seconds at most (1000 polls of 10 ms), then removes the folder
  // anyway.
  std::thread remover([&] {
    // The folder goes once the client runs (it was there when the command line was checked).
    for (int i = 0; i < 1000 && ReadFile(log).find("LoadEnd") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    fs::remove_all(shots);
  });
  Outcome o = RunProgram("voltrane",
                  {"--size", "320x240", "--frames", "600", "--set", "content.startup=none", "--set", "prefs.file=" + In("prefs"),
                   "--log", log, "--screenshot", "90:" + shots + "/late.png"},
                  kWindowed);
  // Joined before any check: the thread uses shots and log by reference, and destroying a thread
  // that is still joinable terminates the process.
  remover.join();
  EXPECT_EQ(o.status, 1) << o.err << ReadFile(log);
  EXPECT_EQ(o.err, "voltrane: screenshot " + shots + "/late.png could not be written\n");
  const std::string text = ReadFile(log);
  EXPECT_NE(text.find("Screenshot - cannot write " + shots + "/late.png"), std::string::npos) << text;
  // Shows that frame 90 did come and the write was what failed.
  EXPECT_EQ(text.find("Screenshot - frame 90 never reached"), std::string::npos);

  // Without this, lines of the first run could be mistaken for the second's.
  fs::remove(log);
  // With 3 frames run, the shot of frame 2 is taken and the one of frame 50 cannot be, so one run
  // covers both outcomes.
  o = RunProgram("voltrane",
          {"--size", "320x240", "--frames", "3", "--set", "content.startup=none", "--set", "prefs.file=" + In("prefs"), "--log",
           log, "--screenshot", "2:" + In("early.png"), "--screenshot", "50:" + In("never.png")},
          kWindowed);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists(In("early.png")));
  EXPECT_FALSE(fs::exists(In("never.png")));
  EXPECT_NE(ReadFile(log).find("Screenshot - frame 50 never reached (3 frames ran); " + In("never.png") + " not written"),
            std::string::npos)
      << ReadFile(log);
}
