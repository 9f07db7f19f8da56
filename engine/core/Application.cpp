#include <filesystem>

#include "engine/core/Platform.h"

namespace engine {
namespace {
std::string dataPath;
}

const std::string& Application::DataPath() {
  if (!dataPath.empty()) return dataPath;
  // The executable does not move while it runs: its folder is read once.
  static const std::string beside = [] {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("data") : (exe.parent_path() / "data").string();
  }();
  return beside;
}

void Application::SetDataPath(const std::string& path) { dataPath = path; }

}  // namespace engine
