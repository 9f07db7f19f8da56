/*
 * Checks numbers and reports refusals for command lines; an empty string from the check means the
 * text passed.
 */
#include "engine/core/CommandLine.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/core/Paths.h"

namespace engine {

std::string NotNegativeNumber(const std::string& text) {
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character it cannot use, so "5x" yields 5 and the end pointer
  // reveals the tail; "inf" parses too, hence isfinite.
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v))
    return "expected a number, got " + text;
  return v < 0 ? "must not be negative, got " + text : std::string();
}

int RefuseCommandLine(std::string_view program, std::string what) {
  for (char& c : what)
    if (c == '\n' || c == '\r') c = ' ';
  fmt::print(stderr, "{}: {}\n", program, what);
  return 2;
}

std::string VersionLine(std::string_view program) { return std::string(program) + " " + std::string(paths::Version()); }

}  // namespace engine
