// Work split over a few threads for the moments the main thread would otherwise do it alone
// (a pack's images, a batch of sounds): the caller's thread takes part and returns when all is done.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace engine {

/// Runs WORK(0) .. WORK(COUNT - 1) on this thread and up to HELPERS more (at most three, fewer on
/// a machine with fewer cores); every call has returned when this does.
inline void ForEachInParallel(size_t count, size_t helpers, const std::function<void(size_t)>& work) {
  if (count == 0) return;
  std::atomic<size_t> next{0};
  auto run = [&] {
    for (size_t k; (k = next.fetch_add(1)) < count;) work(k);
  };
  // Asked once: the C library counts the cores by reading the system's files each time.
  static const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  helpers = std::min({helpers, count - 1, cores - 1, size_t{3}});
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (size_t i = 0; i < helpers; ++i) threads.emplace_back(run);
  run();
  for (std::thread& t : threads) t.join();
}

}  // namespace engine
