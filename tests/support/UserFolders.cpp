// Every test process gets user folders of its own: XDG_DATA_HOME, XDG_CACHE_HOME and
// XDG_STATE_HOME point below a fresh temporary folder, removed at the end, so that tests running
// in parallel (and the clients and servers they start, which inherit them) never share
// preferences, downloaded packs, logs or crash reports, nor touch the user's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class UserFolders : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("vt-user-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    for (const char* v : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      std::filesystem::path dir = root_ / v;
      std::filesystem::create_directories(dir);
      ::setenv(v, dir.c_str(), 1);
    }
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

 private:
  std::filesystem::path root_;
};

// Registered before main runs; gtest owns and deletes it.
[[maybe_unused]] const auto* registered = ::testing::AddGlobalTestEnvironment(new UserFolders);

}  // namespace
