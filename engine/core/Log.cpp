#include "engine/core/Log.h"

#include <atomic>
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
// Quiet with neither a file nor a listener: kept up to date under the lock by every change of
// those three; read without it by every line.
std::atomic<bool> discarding = false;

void Destinations() { discarding.store(quiet && !file && listeners.empty(), std::memory_order_relaxed); }
}  // namespace

bool Discarding() { return discarding.load(std::memory_order_relaxed); }

void Write(std::string_view text) {
  if (Discarding()) return;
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
  Destinations();
  return nextListener++;
}

void RemoveListener(int id) {
  std::lock_guard lock(mutex);
  std::erase_if(listeners, [id](const auto& l) { return l.first == id; });
  Destinations();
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
  Destinations();
  return true;
}

void CloseFile() {
  std::lock_guard lock(mutex);
  if (file) std::fclose(file);
  file = nullptr;
  Destinations();
}

void SetQuiet(bool q) {
  std::lock_guard lock(mutex);
  quiet = q;
  Destinations();
}

}  // namespace engine::log
