#include "engine/core/Paths.h"

#include <cstdlib>
#include <filesystem>

namespace engine::paths {
namespace fs = std::filesystem;

namespace {

// $VARIABLE when set and absolute (the XDG rule: a relative one is ignored), else ~/FALLBACK.
std::string Base(const char* variable, const char* fallback, std::string_view sub) {
  fs::path base;
  if (const char* x = std::getenv(variable); x && *x == '/') {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = fs::path(h) / fallback;
  } else {
    base = ".";
  }
  return (base / sub).string();
}

}  // namespace

std::string_view Version() { return VOLTRANE_VERSION; }

const std::string& ExecutableDir() {
  // The executable does not move while it runs: its folder is read once.
  static const std::string dir = [] {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
  }();
  return dir;
}

bool Installed() {
  std::error_code ec;
  return !fs::is_directory(fs::path(ExecutableDir()) / "data", ec);
}

std::string DefaultDataDir() {
  const fs::path exe(ExecutableDir());
  if (!Installed()) return (exe / "data").string();
  return (exe / VOLTRANE_DATA_FROM_BIN).lexically_normal().string();
}

std::string UserData(std::string_view sub) { return Base("XDG_DATA_HOME", ".local/share", sub); }
std::string UserCache(std::string_view sub) { return Base("XDG_CACHE_HOME", ".cache", sub); }
std::string UserState(std::string_view sub) { return Base("XDG_STATE_HOME", ".local/state", sub); }

}  // namespace engine::paths
