// Process memory: handing freed memory back to the system, and the peak resident size.
#pragma once
#include <cstddef>

namespace engine {

/// Returns the allocator's free pages to the system (the content loader runs it before each
/// pack, to keep the peak low on phones).
void CollectMemory();

/// The largest resident set size of the process so far, in bytes (0 where unknown).
size_t PeakResidentBytes();

}  // namespace engine
