// The real client's sound device: opened when there is a window, silent without one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/ClientRun.h"

namespace {

// Launches the client for five frames per run in a directory of the test's own and judges its
// sound only by the text each run returns, first as it comes and then with --headless.
struct ClientRun : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("runtime_test_" + std::to_string(::getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Counted up before use: the first run is given client1.log and the second client2.log, so
  // neither run's lines can be taken for the other's.
  int runs = 0;
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Run(const std::string& args) {
    return e2e::RunWindowed(dir, dir / ("client" + std::to_string(++runs) + ".log"),
                            "--frames 5 --set content.startup=none " + args);
  }
};

}  // namespace

TEST_F(ClientRun, WindowedRunsPlayOnADeviceAndHeadlessRunsAreSilent) {
  std::string windowed = Run("");
  EXPECT_NE(windowed.find("Audio - playing on"), std::string::npos) << windowed;
  std::string headless = Run("--headless");
  EXPECT_NE(headless.find("Audio - no window: sound is off"), std::string::npos) << headless;
  // The silent line alone would not rule out a device having been opened as well.
  EXPECT_EQ(headless.find("Audio - playing on"), std::string::npos);
}
