// The real client, headless: a player opens the settings from the top bar, moves the sensitivity
// slider and picks high quality, 60 frames a second and the 3D scene at half resolution, saves,
// and quits; the next start reads the same values back from the preference file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The console's quit, typed, so that a run ends as soon as its script is done.
const std::string kQuit = "0 key down F10\n0.1 key up F10\n0.2 text quit\n0.3 key down Return\n0.4 key up Return\n";

struct SettingsRestart : ::testing::Test {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("settings_e2e_" + std::to_string(::getpid()));
  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // One run of the client at 1280 x 720 with SCRIPT (if any) until it quits; returns its log.
  std::string Run(const std::string& script) {
    std::filesystem::remove(dir / "client.log");
    std::string input;
    if (!script.empty()) {
      std::ofstream(dir / "play.txt") << script;
      input = " --input '" + (dir / "play.txt").string() + "'";
    }
    std::string cmd = "timeout 60 '" + std::string(VOLTRANE_BIN_DIR) +
                      "/voltrane' --headless --size 1280x720 --seconds 30 --set content.startup=none --exec skipauth"
                      " --set master.port=1 --set prefs.file='" + (dir / "prefs").string() + "' --log '" +
                      (dir / "client.log").string() + "'" + input + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd;
    return Read(dir / "client.log");
  }
};

}  // namespace

TEST_F(SettingsRestart, SavedSettingsComeBackAtTheNextStart) {
  std::string first = Run(std::string(
      "0 wait log skipauth\n"
      "0.3 mouse at 1246 33\n"  // the settings icon of the top bar
      "0.4 mouse down left\n"
      "0.5 mouse up left\n"
      "0.8 mouse at 486 250\n"  // the sensitivity thumb at 5.0 ...
      "0.9 mouse down left\n"
      "1.0 mouse at 441 250\n"  // ... dragged to 3.125
      "1.1 mouse up left\n"
      "1.3 mouse at 1194 250\n"  // high quality
      "1.4 mouse down left\n"
      "1.5 mouse up left\n"
      "1.7 mouse at 1075 304\n"  // 60 frames a second
      "1.8 mouse down left\n"
      "1.9 mouse up left\n"
      "1.95 mouse at 1031 466\n"  // the 3D resolution at 50 %
      "2.0 mouse down left\n"
      "2.05 mouse up left\n"
      "2.1 mouse at 880 600\n"  // save
      "2.2 mouse down left\n"
      "2.3 mouse up left\n"
      "2.3 wait log quality 2, frame rate 1\n"
      "0.2 key down Escape\n"  // back to the home screen
      "0.3 key up Escape\n"
      "0.5 wait frames 2\n") +
      kQuit);
  // The start, the opening of the screen, then the save read everything back at once.
  const std::string saved =
      "Settings - sens 3.1, zoom sens 5.0, volume 0.5, quality 2, frame rate 1, ragdoll 0, invert 0, full screen 0, "
      "render scale 50";
  ASSERT_NE(first.find("Settings - sens 5.0, zoom sens 5.0, volume 0.5, quality 0, frame rate 0"), std::string::npos)
      << first;
  ASSERT_NE(first.find(saved), std::string::npos) << first;

  std::string second = Run("0 wait log skipauth\n0.5 wait frames 1\n" + kQuit);
  EXPECT_NE(second.find(saved), std::string::npos) << second;
  EXPECT_EQ(second.find("quality 0"), std::string::npos) << second;
}
