// The real client's windowed start-up: the loading screen's frames that would show what the
// window already shows are not drawn again, while every frame still runs and a screenshot's
// frame is always drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "engine/render/Png.h"
#include "tests/e2e/ClientRun.h"

namespace {

struct WindowedStartup : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("windowed_startup_" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Run(const std::string& args) { return e2e::RunWindowed(dir, dir / "client.log", args); }
};

}  // namespace

TEST_F(WindowedStartup, UnchangedLoadingFramesAreNotDrawnAgain) {
  const std::string shot = (dir / "loading.png").string();
  // Ended by the first frame after loading, however many frames a slow machine takes to get there.
  std::string log = Run("--seconds 60 --exec quit --screenshot 40:" + shot);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(first frame after loading shown at [0-9.]+ s \(frame (\d+), (\d+) drawn\))")))
      << log;
  long frames = std::stol(m[1]), drawn = std::stol(m[2]);
  // The loader's frame waits still run as frames: some three hundred for the built-in packs.
  EXPECT_GT(frames, 250) << m[0];
  EXPECT_GE(drawn, 3) << m[0] << ": the first loading frame, the screenshot's and the menu's at least";
  EXPECT_LT(drawn, frames / 2) << m[0] << ": most loading frames repeat the one before";
  // The screenshot's frame came in the middle of identical frames and was drawn all the same.
  EXPECT_NE(log.find("Screenshot - frame 40 saved"), std::string::npos) << log;
  engine::TexturePtr png = engine::ReadPngFile(shot);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 320);
}
