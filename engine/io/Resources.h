// Built-in resources: files shipped in the application's data folder, found by path.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// Looks up "GUI/logo", "local_en", "internal/android/weapon_ak47_0" and the like below
/// Application::DataPath(): first the exact path, then the path with one of the known extensions
/// (.txt .png .ttf .otf .glb .ogg .bin .webp). Entries added in memory (tests) win over files.
class Resources {
 public:
  static std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path);
  static std::optional<std::string> ReadText(const std::string& path);
  static bool Exists(const std::string& path);
  /// The file that PATH resolves to, or empty.
  static std::string Resolve(const std::string& path);

  /// Adds or replaces an in-memory resource (tests).
  static void Add(const std::string& path, std::vector<uint8_t> bytes);
  static void AddText(const std::string& path, const std::string& text);
  static void Remove(const std::string& path);
  static void ClearMemory();
  /// The data folder has more files than when it was first listed (the web build's second data
  /// file arrived): the next lookup lists it again.
  static void Relist();
};

}  // namespace engine
