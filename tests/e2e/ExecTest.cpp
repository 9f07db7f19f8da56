// Runs the real client headless and reads its log: --exec lines reach the console after LoadEnd.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct HeadlessRun : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("exec_test_" + std::to_string(::getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs the client with ARGS (each already shell-quoted) for a few frames, with no master server
  // (a closed port); returns the log.
  std::string Run(const std::string& args) {
    std::string log = (dir / "client.log").string();
    std::string cmd = "timeout 60 '" + std::string(VOLTRANE_BIN_DIR) + "/voltrane' --headless --frames 10" +
                      " --set content.startup=none --set master.port=1 --set prefs.file='" + (dir / "prefs").string() + "' --log '" +
                      log + "' " + args + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << cmd;
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

size_t LineAt(const std::string& log, const std::string& line) { return log.find("\n" + line + "\n"); }

}  // namespace

TEST_F(HeadlessRun, ExecLinesRunInOrderAfterLoadEnd) {
  std::string log = Run("--exec 'fps_max 10' --exec 'vsync 2'");
  size_t loadEnd = log.find("ContentLoader.Editor.LoadEnd");
  size_t fps = LineAt(log, "fps_max 10");
  size_t vsync = LineAt(log, "vsync 2");
  size_t said = LineAt(log, "set vsync = 2");
  ASSERT_NE(loadEnd, std::string::npos) << log;
  ASSERT_NE(fps, std::string::npos) << log;
  ASSERT_NE(vsync, std::string::npos) << log;
  ASSERT_NE(said, std::string::npos) << log;
  EXPECT_LT(loadEnd, fps);
  EXPECT_LT(fps, vsync);
  EXPECT_LT(vsync, said);
}

TEST_F(HeadlessRun, TheLanguageSettingPicksTheShippedFile) {
  EXPECT_NE(Run("--set lang=uk").find("local_ru with"), std::string::npos);
  std::filesystem::remove(dir / "client.log");
  std::string log = Run("--set lang=de");
  EXPECT_NE(log.find("local_en with"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lang - no language file"), std::string::npos) << log;
}

// A line that is no command is said to be one, in the log as on the console, and the run goes on.
TEST_F(HeadlessRun, AnUnknownExecLineIsSaidToBeUnknown) {
  std::string log = Run("--exec 'nosuch 1' --exec 'fps_max' --exec 'vsync 2'");
  size_t unknown = LineAt(log, "unknown command: nosuch");
  size_t words = LineAt(log, "fps_max: wrong number of words");
  ASSERT_NE(unknown, std::string::npos) << log;
  ASSERT_NE(words, std::string::npos) << log;
  EXPECT_LT(LineAt(log, "nosuch 1"), unknown);
  EXPECT_NE(LineAt(log, "set vsync = 2"), std::string::npos) << "the lines after it still run";
}

// "poligon" opens the built-in test ground over the menu, then dials the local game server
// (a closed port here: the client says so and stays up).
TEST_F(HeadlessRun, PoligonOpensTheTestGround) {
  std::string log = Run("--set game.port=1 --exec poligon");
  EXPECT_NE(log.find("Scene - built-in scene test"), std::string::npos) << log;
  EXPECT_EQ(log.find("no scene named test"), std::string::npos) << log;
  EXPECT_EQ(log.find("Builtin - error"), std::string::npos) << log;
}
