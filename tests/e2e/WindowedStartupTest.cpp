// The real client's windowed start-up: the loading screen's frames that would show what the
// window already shows are not drawn again, while every frame still runs and a screenshot's
// frame is always drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
  const std::string said = "first frame after loading shown at ";
  const size_t at = log.find(said);
  ASSERT_NE(at, std::string::npos) << log;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  double seconds = 0;
  long frames = 0, drawn = 0;
  ASSERT_EQ(std::sscanf(line.c_str() + said.size(), "%lf s (frame %ld, %ld drawn)", &seconds, &frames, &drawn), 3)
      << line;
  // The loader's frame waits still run as frames: some three hundred for the built-in packs.
  EXPECT_GT(frames, 250) << line;
  EXPECT_GE(drawn, 3) << line << ": the first loading frame, the screenshot's and the menu's at least";
  EXPECT_LT(drawn, frames / 2) << line << ": most loading frames repeat the one before";
  // The screenshot's frame came in the middle of identical frames and was drawn all the same.
  EXPECT_NE(log.find("Screenshot - frame 40 saved"), std::string::npos) << log;
  // The window shows the app icon.
  EXPECT_NE(log.find("Window - icon " + std::string(VOLTRANE_BIN_DIR) + "/data/vt_icon.png (256 x 256)"), std::string::npos) << log;
  engine::TexturePtr png = engine::ReadPngFile(shot);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 320);
}
