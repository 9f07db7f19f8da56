#include "engine/core/Log.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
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

// The kept log and its rotation.
struct Kept {
  std::FILE* f = nullptr;
  std::string path;
  uint64_t size = 0, maxBytes = 0;
  int keep = 0;
} kept;

// The last lines, for a crash report: fixed storage that a signal handler reads without the lock.
constexpr size_t kRecentLines = 64, kRecentWidth = 240;
char recent[kRecentLines][kRecentWidth];
std::atomic<uint64_t> recentNext = 0;

// Quiet with neither a file nor a listener: kept up to date under the lock by every change of
// those; read without it by every line.
std::atomic<bool> discarding = false;

void Destinations() { discarding.store(quiet && !file && !kept.f && listeners.empty(), std::memory_order_relaxed); }

const char* LevelName(Level l) {
  switch (l) {
    case Level::Warning: return "WARN ";
    case Level::Error: return "ERROR";
    default: return "INFO ";
  }
}

// "2027-01-05 05:20:53.123" (UTC).
std::string Stamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char out[80];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return out;
}

// FILE.1 .. FILE.KEEP move up by one (the last one is dropped), FILE becomes FILE.1, and a new
// FILE is started. Under the lock.
void Rotate() {
  std::fclose(kept.f);
  kept.f = nullptr;
  std::error_code ec;
  for (int i = kept.keep - 1; i >= 1; --i)
    std::filesystem::rename(kept.path + "." + std::to_string(i), kept.path + "." + std::to_string(i + 1), ec);
  if (kept.keep > 0) std::filesystem::rename(kept.path, kept.path + ".1", ec);
  else std::filesystem::remove(kept.path, ec);
  kept.f = std::fopen(kept.path.c_str(), "a");
  kept.size = 0;
}

}  // namespace

bool Discarding() { return discarding.load(std::memory_order_relaxed); }

void Write(std::string_view text, Level level) {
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
  if (kept.f) {
    const std::string head = Stamp() + " " + LevelName(level) + " ";
    const size_t bytes = head.size() + line.size() + 1;
    // A line that would take the file past its size starts the next file.
    if (kept.size > 0 && kept.size + bytes > kept.maxBytes) Rotate();
    if (kept.f) {
      std::fwrite(head.data(), 1, head.size(), kept.f);
      std::fwrite(line.data(), 1, line.size(), kept.f);
      std::fputc('\n', kept.f);
      std::fflush(kept.f);
      kept.size += bytes;
    }
  }
  const uint64_t n = recentNext.load(std::memory_order_relaxed);
  char* slot = recent[n % kRecentLines];
  const size_t len = std::min(line.size(), kRecentWidth - 1);
  std::memcpy(slot, line.data(), len);
  slot[len] = '\0';
  recentNext.store(n + 1, std::memory_order_release);
  for (auto& [id, l] : listeners) l(line);
}

size_t CopyRecent(char* out, size_t capacity) {
  const uint64_t end = recentNext.load(std::memory_order_acquire);
  size_t at = 0;
  for (uint64_t i = end > kRecentLines ? end - kRecentLines : 0; i < end; ++i) {
    const char* line = recent[i % kRecentLines];
    for (size_t k = 0; k < kRecentWidth && line[k] && at + 1 < capacity; ++k) out[at++] = line[k];
    if (at + 1 < capacity) out[at++] = '\n';
  }
  return at;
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
    Write("Log - cannot open log file " + path, Level::Error);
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

bool OpenKept(const std::string& path, uint64_t maxBytes, int keep) {
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) {
    Write("Log - cannot open the kept log " + path, Level::Error);
    return false;
  }
  struct stat st {};
  const uint64_t size = ::fstat(fileno(f), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  std::lock_guard lock(mutex);
  if (kept.f) std::fclose(kept.f);
  kept = {f, path, size, maxBytes, keep};
  Destinations();
  return true;
}

void CloseKept() {
  std::lock_guard lock(mutex);
  if (kept.f) std::fclose(kept.f);
  kept.f = nullptr;
  Destinations();
}

void SetQuiet(bool q) {
  std::lock_guard lock(mutex);
  quiet = q;
  Destinations();
}

}  // namespace engine::log
