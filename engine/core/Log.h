// The one log sink: every line goes to stdout, to the file of --log when one is open (as the
// terminal shows it) and to the kept log in the user's state folder (with its time and level,
// rotated by size); the last lines are also kept in memory for a crash report.
#pragma once
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine::log {

enum class Level { Info, Warning, Error };

/// Writes one line (a trailing newline is added), with control characters escaped
/// (utf8::EscapeControls). Safe to call from any thread.
void Write(std::string_view line, Level level = Level::Info);

/// Opens FILE for appending every later line; returns false (and logs why) when it cannot.
bool OpenFile(const std::string& path);

/// Closes the log file, if any.
void CloseFile();

/// Opens the kept log FILE (its folder is created): every later line is appended with its time
/// (UTC, milliseconds) and level, "2027-01-05 05:20:53.123 INFO  text". A line that would take it
/// past MAXBYTES first moves it to FILE.1 (FILE.1 to FILE.2 and so on, KEEP old files at most) and
/// starts a new FILE. False (and logged) when it cannot be opened.
bool OpenKept(const std::string& path, uint64_t maxBytes = 2u << 20, int keep = 3);
void CloseKept();

/// Copies the last lines written (up to 64, each cut to 240 bytes), oldest first, one per line,
/// into OUT and returns their length. Takes no lock and allocates nothing, so a signal handler
/// may call it; a line written at that very moment may come out torn.
size_t CopyRecent(char* out, size_t capacity);

/// Calls LISTENER with every later line, on the thread that writes it and under the sink's lock
/// (so it must not log, and should be quick). Returns the id that RemoveListener takes.
int AddListener(std::function<void(std::string_view line)> listener);
void RemoveListener(int id);

/// Silences stdout (the file still receives every line); for tests that flood the log.
void SetQuiet(bool quiet);

/// No line would go anywhere (stdout silenced, no file, no listener): Log then formats nothing.
bool Discarding();

}  // namespace engine::log

namespace engine {

/// Formats and writes one log line.
template <typename... Args>
void Log(fmt::format_string<Args...> f, Args&&... args) {
  if (log::Discarding()) return;
  log::Write(fmt::format(f, std::forward<Args>(args)...));
}

/// The same, for something that went wrong but the program goes on (the kept log says WARN).
template <typename... Args>
void LogWarning(fmt::format_string<Args...> f, Args&&... args) {
  if (log::Discarding()) return;
  log::Write(fmt::format(f, std::forward<Args>(args)...), log::Level::Warning);
}

/// The same, for an operation that failed (the kept log says ERROR).
template <typename... Args>
void LogError(fmt::format_string<Args...> f, Args&&... args) {
  if (log::Discarding()) return;
  log::Write(fmt::format(f, std::forward<Args>(args)...), log::Level::Error);
}

}  // namespace engine
