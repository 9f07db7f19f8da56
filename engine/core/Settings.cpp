/*
 * Holds named settings in one process-wide table and converts text into the type each was defined
 * with. Define fixes a setting's type through its default and attaches an optional check; Set
 * parses a text as that type, runs the check and only then stores the value, so a refusal changes
 * nothing. The getters need a name that is already defined and must ask for the type of its
 * default.
 */
#include "engine/core/Settings.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace engine {

std::map<std::string, Settings::Entry>& Settings::Table() {
  // Built on first use, so Define also works from static initialisers of other source files.
  static std::map<std::string, Entry> table;
  return table;
}

void Settings::Define(const std::string& name, Value defaultValue, std::string help, Check check) {
  Table().try_emplace(name, Entry{name, defaultValue, defaultValue, std::move(help), std::move(check)});
}

Settings::Check Settings::IntRange(int lo, int hi) {
  return [lo, hi](const Value& v) {
    const int* i = std::get_if<int>(&v);
    return i && *i >= lo && *i <= hi ? std::string() : fmt::format("{} to {}", lo, hi);
  };
}

Settings::Check Settings::FloatRange(float lo, float hi) {
  return [lo, hi](const Value& v) {
    const float* f = std::get_if<float>(&v);
    // NaN fails both comparisons and is refused.
    return f && *f >= lo && *f <= hi ? std::string() : fmt::format("a number from {} to {}", lo, hi);
  };
}

Settings::Check Settings::OneOf(std::vector<std::string> choices, std::string expected) {
  return [choices = std::move(choices), expected = std::move(expected)](const Value& v) {
    const std::string* t = std::get_if<std::string>(&v);
    for (const std::string& c : choices)
      if (t && *t == c) return std::string();
    return expected;
  };
}

const Settings::Entry& Settings::Find(const std::string& name) {
  auto it = Table().find(name);
  if (it == Table().end()) throw std::logic_error("undefined setting " + name);
  return it->second;
}

std::string Settings::SetFromText(const std::string& assignment) {
  // Splits at the first =, so a=b=c sets a to "b=c", and a= passes an empty text.
  auto eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) return "expected NAME=VALUE, got \"" + assignment + "\"";
  return Set(assignment.substr(0, eq), assignment.substr(eq + 1));
}

std::string Settings::Set(const std::string& name, const std::string& text) {
  auto it = Table().find(name);
  if (it == Table().end()) return "unknown setting \"" + name + "\"";
  Entry& e = it->second;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  Value value;
  // The alternative held now is the setting's type; the assignment at the end keeps it, as value
  // is parsed to match.
  if (std::holds_alternative<int>(e.value)) {
    int v = 0;
    auto r = std::from_chars(first, last, v);
    // "12x" parses as 12 but stops before the end, so it is refused.
    if (r.ec != std::errc() || r.ptr != last) return "setting " + name + " needs an integer, got \"" + text + "\"";
    value = v;
  } else if (std::holds_alternative<float>(e.value)) {
    float v = 0;
    auto r = std::from_chars(first, last, v);
    // from_chars accepts "inf" and "nan", so they are turned away here.
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
      return "setting " + name + " needs a number, got \"" + text + "\"";
    value = v;
  } else {
    value = text;
  }
  if (e.check) {
    std::string expected = e.check(value);
    if (!expected.empty()) return "setting " + name + " needs " + expected + ", got \"" + text + "\"";
  }
  e.value = std::move(value);
  return {};
}

// Asking for another type than the defined one throws std::bad_variant_access.
int Settings::GetInt(const std::string& name) { return std::get<int>(Find(name).value); }
float Settings::GetFloat(const std::string& name) { return std::get<float>(Find(name).value); }
std::string Settings::GetString(const std::string& name) { return std::get<std::string>(Find(name).value); }
bool Settings::IsDefault(const std::string& name) {
  const Entry& e = Find(name);
  // Compares values, so a setting explicitly set to its default still counts as default.
  return e.value == e.defaultValue;
}

std::vector<Settings::Entry> Settings::All() {
  std::vector<Entry> out;
  for (auto& [_, e] : Table()) out.push_back(e);
  return out;
}

void Settings::ResetAll() {
  for (auto& [_, e] : Table()) e.value = e.defaultValue;
}

}  // namespace engine
