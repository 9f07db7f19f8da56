// Typed settings with defaults, set from the command line (--set NAME=VALUE) and listed by --help.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

/// A registry of named settings. The application defines every name once with its type, default
/// and help text; values then come from the command line. Reading an undefined name is a bug and
/// throws std::logic_error.
class Settings {
 public:
  using Value = std::variant<int, float, std::string>;

  /// What a value must be, beyond its type: empty for a good value, else what is expected (as in
  /// "0 to 65535"), which the refusal names.
  using Check = std::function<std::string(const Value&)>;

  struct Entry {
    std::string name;
    Value value;
    Value defaultValue;
    std::string help;
    Check check;
  };

  /// Defines NAME with a default; defining it again keeps the first definition.
  static void Define(const std::string& name, Value defaultValue, std::string help, Check check = {});

  /// Checks for Define: an int in LO..HI; a float in LO..HI; a text that is one of CHOICES.
  static Check IntRange(int lo, int hi);
  static Check FloatRange(float lo, float hi);
  static Check OneOf(std::vector<std::string> choices, std::string expected);

  /// Parses "NAME=VALUE" and sets it; returns an error text, empty on success.
  static std::string SetFromText(const std::string& assignment);

  /// Sets an already defined setting from text, converting it to the setting's type; a text that
  /// does not parse whole as that type, or a value its check refuses, leaves the setting as it was.
  static std::string Set(const std::string& name, const std::string& text);

  static int GetInt(const std::string& name);
  static float GetFloat(const std::string& name);
  static std::string GetString(const std::string& name);
  static bool IsDefault(const std::string& name);

  /// Every setting in name order, for --help.
  static std::vector<Entry> All();

  /// Restores every setting to its default (tests).
  static void ResetAll();

 private:
  static std::map<std::string, Entry>& Table();
  static const Entry& Find(const std::string& name);
};

}  // namespace engine
