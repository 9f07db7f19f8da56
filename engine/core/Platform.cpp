/*
 * Runs frames back to back on the calling thread, sleeping only when the next one is not yet due.
 */
#include "engine/core/Platform.h"

#include <chrono>
#include <thread>

#include "engine/core/Time.h"

namespace engine {

void Platform::RunLoop(const std::function<double()>& frame) {
  for (double due; (due = frame()) >= 0;) {
    double now = Time::Now();
    if (due > now) std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
  }
}

}  // namespace engine
