/*
 * Asks the C library to trim its heap and the kernel for the peak resident size.
 */
#include "engine/core/Memory.h"

#include <malloc.h>
#include <sys/resource.h>

namespace engine {

void CollectMemory() { malloc_trim(0); }

size_t PeakResidentBytes() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  return static_cast<size_t>(u.ru_maxrss) * 1024;  // Linux reports kilobytes
}

}  // namespace engine
