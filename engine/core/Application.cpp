#include <filesystem>

#include "engine/core/Platform.h"

namespace engine {
namespace {
std::string dataPath;
}

std::string Application::DataPath() {
  if (!dataPath.empty()) return dataPath;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "data";
  return (exe.parent_path() / "data").string();
}

void Application::SetDataPath(const std::string& path) { dataPath = path; }

}  // namespace engine
