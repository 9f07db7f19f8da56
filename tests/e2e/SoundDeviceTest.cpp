// The real client's sound device: opened when there is a window, silent without one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ClientRun : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("runtime_test_" + std::to_string(::getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  int runs = 0;
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Run(const std::string& args) {
    std::string log = (dir / ("client" + std::to_string(++runs) + ".log")).string();
    // The null backend of OpenAL Soft is a device that plays into nothing.
    std::string cmd = "SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null timeout 60 '" + std::string(VOLTRANE_BIN_DIR) +
                      "/voltrane' --frames 5 --size 320x180 --set content.startup=none --set prefs.file='" +
                      (dir / "prefs").string() + "' --log '" + log + "' " + args + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

}  // namespace

TEST_F(ClientRun, WindowedRunsPlayOnADeviceAndHeadlessRunsAreSilent) {
  std::string windowed = Run("");
  EXPECT_NE(windowed.find("Audio - playing on"), std::string::npos) << windowed;
  std::string headless = Run("--headless");
  EXPECT_NE(headless.find("Audio - no window: sound is off"), std::string::npos) << headless;
  EXPECT_EQ(headless.find("Audio - playing on"), std::string::npos);
}
