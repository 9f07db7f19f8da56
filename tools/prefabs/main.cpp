// voltrane-prefabs CONTENT DATADIR: builds the built-in object templates, materials, textures
// and scenes (Prefabs.h) from the sources under CONTENT into the data folder DATADIR.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "engine/core/CommandLine.h"
#include "tools/prefabs/Prefabs.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") return std::puts(engine::VersionLine("voltrane-prefabs").c_str()) < 0;
  if (argc != 3) {
    std::fprintf(stderr, "usage: voltrane-prefabs CONTENT DATADIR\n");
    return 2;
  }
  try {
    for (const auto& o : prefabs::BuildAll(argv[1])) {
      std::filesystem::path p = std::filesystem::path(argv[2]) / o.path;
      std::filesystem::create_directories(p.parent_path());
      // Unchanged files are left alone, so that their times say when they last changed.
      std::ifstream in(p, std::ios::binary);
      if (in && std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == o.bytes) continue;
      in.close();
      std::ofstream out(p, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(o.bytes.data()), static_cast<std::streamsize>(o.bytes.size()));
      if (!out) throw std::runtime_error("cannot write " + p.string());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "voltrane-prefabs: %s\n", e.what());
    return 1;
  }
  return 0;
}
