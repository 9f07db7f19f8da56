// voltrane-sfx DATADIR: synthesises every built-in sound of the game and writes it as
// DATADIR/<resource path>.ogg; --list prints the paths with their lengths and levels.
#include <CLI/CLI.hpp>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/core/CommandLine.h"
#include "tools/sfx/Sounds.h"

namespace {

// Writes only what changed, so that the data folder's files keep their times otherwise.
bool WriteIfChanged(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  {
    // The block closes this reader before the same path is reopened for writing; a file that
    // doesn't exist yet skips the comparison.
    std::ifstream in(p, std::ios::binary);
    if (in) {
      std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (old == bytes) return true;
    }
  }
  // With ec passed, a failure here doesn't throw; if the folder is still missing, the open below
  // fails and the result is false.
  std::error_code ec;
  std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Synthesises the game's built-in sounds"};
  engine::AddVersionFlag(app, "voltrane-sfx");
  std::string dir;
  bool list = false;
  app.add_option("datadir", dir, "the application's data folder")->required();
  app.add_flag("--list", list, "print each clip's length and levels as well");
  CLI11_PARSE(app, argc, argv);

  const auto& all = sfx::Catalogue();
  // Both vectors get their full size before the threads start, so each worker fills its own slots
  // without a lock.
  std::vector<std::vector<uint8_t>> bytes(all.size());
  std::vector<std::string> info(all.size());
  std::atomic<size_t> next{0};
  std::atomic<bool> ok{true};
  auto work = [&] {
    // The atomic increment gives each index to one worker; with 3 clips and 8 threads, five
    // threads draw 3 or more at once and stop.
    for (size_t i; (i = next++) < all.size();) {
      bytes[i] = sfx::RenderOgg(all[i]);
      sfx::Clip c = sfx::Render(all[i]);
      if (bytes[i].empty()) ok = false;
      char line[256];
      std::snprintf(line, sizeof line, "%-44s %5.2f s  peak %6.1f dB  loudness %6.1f dB  %6zu bytes", all[i].path.c_str(),
                    c.seconds(), sfx::PeakDb(c.samples()), sfx::LoudnessDb(c.samples(), c.rate()), bytes[i].size());
      info[i] = line;
    }
  };
  // hardware_concurrency may return 0, which becomes 1 thread; 16 becomes 8.
  unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < n; ++i) pool.emplace_back(work);
  // The slots may be read only after all workers have finished.
  for (auto& t : pool) t.join();

  size_t total = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    total += bytes[i].size();
    // An empty result is never written, so a file already at that path stays as it was. The loop
    // goes on to the remaining clips, and the exit code becomes 1.
    if (bytes[i].empty() || !WriteIfChanged(std::filesystem::path(dir) / (all[i].path + ".ogg"), bytes[i])) {
      std::fprintf(stderr, "voltrane-sfx: cannot make %s\n", all[i].path.c_str());
      ok = false;
    }
    if (list) std::printf("%s\n", info[i].c_str());
  }
  if (list) std::printf("%zu clips, %zu bytes\n", all.size(), total);
  return ok ? 0 : 1;
}
