// Persistent key-value preferences (integers, floats, strings) in one file, written atomically.
#pragma once
#include <optional>
#include <string>

namespace engine {

/// The preference store. Changes are kept in memory and written by Flush() (the frame loop calls
/// it once per frame when something changed, and at exit). A write goes to a temporary file that
/// is then renamed over the old one, so a crash never leaves a broken file. The file is created
/// readable and writable by its owner only, since it holds the per-installation sign-in token.
class Prefs {
 public:
  /// Opens the store at PATH (missing file: empty store). Unreadable lines are skipped and logged.
  static void Open(const std::string& path);

  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();

  static int GetInt(const std::string& key, int fallback = 0);
  static float GetFloat(const std::string& key, float fallback = 0.0f);
  static std::string GetString(const std::string& key, const std::string& fallback = {});
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);

  /// Writes the store if it changed since the last write; returns false when the write failed.
  static bool Flush();

  /// The default location: prefs in the user's data folder (paths::UserData).
  static std::string DefaultPath();

  static const std::string& Path();
};

}  // namespace engine
