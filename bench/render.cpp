// The rendered frame of a match: the real start scene in a window of SDL's offscreen driver
// (Mesa's software GL) at 1280x720, on map6 with ten players (nine remote avatars running round
// the yard and firing, the local player alive in first person facing them, with its weapon and
// the HUD) and a
// hundred pooled effects in use (decals, tracers, bursts, explosions). The CPU time is the whole
// process's (the rasteriser's threads included) per frame, at each quality; each frame waits for
// the one before it to be drawn, as the client does. Then the overdraw: fragments shaded per
// pixel of the scene, counted by the renderer, on each of the seven maps from its spectator
// viewpoint and in first person at its first spawn point among nine players.
// Run by hand: build/bin/bench_render (the content must be built first). The master port is 1,
// where nothing listens; nothing else is dialled. To look at what is measured,
// BENCH_RENDER_SHOT=FRAME:FILE saves frame FRAME as a PNG; each run says on stderr which frames
// its timed loop covers.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/render/Overdraw.h"
#include "engine/render/WindowPlatform.h"
#include "engine/runtime/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "game/content/CLoader.h"
#include "game/content/Map.h"
#include "game/state/Config.h"
#include "game/core/Game.h"
#include "game/menus/GUIMain.h"
#include "game/player/GUIOptions.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"
#include "bench/Pooled.h"
#include "tests/support/ClientDispatch.h"
#include "tools/devserver/MapInfo.h"

namespace {

using testpeer::Dispatch;
using namespace gamemsg;

// The start scene in a 1280x720 window, its start-up content loaded, on MAP.
struct RenderedMatch {
  std::string prefs =
      (std::filesystem::temp_directory_path() / ("bench_render_" + std::to_string(::getpid()))).string();
  std::unique_ptr<engine::Platform> platform;
  std::optional<engine::FrameLoop> loop;
  std::string map;
  std::optional<devserver::MapInfo> info;

  explicit RenderedMatch(std::string map_) : map(std::move(map_)) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::log::SetQuiet(true);
    game::DefineSettings();
    engine::Settings::Set("prefs.file", prefs);
    engine::Settings::Set("master.port", "1");
    engine::Settings::Set("seed", "7");
    engine::Application::SetDataPath(std::string(VOLTRANE_BIN_DIR) + "/data");
    engine::WindowOptions o;
    if (const char* shot = std::getenv("BENCH_RENDER_SHOT"); shot && std::strchr(shot, ':'))
      o.screenshots.push_back({std::atol(shot), std::strchr(shot, ':') + 1});
    platform = engine::CreateWindowPlatform(o);
    if (!platform) {
      std::fprintf(stderr, "bench_render: no window with a GLES 3 context\n");
      std::exit(1);
    }
    game::Boot();
    loop.emplace(*platform);
    for (int i = 0; i < 3000 && !CLoader::proceed; ++i) Frame();
    std::string err;
    info = devserver::MapInfo::Load(VOLTRANE_MAP_DIR, map, &err);
    if (!info || info->spawns[0].empty() || info->spawns[1].empty()) {
      std::fprintf(stderr, "bench_render: no description of %s: %s (build the content first)\n", map.c_str(), err.c_str());
      std::exit(1);
    }
    // Into the match as a game server's answer takes a player there: the menus and their
    // backdrop go.
    GUIMain::HideAll();
    GUIMain::SetActive(false);
    GUIMain::SetActiveCamera(false);
    Dispatch(RecvAuth{0, devserver::MapInfo::ModeOf(map), map});
    for (int i = 0; i < 3000 && (engine::Scene::CurrentName() != map || Map::loading); ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (engine::Scene::CurrentName() != map) {
      std::fprintf(stderr, "bench_render: %s did not open\n", map.c_str());
      std::exit(1);
    }
    for (int i = 0; i < 60; ++i) Frame();  // two seconds: what the map brings up has come
  }
  ~RenderedMatch() {
    loop.reset();
    game::Shutdown();
    platform.reset();
    engine::Settings::ResetAll();
    std::remove(prefs.c_str());
  }
  void Frame() { loop->RunFrame(1.0f / 30.0f); }

  // PLAYERS described and spawned: the local player 0 at LOCAL (by default the first spawn point
  // of team 0), the others at the next points of their teams (in turn), all with their primary
  // weapons.
  void Spawn(int players, std::optional<devserver::Spawn> local = std::nullopt) {
    int next[2] = {1, 0};
    for (int id = 0; id < players; ++id) {
      int team = id % 2;
      Dispatch(RecvPlayerInfo{id, "p" + std::to_string(id), 10});
      Dispatch(RecvPlayerUpdate{id, team, id % 4, 100, 100, {0, 4, 5, 17}, {255, 255, 255, 255}});
      Dispatch(RecvChangeWeapon{id, 0});
      Dispatch(RecvHealth{id, 100, 0});
      const auto& points = info->spawns[team];
      const devserver::Spawn& s =
          id == 0 ? local.value_or(points[0]) : points[static_cast<size_t>(next[team]++) % points.size()];
      Dispatch(RecvSpawn{id, s.pos.x, s.pos.y, s.pos.z, s.yaw, 300});
    }
    for (int i = 0; i < 60; ++i) Frame();  // two seconds: what the map brings up has come
  }

  // One frame: every remote player runs round the middle of map6's yard, a third of them fire.
  void MatchFrame(int n, int players) {
    for (int id = 1; id < players; ++id) {
      float a = static_cast<float>(n) * 0.02f + static_cast<float>(id);
      Dispatch(RecvPos{id, std::sin(a) * 6.0f, 0.1f, 2.0f + std::cos(a) * 6.0f, 0, a * 57.0f, KeyBase::plus_z});
      if ((n + id) % 3 == 0) Dispatch(RecvAttack{id, {}});
    }
    Frame();
  }

  // The overdraw of the next frame drawn with the view on.
  double CountOverdraw() {
    engine::Overdraw::show = true;
    Frame();
    engine::Overdraw::show = false;
    double v = engine::Overdraw::perPixel;
    Frame();
    return v;
  }
};

// The match frame at quality QUALITY (0 low, 1 medium, 2 high) with its own render scale.
void BM_MatchFrame(benchmark::State& state) {
  RenderedMatch m("map6");
  GUIOptions::quality = static_cast<int>(state.range(0));
  GUIOptions::Apply();
  constexpr int kPlayers = 10;
  // In the south of the yard, facing north (where a new body looks) at the others as they run
  // round its middle.
  m.Spawn(kPlayers, devserver::Spawn{{-6.0f, 0.1f, -10.0f}, 0.0f});
  bench::HoldPooled(100);
  for (int i = 0; i < 30; ++i) m.MatchFrame(i, kPlayers);  // textures and meshes uploaded
  int n = 0;
  long first = engine::Time::frameCount + 1;
  for (auto _ : state) m.MatchFrame(n++, kPlayers);
  std::fprintf(stderr, "bench_render: quality %d timed frames %ld to %ld\n", GUIOptions::quality, first,
               static_cast<long>(engine::Time::frameCount));
  state.counters["overdraw"] = m.CountOverdraw();
  int avatars = 0;
  for (const auto& p : PLC::cs->pl) avatars += p && p->po ? 1 : 0;
  state.counters["avatars"] = avatars;
}

// The mean overdraw of the seven maps, each from its spectator viewpoint and in first person at
// its first spawn point among nine players, at full scale.
void BM_Overdraw(benchmark::State& state) {
  const char* maps[] = {"map2", "map3", "map4", "map5", "map6", "map7", "map8"};
  double sum = 0, worst = 0;
  int views = 0;
  for (auto _ : state) {
    for (const char* name : maps) {
      RenderedMatch m(name);
      GUIOptions::quality = 2;
      GUIOptions::Apply();
      double spectator = m.CountOverdraw();
      m.Spawn(9);
      double first = m.CountOverdraw();
      state.counters[std::string(name) + "_spec"] = spectator;
      state.counters[std::string(name) + "_fp"] = first;
      sum += spectator + first;
      worst = std::max({worst, spectator, first});
      views += 2;
    }
  }
  state.counters["mean"] = sum / views;
  state.counters["worst"] = worst;
}

BENCHMARK(BM_MatchFrame)->ArgName("quality")->Arg(0)->Arg(1)->Arg(2)->Iterations(300)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Overdraw)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
