// Content packs: unscrambling against memcpy of the same buffer, opening the largest start-up
// pack, and the whole headless start-up to LoadEnd (wall time and peak memory of the client).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "engine/assets/Pack.h"
#include "engine/core/Platform.h"
#include "engine/io/Resources.h"
#include "game/content/CLoader.h"

// Measures the content path at three scales: a synthetic buffer in memory, one real pack, and a
// whole client process. The buffer cases run at equal sizes, so their byte rates compare directly.
// The pack case reads its file before timing starts, and the start-up case spawns the client as a
// child, which keeps its peak memory apart from the benchmark's own.
extern char** environ;

namespace {

// Fills the buffer with a repeatable pattern: 131 is odd, so 256 neighbouring bytes all differ,
// starting 7, 138, 13 (2 * 131 + 7 = 269, less 256).
std::vector<uint8_t> Buffer(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 131 + 7);
  return b;
}

void BM_UnLoad(benchmark::State& s) {
  std::vector<uint8_t> b = Buffer(static_cast<size_t>(s.range(0)));
  for (auto _ : s) {
    CLoader::UnLoad(b);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations()) * s.range(0));
}

// The baseline: copying the same number of bytes.
void BM_Memcpy(benchmark::State& s) {
  std::vector<uint8_t> a = Buffer(static_cast<size_t>(s.range(0))), b(a.size());
  for (auto _ : s) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations()) * s.range(0));
}

// The largest start-up pack, as the loader gets it: unscramble a copy, then open it.
void BM_OpenLargestPack(benchmark::State& s) {
  std::string largest;
  size_t size = 0;
  for (const auto& n : CLoader::StartupPacks()) {
    auto f = engine::Resources::Resolve("internal/android/" + n);
    if (!f.empty() && std::filesystem::file_size(f) > size) size = std::filesystem::file_size(f), largest = n;
  }
  auto bytes = engine::Resources::ReadBytes("internal/android/" + largest);
  if (!bytes) {
    s.SkipWithError("no built-in packs: build the content first");
    return;
  }
  for (auto _ : s) {
    // UnLoad changes the bytes in place and Open takes them over, so each iteration needs a new
    // copy, whose cost is part of the result.
    std::vector<uint8_t> b = *bytes;
    CLoader::UnLoad(b);
    std::string err;
    auto p = engine::Pack::Open(std::move(b), &err);
    if (!p) s.SkipWithError(err.c_str());
    benchmark::DoNotOptimize(p.get());
  }
  s.SetLabel(largest + " (" + std::to_string(size / 1024) + " KiB)");
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * size));
}

// The real client, headless, from start to LoadEnd ("quit" runs right after it), each time as a
// fresh installation (a new preference file). Its master server is a closed port, so the start
// never waits on whatever else listens on the machine.
void BM_HeadlessStartup(benchmark::State& s) {
  std::string exe = (std::filesystem::path(engine::Application::DataPath()).parent_path() / "voltrane").string();
  const auto prefs = std::filesystem::temp_directory_path() / ("bench_startup_" + std::to_string(::getpid()));
  double peakMiB = 0;
  for (auto _ : s) {
    std::filesystem::remove(prefs);
    std::vector<std::string> args = {exe, "--headless", "--seconds", "60", "--exec", "quit",
                                     "--set", "prefs.file=" + prefs.string(), "--set", "master.port=1"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ) != 0) {
      s.SkipWithError("cannot start the client");
      break;
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    auto dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    posix_spawn_file_actions_destroy(&fa);
    s.SetIterationTime(dt);
    peakMiB = std::max(peakMiB, ru.ru_maxrss / 1024.0);
  }
  std::filesystem::remove(prefs);
  s.counters["peak_MiB"] = peakMiB;
}

}  // namespace

BENCHMARK(BM_UnLoad)->Arg(1 << 20)->Arg(8 << 20);
BENCHMARK(BM_Memcpy)->Arg(1 << 20)->Arg(8 << 20);
BENCHMARK(BM_OpenLargestPack)->Unit(benchmark::kMillisecond);
// Manual time makes the SetIterationTime value count, and the fixed three iterations bound the
// cost, since each is a full client run.
BENCHMARK(BM_HeadlessStartup)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);
