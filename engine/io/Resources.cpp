#include "engine/io/Resources.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/core/Platform.h"

namespace engine {
namespace {

std::map<std::string, std::vector<uint8_t>>& Memory() {
  static std::map<std::string, std::vector<uint8_t>> m;
  return m;
}

constexpr const char* kExtensions[] = {"", ".txt", ".png", ".ttf", ".otf", ".glb", ".ogg", ".bin", ".webp"};

// Resource paths are our own names, never outside input, but refuse anything that climbs out
// of the data folder all the same.
bool SafePath(const std::string& p) {
  if (p.empty() || p.front() == '/') return false;
  for (const auto& part : std::filesystem::path(p))
    if (part == "..") return false;
  return true;
}

}  // namespace

std::string Resources::Resolve(const std::string& path) {
  if (!SafePath(path)) return {};
  std::filesystem::path base(Application::DataPath());
  for (const char* ext : kExtensions) {
    std::filesystem::path f = base / (path + ext);
    std::error_code ec;
    if (std::filesystem::is_regular_file(f, ec)) return f.string();
  }
  return {};
}

std::optional<std::vector<uint8_t>> Resources::ReadBytes(const std::string& path) {
  if (auto it = Memory().find(path); it != Memory().end()) return it->second;
  std::string f = Resolve(path);
  if (f.empty()) return std::nullopt;
  std::ifstream in(f, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return data;
}

std::optional<std::string> Resources::ReadText(const std::string& path) {
  auto b = ReadBytes(path);
  if (!b) return std::nullopt;
  return std::string(b->begin(), b->end());
}

bool Resources::Exists(const std::string& path) {
  return Memory().count(path) > 0 || !Resolve(path).empty();
}

void Resources::Add(const std::string& path, std::vector<uint8_t> bytes) { Memory()[path] = std::move(bytes); }
void Resources::AddText(const std::string& path, const std::string& text) {
  Memory()[path] = std::vector<uint8_t>(text.begin(), text.end());
}
void Resources::Remove(const std::string& path) { Memory().erase(path); }
void Resources::ClearMemory() { Memory().clear(); }

}  // namespace engine
