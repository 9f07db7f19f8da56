// The web build's process memory: the WebAssembly memory grows and never shrinks, so freed memory
// stays with the allocator, and its size is the peak.
#include <emscripten/heap.h>

#include "engine/core/Memory.h"

namespace engine {

void CollectMemory() {}

size_t PeakResidentBytes() { return emscripten_get_heap_size(); }

}  // namespace engine
