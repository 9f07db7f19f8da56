// The CPU cost of one headless frame of a match in the real start scene: ten described players
// (nine remote avatars smoothed towards positions that arrive every frame, animated, firing) and
// a hundred pooled objects in use, against the same start scene with an empty match. Run by
// hand: build/bin/bench_match.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/runtime/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "game/state/Config.h"
#include "game/core/Game.h"
#include "game/net/Client.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"
#include "bench/Pooled.h"
#include "tests/support/NetPeer.h"

namespace {

using testpeer::Bytes;
using testpeer::Encode;
using namespace gamemsg;

void ToClient(const Bytes& m) {
  Client::ProcessData(m);
}

// The start scene booted headless, signed out, in a match of PLAYERS with POOLED objects in use.
struct Match {
  std::string prefs = (std::filesystem::temp_directory_path() / ("bench_match_" + std::to_string(::getpid()))).string();
  engine::Platform platform;
  engine::FrameLoop loop{platform};
  int players;

  Match(int players_, int pooled) : players(players_) {
    engine::log::SetQuiet(true);
    game::DefineSettings();
    engine::Settings::Set("content.startup", "none");
    engine::Settings::Set("prefs.file", prefs);
    engine::Settings::Set("master.port", "1");
    game::Boot();
    for (int i = 0; i < 3; ++i) loop.RunFrame(1.0f / 60.0f);
    // On a real map: its colliders answer the tracers' and footsteps' rays.
    ToClient(Encode(RecvAuth{0, 0, "map6"}));
    for (int i = 0; i < 2000 && engine::Scene::CurrentName() != "map6"; ++i) {
      loop.RunFrame(1.0f / 60.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (engine::Scene::CurrentName() != "map6") std::fprintf(stderr, "bench_match: map6 did not open\n");
    for (int id = 0; id < players; ++id) {
      ToClient(Encode(RecvPlayerInfo{id, "p" + std::to_string(id), 10}));
      ToClient(Encode(RecvPlayerUpdate{id, id % 2, id % 4, 100, 100, {0, 4, 5, 17}, {255, 255, 255, 255}}));
      ToClient(Encode(RecvChangeWeapon{id, 0}));
      ToClient(Encode(RecvHealth{id, 100, 0}));
      if (id != 0) ToClient(Encode(RecvSpawn{id, static_cast<float>(id), 0, 0, 0, 300}));
    }
    bench::HoldPooled(pooled);
    loop.RunFrame(1.0f / 60.0f);
  }
  ~Match() {
    game::Shutdown();
    engine::Settings::ResetAll();
    std::remove(prefs.c_str());
  }
  // One frame: every remote player reports a new place, a third of them fire.
  void Frame(int n) {
    for (int id = 1; id < players; ++id) {
      float a = static_cast<float>(n) * 0.02f + static_cast<float>(id);
      ToClient(Encode(RecvPos{id, std::sin(a) * 8.0f, 0.1f, std::cos(a) * 8.0f, 0, a * 57.0f, KeyBase::plus_z}));
      if ((n + id) % 3 == 0) ToClient(Encode(RecvAttack{id, {}}));
    }
    loop.RunFrame(1.0f / 60.0f);
  }
};

void Run(benchmark::State& state, int players, int pooled) {
  Match m(players, pooled);
  int n = 0;
  for (auto _ : state) m.Frame(n++);
  state.counters["pooled"] = static_cast<double>(GOP::po.size());
  int avatars = 0;
  for (const auto& s : PLC::cs->pl) avatars += s && s->po ? 1 : 0;
  state.counters["avatars"] = avatars;
}

void BM_EmptyMatchFrame(benchmark::State& state) { Run(state, 0, 0); }
void BM_MatchFrame10Players100Pooled(benchmark::State& state) { Run(state, 10, 100); }

BENCHMARK(BM_EmptyMatchFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchFrame10Players100Pooled)->Unit(benchmark::kMicrosecond);

}  // namespace
