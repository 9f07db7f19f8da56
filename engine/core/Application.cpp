/*
 * Answers where the data lives: a non-empty path that was set wins, else a default looked up once.
 */
#include "engine/core/Paths.h"
#include "engine/core/Platform.h"

namespace engine {
namespace {
std::string dataPath;
}

const std::string& Application::DataPath() {
  if (!dataPath.empty()) return dataPath;
  static const std::string found = paths::DefaultDataDir();
  return found;
}

void Application::SetDataPath(const std::string& path) { dataPath = path; }

}  // namespace engine
