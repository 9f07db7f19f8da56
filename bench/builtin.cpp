// Built-in sounds: decoding every weapon clip the weapon table loads when content is ready
// (the start-up cost of the sound set) against copying the same amount of decoded sound.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/Decode.h"

namespace {

struct Clips {
  std::vector<std::vector<uint8_t>> files;
  size_t pcmBytes = 0;
  double seconds = 0;
};

// Every "Sounds/w/*.ogg" of the built data folder, read once.
const Clips& WeaponClips() {
  static Clips c = [] {
    Clips out;
    std::filesystem::path dir = std::filesystem::path(VOLTRANE_BENCH_DATA) / "Sounds" / "w";
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".ogg") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
      std::ifstream in(p, std::ios::binary);
      out.files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (auto clip = engine::DecodeOgg("x", out.files.back(), nullptr)) {
        out.pcmBytes += clip->samples.size() * sizeof(int16_t);
        out.seconds += clip->length();
      }
    }
    return out;
  }();
  return c;
}

void BM_DecodeWeaponSounds(benchmark::State& s) {
  const Clips& c = WeaponClips();
  for (auto _ : s)
    for (const auto& f : c.files) benchmark::DoNotOptimize(engine::DecodeOgg("x", f, nullptr));
  s.counters["clips"] = static_cast<double>(c.files.size());
  s.counters["audio_s"] = c.seconds;
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * c.pcmBytes));
}

// The baseline: copying as many bytes as the decoded clips hold.
void BM_CopyDecodedSize(benchmark::State& s) {
  const Clips& c = WeaponClips();
  std::vector<uint8_t> a(c.pcmBytes, 1), b(c.pcmBytes);
  for (auto _ : s) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * c.pcmBytes));
}

}  // namespace

BENCHMARK(BM_DecodeWeaponSounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyDecodedSize)->Unit(benchmark::kMillisecond);
