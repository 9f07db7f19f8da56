// The built map2 pack (bin/Maps/data beside the benchmark) that benchmarks measure a real map on;
// a benchmark without it says so and ends, since the content must be built first.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Pack.h"

namespace bench {

inline std::unique_ptr<engine::Pack> OpenMap2(const char* benchmark) {
  auto exe = std::filesystem::read_symlink("/proc/self/exe");
  auto path = exe.parent_path() / "Maps" / "data" / "map2_v0.webp";
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string err;
  std::unique_ptr<engine::Pack> pack = engine::Pack::Open(std::move(bytes), &err);
  if (!pack || !pack->scene) {
    std::fprintf(stderr, "%s: cannot open %s: %s (build the content first)\n", benchmark, path.c_str(), err.c_str());
    std::exit(1);
  }
  return pack;
}

}  // namespace bench
