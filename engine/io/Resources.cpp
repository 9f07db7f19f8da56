#include "engine/io/Resources.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "engine/core/Platform.h"

namespace engine {
namespace {

std::map<std::string, std::vector<uint8_t>>& Memory() {
  static std::map<std::string, std::vector<uint8_t>> m;
  return m;
}

constexpr const char* kExtensions[] = {"", ".txt", ".png", ".ttf", ".otf", ".glb", ".ogg", ".bin", ".webp"};

// True when OK holds for every '/'-separated part of P (empty parts included).
template <typename Ok>
bool EveryPart(std::string_view p, Ok ok) {
  for (size_t start = 0; start <= p.size();) {
    size_t end = p.find('/', start);
    if (end == std::string_view::npos) end = p.size();
    if (!ok(p.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

// Resource paths are our own names, never outside input, but refuse anything that climbs out
// of the data folder all the same.
bool SafePath(const std::string& p) {
  if (p.empty() || p.front() == '/') return false;
  return EveryPart(p, [](std::string_view part) { return part != ".."; });
}

// True when no part of P is empty or "." (the game's own names always are), so that P with an
// extension appended is already in normal form and needs no rewriting before the lookup.
bool PlainPath(const std::string& p) {
  return EveryPart(p, [](std::string_view part) { return !part.empty() && part != "."; });
}

// The files below the data folder, listed once: the game asks for many paths that do not exist
// (optional sounds, models some weapons lack) and each would cost a stat per known extension.
// The folder is the application's own and changes only by Relist().
struct Index {
  std::mutex mutex;
  std::string base;
  bool built = false;
  std::unordered_set<std::string> files;  // relative, '/'-separated
};

Index& Files() {
  static Index i;
  return i;
}

// Lists BASE unless it is the folder listed already; false when it holds no file at all.
bool Indexed(Index& i, const std::string& base) {
  if (!i.built || i.base != base) {
    i.files.clear();
    i.base = base;
    i.built = true;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(base, std::filesystem::directory_options::skip_permission_denied, ec);
    for (const std::filesystem::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
      std::error_code fec;
      if (it->is_regular_file(fec)) i.files.insert(it->path().lexically_relative(base).generic_string());
    }
  }
  return !i.files.empty();
}

}  // namespace

std::string Resources::Resolve(const std::string& path) {
  if (!SafePath(path)) return {};
  const std::string& base = Application::DataPath();
  Index& i = Files();
  std::lock_guard<std::mutex> lock(i.mutex);
  if (!Indexed(i, base)) return {};
  const bool plain = PlainPath(path);
  // One buffer for every candidate: a lookup that finds nothing (most do) allocates nothing more.
  thread_local std::string rel;
  for (const char* ext : kExtensions) {
    if (plain) {
      rel.assign(path).append(ext);
    } else {
      rel = std::filesystem::path(path + ext).lexically_normal().generic_string();
    }
    if (i.files.count(rel) > 0) return (std::filesystem::path(base) / rel).string();
  }
  return {};
}

std::optional<std::vector<uint8_t>> Resources::ReadBytes(const std::string& path) {
  if (auto it = Memory().find(path); it != Memory().end()) return it->second;
  std::string f = Resolve(path);
  if (f.empty()) return std::nullopt;
  // One read of the whole file: the packs are megabytes, and reading them a character at a time
  // through stream iterators was most of what the loader spent on them.
  std::ifstream in(f, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::vector<uint8_t> data(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(data.data()), size);
  data.resize(static_cast<size_t>(in.gcount()));  // a file cut short meanwhile gives what it has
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

void Resources::Relist() {
  Index& i = Files();
  std::lock_guard<std::mutex> lock(i.mutex);
  i.built = false;
}

}  // namespace engine
