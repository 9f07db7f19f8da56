// Pieces the programs' command lines share (the client and the tools parse theirs with CLI11):
// checks that name a fault plainly, and the one way a command line is refused.
#pragma once
#include <CLI/CLI.hpp>

#include <string>
#include <string_view>

namespace engine {

/// Why TEXT is not a finite number that is 0 or more ("expected a number, got x", "must not be
/// negative, got -1"), or empty when it is one.
std::string NotNegativeNumber(const std::string& text);

/// A CLI11 check for a number that is 0 or more (CLI11's own range text is unreadable).
inline CLI::Validator NotNegative() {
  return CLI::Validator([](std::string& text) { return NotNegativeNumber(text); }, "NUMBER >= 0");
}

/// "PROGRAM VERSION": what --version prints.
std::string VersionLine(std::string_view program);

/// Gives APP the --version flag every program has.
inline void AddVersionFlag(CLI::App& app, std::string_view program) { app.set_version_flag("--version", VersionLine(program)); }

/// A refusal of the command line: one line "PROGRAM: WHAT" on stderr, with WHAT's line breaks
/// folded into spaces; returns the exit status of a refusal, 2.
int RefuseCommandLine(std::string_view program, std::string what);

}  // namespace engine
