#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/Utf8.h"

namespace engine::log {
namespace {
std::mutex mutex;
std::FILE* file = nullptr;
bool quiet = false;
std::vector<std::pair<int, std::function<void(std::string_view)>>> listeners;
int nextListener = 1;
}  // namespace

void Write(std::string_view text) {
  // One call, one line: whatever the text holds (a server's string with "\r\n" or a terminal
  // escape sequence) it cannot start a line of its own or reach the terminal raw.
  const std::string line = utf8::EscapeControls(text);
  std::lock_guard lock(mutex);
  if (!quiet) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  if (file) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fflush(file);
  }
  for (auto& [id, l] : listeners) l(line);
}

int AddListener(std::function<void(std::string_view)> listener) {
  std::lock_guard lock(mutex);
  listeners.emplace_back(nextListener, std::move(listener));
  return nextListener++;
}

void RemoveListener(int id) {
  std::lock_guard lock(mutex);
  std::erase_if(listeners, [id](const auto& l) { return l.first == id; });
}

bool OpenFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) {
    Write("Log - cannot open log file " + path);
    return false;
  }
  std::lock_guard lock(mutex);
  if (file) std::fclose(file);
  file = f;
  return true;
}

void CloseFile() {
  std::lock_guard lock(mutex);
  if (file) std::fclose(file);
  file = nullptr;
}

void SetQuiet(bool q) {
  std::lock_guard lock(mutex);
  quiet = q;
}

}  // namespace engine::log
