// Arbitrary bytes as an object template (.glb): the reader rejects or accepts, and what it
// accepts passes the template's own checks.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/assets/Gltf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  engine::GlbResolver r;
  std::string err;
  auto t = engine::ReadGlb("fuzz", bytes, r, &err);
  if (t && !t->Validate().empty()) std::abort();  // the reader must never hand out a bad template
  return 0;
}
