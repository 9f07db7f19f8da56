// The one log sink: every line goes to stdout and, when a log file is open, to that file.
#pragma once
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace engine::log {

/// Writes one line (a trailing newline is added), with control characters escaped
/// (utf8::EscapeControls). Safe to call from any thread.
void Write(std::string_view line);

/// Opens FILE for appending every later line; returns false (and logs why) when it cannot.
bool OpenFile(const std::string& path);

/// Closes the log file, if any.
void CloseFile();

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

}  // namespace engine
