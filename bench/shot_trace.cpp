// The shot trace of a six-pellet shotgun on a built map (map2) with ten players standing about:
// each pellet's ray, the way back to the eye, the head probe, the hits recorded. Goal: at most
// 50 us a shot.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "bench/MapPack.h"
#include "engine/assets/Pack.h"
#include "engine/core/Random.h"
#include "engine/physics/Components.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Components.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/GameObject.h"
#include "game/economy/GUIInv.h"
#include "game/player/GUIOptions.h"
#include "game/weapons/Shooter.h"
#include "game/weapons/ShotTrace.h"
#include "game/world/PLC.h"

namespace {

struct Range {
  std::unique_ptr<engine::Pack> pack;
  engine::GameObject* camera = nullptr;
  std::map<uint64_t, int> boxes;  // hit-box object -> roster index
};

// Ten soldiers' hit boxes (body 0..1.88 m, head above it) in two rows down the middle of map2,
// the shooter at the south spawn looking north at them.
Range& Built() {
  static Range r = [] {
    Range out;
    out.pack = bench::OpenMap2("bench_shot_trace");
    engine::Instantiate(*out.pack->scene);
    engine::GameObject::Create("Core")->AddComponent<PLC>();
    PLC::cs->localID = 0;
    for (int id = 0; id < 10; ++id) {
      PLC::Create(id, "p", 1);
      PLC::UpdatePlayer(id, id == 0 ? 0 : 1, 0, 100, 100, {2, 4, 5, 17}, {255, 255, 255, 255});
      if (id == 0) continue;
      glm::vec3 feet((id % 3 - 1) * 1.5f, 0.1f, -16.0f + (id / 3) * 3.0f);
      PLC::GetPlayer(id)->currPos = feet;
      engine::GameObject* root = engine::GameObject::Create("soldier");
      root->layer = engine::PhysicsLayers::kAvatars;
      root->transform.localPosition = feet;
      auto* b = root->AddComponent<engine::BoxCollider>();
      b->isTrigger = true;
      b->size = {0.6f, 1.88f, 0.46f};
      b->center = {0, 0.94f, 0};
      engine::GameObject* head = engine::GameObject::Create("Bip001 Head", root);
      head->layer = engine::PhysicsLayers::kAvatars;
      head->transform.localPosition = {0, 1.695f, 0};
      auto* h = head->AddComponent<engine::BoxCollider>();
      h->isTrigger = true;
      h->size = {0.27f, 0.28f, 0.29f};
      out.boxes[root->id()] = id;
    }
    engine::GameObject* body = engine::GameObject::Create("body");
    body->layer = engine::PhysicsLayers::kBodies;
    body->transform.localPosition = {0, 0.1f, -22};
    out.camera = engine::GameObject::Create("camera", body);
    out.camera->transform.localPosition = {0, 1.6256f, 0};
    out.camera->AddComponent<engine::Camera>();
    Shooter::rig.camera = out.camera->handle();
    Shooter::rig.controller = body->handle();
    static GUIInv inv;
    inv.PostAwake();
    Shooter::InitWeapons();
    GUIOptions::blood = 0;  // the splashes are effects, not the trace
    ShotTrace::targets.playerOf = [](const engine::GameObject* o) -> std::optional<int> {
      for (; o; o = o->transform.parent() ? o->transform.parent()->gameObject : nullptr)
        if (auto it = Built().boxes.find(o->id()); it != Built().boxes.end()) return it->second;
      return std::nullopt;
    };
    ShotTrace::targets.poolOf = nullptr;
    ShotTrace::targets.create = nullptr;
    ShotTrace::targets.flinch = nullptr;
    engine::PhysicsWorld::Current().Sync();
    return out;
  }();
  return r;
}

// One shot of six pellets with the shotgun's offsets, aimed at PITCH/YAW degrees.
void Shot(benchmark::State& state, float pitch, float yaw) {
  Range& r = Built();
  r.camera->transform.SetLocalEulerAngles({pitch, yaw, 0});
  Weapon& spas = *Shooter::Get(2);
  engine::PhysicsWorld& world = engine::PhysicsWorld::Current();
  std::vector<AttackData> hits;
  engine::Random::Seed(3);
  size_t total = 0;
  const glm::vec3 fwd = r.camera->transform.forward();
  for (auto _ : state) {
    hits.clear();
    for (int i = 0; i < 6; ++i) {
      float a = i == 0 ? 0.05f : 0.2f;
      glm::vec3 off(engine::Random::Range(-a, a), engine::Random::Range(-a, a), 0.0f);
      ShotTrace::Trace(world, Shooter::rig, spas, fwd + off, off, hits);
    }
    total += hits.size();
    benchmark::DoNotOptimize(hits.data());
  }
  state.counters["hits_per_shot"] = benchmark::Counter(static_cast<double>(total) / static_cast<double>(state.iterations()));
}

// Into the crowd: most pellets strike a player (line back, head band, probe).
void BM_ShotgunIntoTheCrowd(benchmark::State& state) { Shot(state, 2.0f, 0.0f); }
// Past them along the map: the pellets fly to the far walls.
void BM_ShotgunAcrossTheMap(benchmark::State& state) { Shot(state, -3.0f, 30.0f); }
// Into the floor just ahead: short rays, every pellet a world hit.
void BM_ShotgunIntoTheFloor(benchmark::State& state) { Shot(state, 40.0f, 0.0f); }

}  // namespace

BENCHMARK(BM_ShotgunIntoTheCrowd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShotgunAcrossTheMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShotgunIntoTheFloor)->Unit(benchmark::kMicrosecond);
