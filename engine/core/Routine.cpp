#include "engine/core/Routine.h"

#include <cstdint>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

struct Entry {
  Routine::Handle handle;
  const void* owner;
  uint64_t since;  // the tick count when it started
};
std::vector<Entry> running;
uint64_t ticks = 0;

// Resumes H once; returns false when the routine has finished (and was destroyed).
bool Step(Routine::Handle h) {
  h.resume();
  if (h.promise().error) {
    try {
      std::rethrow_exception(h.promise().error);
    } catch (const std::exception& e) {
      Log("Routine - ended by exception: {}", e.what());
    } catch (...) {
      Log("Routine - ended by an unknown exception");
    }
    h.destroy();
    return false;
  }
  if (h.done()) {
    h.destroy();
    return false;
  }
  return true;
}

}  // namespace

void Routines::Start(Routine routine, const void* owner) {
  Routine::Handle h = routine.Release();
  if (!h) return;
  if (Step(h)) running.push_back({h, owner, ticks});
}

void Routines::Tick() {
  size_t n = running.size();
  for (size_t i = 0; i < n && i < running.size(); ++i) {
    Routine::Handle h = running[i].handle;
    // Started in this frame (before the tick): its first wait lasts until the next frame.
    if (!h || running[i].since == ticks) continue;
    auto& ready = h.promise().ready;
    if (ready && !ready()) continue;
    if (!Step(h)) running[i].handle = {};
  }
  std::erase_if(running, [](const Entry& e) { return !e.handle; });
  ++ticks;
}

void Routines::StopAll(const void* owner) {
  for (auto& e : running) {
    if (e.handle && e.owner == owner) {
      e.handle.destroy();
      e.handle = {};
    }
  }
}

void Routines::Clear() {
  for (auto& e : running)
    if (e.handle) e.handle.destroy();
  running.clear();
}

size_t Routines::Count() {
  size_t n = 0;
  for (auto& e : running) n += e.handle ? 1 : 0;
  return n;
}

}  // namespace engine
