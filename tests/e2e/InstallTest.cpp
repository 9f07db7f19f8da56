// The installed product: cmake --install into a temporary prefix lays out the programs, the data,
// the desktop entry, the icons, the AppStream metadata, the manual pages and the licences; the
// desktop's validators accept the entry and the metadata; and the installed client, started from
// a folder outside the build tree, finds its data under the prefix and loads to LoadEnd.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/Png.h"
#include "tests/e2e/ClientRun.h"
#include "tests/support/HttpPeer.h"

namespace fs = std::filesystem;

namespace {

// COMMAND's status and what it printed (stdout and stderr).
std::pair<int, std::string> Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return {-1, {}};
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int st = ::pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

struct Installed : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("vt-install-" + std::to_string(::getpid()));
  fs::path prefix = dir / "prefix";
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir / "elsewhere");
    auto [status, out] = Shell("'" VOLTRANE_CMAKE "' --install '" VOLTRANE_BUILD_DIR "' --prefix '" + prefix.string() + "'");
    ASSERT_EQ(status, 0) << out;
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(Installed, LaysOutTheUsualTree) {
  for (const char* f : {"bin/voltrane", "bin/voltrane-devserver", "share/voltrane/local_en.txt", "share/voltrane/vt_icon.png",
                        "share/voltrane/Fonts/RussoOne-Regular.ttf", "share/voltrane/internal/android/weapon_ak47_0",
                        "share/applications/org.voltrane.Voltrane.desktop", "share/metainfo/org.voltrane.Voltrane.metainfo.xml",
                        "share/man/man6/voltrane.6", "share/man/man6/voltrane-devserver.6", "share/doc/voltrane/LICENSE",
                        "share/doc/voltrane/RussoOne-OFL.txt"})
    EXPECT_TRUE(fs::is_regular_file(prefix / f)) << f;
  EXPECT_NE(e2e::ReadFile(prefix / "share/doc/voltrane/LICENSE").find("Copyright (c) the Voltrane developers"), std::string::npos);
  for (int n : {16, 22, 24, 32, 48, 64, 128, 256}) {
    std::string size = std::to_string(n) + "x" + std::to_string(n);
    engine::TexturePtr icon = engine::ReadPngFile((prefix / "share/icons/hicolor" / size / "apps/org.voltrane.Voltrane.png").string());
    ASSERT_TRUE(icon) << size;
    EXPECT_EQ(icon->width, n);
    EXPECT_EQ(icon->height, n);
    EXPECT_GT(icon->GetPixel(n / 2, n / 2).a, 200) << size << ": the icon's middle is drawn";
  }
  // The version is filled into the metadata and the manual pages.
  EXPECT_NE(e2e::ReadFile(prefix / "share/metainfo/org.voltrane.Voltrane.metainfo.xml").find("version=\"" VOLTRANE_VERSION "\""),
            std::string::npos);
  EXPECT_NE(e2e::ReadFile(prefix / "share/man/man6/voltrane.6").find("Voltrane " VOLTRANE_VERSION), std::string::npos);

  auto desktop = Shell("desktop-file-validate '" + (prefix / "share/applications/org.voltrane.Voltrane.desktop").string() + "'");
  EXPECT_EQ(desktop.first, 0) << desktop.second;
  auto meta = Shell("appstreamcli validate --no-net '" + (prefix / "share/metainfo/org.voltrane.Voltrane.metainfo.xml").string() + "'");
  EXPECT_EQ(meta.first, 0) << meta.second;
}

TEST_F(Installed, ProgramsTellTheirVersion) {
  for (const char* program : {"voltrane", "voltrane-devserver"}) {
    auto [status, out] = Shell("'" + (prefix / "bin" / program).string() + "' --version");
    EXPECT_EQ(status, 0) << program;
    EXPECT_EQ(out, std::string(program) + " " VOLTRANE_VERSION "\n");
  }
}

// Started from another folder, with no data beside it, the installed client takes its data from
// the prefix, or from where data.dir points; every server it may dial is a closed loopback port.
TEST_F(Installed, ClientLoadsFromThePrefixOrWhereTheSettingPoints) {
  const std::string closed = std::to_string(testing_support::ClosedPort());
  auto load = [&](const std::string& extra, const fs::path& data) {
    const fs::path log = dir / "client.log";
    fs::remove(log);
    std::string cmd = "cd '" + (dir / "elsewhere").string() + "' && timeout 90 '" + (prefix / "bin/voltrane").string() +
                      "' --headless --seconds 60 --exec quit --set master.host=127.0.0.1 --set master.port=" + closed +
                      " --set game.port=" + closed + " --set content.host=https://127.0.0.1:" + closed +
                      "/vtweb/android --set prefs.file='" + (dir / "prefs").string() + "' --log '" + log.string() + "'" + extra;
    auto [status, out] = Shell(cmd);
    EXPECT_EQ(status, 0) << out;
    const std::string text = e2e::ReadFile(log);
    EXPECT_NE(text.find("voltrane " VOLTRANE_VERSION " (data " + data.string() + ")"), std::string::npos) << text.substr(0, 400);
    EXPECT_EQ(e2e::LinesWith(text, "CLoader - broadcast LoadEnd").size(), 1u) << extra;
    EXPECT_TRUE(e2e::LinesWith(text, "CLoader - error").empty()) << extra;
    EXPECT_TRUE(e2e::LinesWith(text, "Builtin - error").empty()) << extra << ": every built-in resource found";
  };
  load("", prefix / "share/voltrane");
  fs::rename(prefix / "share/voltrane", dir / "moved");
  load(" --set data.dir='" + (dir / "moved").string() + "'", dir / "moved");
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere")) << "nothing is written into the working folder";
}

}  // namespace
