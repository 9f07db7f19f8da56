// Arbitrary bytes as a content pack: opening must fail cleanly or succeed, never crash, hang or
// read out of bounds. Seeds: the built packs (unscrambled), see scripts/fuzz.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/Pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  // Smaller bounds than the game's, so that the fuzzer spends its time on structure.
  engine::ArchiveLimits limits;
  limits.maxEntrySize = 4u << 20;
  limits.maxTotalSize = 8u << 20;
  std::string err;
  auto pack = engine::Pack::Open(std::move(bytes), &err, limits);
  if (pack) {
    // Whatever opened must be well formed enough to be instantiated.
    for (const auto& t : pack->templates) (void)t->Validate();
  }
  return 0;
}
