// The character motor on a built map (map2: walls, containers, stairs, ramps and platforms):
// one motor step per character per iteration, eight characters walking routes over ramps,
// stairs, platforms and along walls. The same walk is run by Bullet's own btKinematicCharacterController
// on the same triangles (it has no ledges, pushes or platforms, and the walk needs none).
// Reported: microseconds per step and, for ours, capsule sweeps per step.
#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/MapPack.h"
#include "engine/assets/Pack.h"
#include "engine/motor/KinematicMotor.h"
#include "engine/motor/PhysicsMotorWorld.h"
#include "engine/physics/Components.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Components.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/GameObject.h"

namespace {

constexpr float kDt = 0.02f;
constexpr int kCharacters = 8;
constexpr float kSpeed = 5.5f;

double Micros(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - since).count();
}

struct Map {
  std::unique_ptr<engine::Pack> pack;
  engine::GameObject* root = nullptr;
  engine::MeshPtr mesh;
  glm::mat4 toWorld{1.0f};
};

Map& LoadedMap() {
  static Map m = [] {
    Map out;
    out.pack = bench::OpenMap2("bench_motor");
    out.root = engine::Instantiate(*out.pack->scene);
    engine::GameObject* world = out.root->transform.Find("world")->gameObject;
    out.mesh = world->GetComponent<engine::MeshRenderer>()->mesh;
    out.toWorld = world->transform.localToWorldMatrix();
    return out;
  }();
  return m;
}

// Routes over map2, as waypoints on the ground plan (x, z): up the south-east ramp onto its
// platform and off its edge; up the stairs onto the balcony and off its front; along the west
// wall into its corner; up the north-west ramp and round the containers. Two characters on
// each, half a route apart.
const std::vector<glm::vec2>& Route(int r) {
  static const std::vector<glm::vec2> routes[4] = {
      {{12, -4}, {12, -12}, {12, -16}, {16.5f, -16}, {16.5f, -6}},
      {{-2.5f, 16}, {-2.5f, 22.5f}, {2, 23.5f}, {2, 18}, {-4, 16}},
      {{-15, -20}, {-17.8f, -24}, {-17.8f, 0}, {-10, 2}, {-12, -20}},
      {{-12, 4}, {-12, 12}, {-12, 16}, {-8, 10}, {-4, -2}, {-8, -10}, {-12, 0}},
  };
  return routes[r];
}

struct Walk {
  int route = 0;
  size_t next = 0;
  float since = 0;
  glm::vec3 start{0.0f};
};

Walk Begin(int i) {
  Walk w;
  w.route = i % 4;
  const auto& r = Route(w.route);
  size_t at = (i / 4) * (r.size() / 2);
  w.start = {r[at].x, 0.1f, r[at].y};
  w.next = (at + 1) % r.size();
  return w;
}

// The direction from POS to the next waypoint, moving on when it is reached or after 5 s.
glm::vec3 Heading(Walk& w, const glm::vec3& pos) {
  const auto& r = Route(w.route);
  glm::vec2 to = r[w.next] - glm::vec2(pos.x, pos.z);
  w.since += kDt;
  if (glm::length(to) < 0.8f || w.since > 5.0f) {
    w.next = (w.next + 1) % r.size();
    w.since = 0;
    to = r[w.next] - glm::vec2(pos.x, pos.z);
  }
  float l = glm::length(to);
  return l > 1e-4f ? glm::vec3(to.x / l, 0, to.y / l) : glm::vec3(0.0f);
}

// The walking rules of the game's controller: ground speed approaches the target with a time
// constant of 1/15 s, gravity 50 m/s² in the air.
struct Walker : engine::CharacterController {
  engine::KinematicMotor* m = nullptr;
  glm::vec3 input{0.0f};
  void UpdateRotation(glm::quat&, float) override {}
  void UpdateVelocity(glm::vec3& v, float dt) override {
    using engine::MotorMath;
    const auto& g = m->grounding();
    glm::vec3 up(0, 1, 0);
    if (g.isStableOnGround) {
      v = MotorMath::TangentToSurface(v, g.groundNormal, up) * glm::length(v);
      glm::vec3 q = MotorMath::SafeNormalize(glm::cross(g.groundNormal, glm::cross(input, up))) * glm::length(input);
      v = glm::mix(v, q * kSpeed, 1.0f - std::exp(-15.0f * dt));
    } else {
      v += MotorMath::ProjectOnPlane(input * kSpeed - v, up) * 5.0f * dt;
      v += glm::vec3(0, -50, 0) * dt;
      v *= 1.0f / (1.0f + 0.1f * dt);
    }
  }
};

void BM_Motor(benchmark::State& state) {
  LoadedMap();
  engine::PhysicsWorld& pw = engine::PhysicsWorld::Current();
  pw.Sync();
  engine::PhysicsMotorWorld world(pw, nullptr, engine::PhysicsLayers::CollisionMask(engine::PhysicsLayers::kBodies));
  std::vector<engine::KinematicMotor> motors(kCharacters);
  std::vector<Walker> walkers(kCharacters);
  std::vector<Walk> walks(kCharacters);
  for (int i = 0; i < kCharacters; ++i) {
    walks[static_cast<size_t>(i)] = Begin(i);
    motors[static_cast<size_t>(i)].SetPosition(walks[static_cast<size_t>(i)].start);
    walkers[static_cast<size_t>(i)].m = &motors[static_cast<size_t>(i)];
  }
  long steps = 0, sweeps = 0;
  float highest = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto i = static_cast<size_t>(steps % kCharacters);
    engine::KinematicMotor& m = motors[i];
    walkers[i].input = Heading(walks[i], m.transientPosition());
    m.Step(walkers[i], world, kDt);
    sweeps += m.sweepsLastStep();
    highest = std::max(highest, m.transientPosition().y);
    ++steps;
  }
  state.counters["us_per_step"] = Micros(start) / static_cast<double>(std::max(1L, steps));
  state.counters["sweeps_per_step"] = static_cast<double>(sweeps) / static_cast<double>(std::max(1L, steps));
  // How high they got (the platforms are 2 m, the balcony 2.5 m), so a walk gone wrong shows.
  state.counters["highest_y"] = highest;
}
BENCHMARK(BM_Motor);

void BM_BulletKinematicCharacter(benchmark::State& state) {
  Map& map = LoadedMap();
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btGhostPairCallback ghostCallback;
  broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostCallback);
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  std::vector<btScalar> verts;
  std::vector<int> idx;
  for (const auto& p : map.mesh->positions) {
    glm::vec3 w = glm::vec3(map.toWorld * glm::vec4(p, 1.0f));
    verts.insert(verts.end(), {w.x, w.y, w.z});
  }
  for (const auto& sub : map.mesh->submeshes)
    for (uint32_t k : sub) idx.push_back(static_cast<int>(k));
  btTriangleIndexVertexArray tiva(static_cast<int>(idx.size() / 3), idx.data(), 3 * sizeof(int),
                                  static_cast<int>(map.mesh->positions.size()), verts.data(), 3 * sizeof(btScalar));
  btBvhTriangleMeshShape mapShape(&tiva, true);
  btCollisionObject mapObj;
  mapObj.setCollisionShape(&mapShape);
  world.addCollisionObject(&mapObj, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);

  // The same capsule: radius 0.5, 2 m tall (1 m between the sphere centres), standing on its
  // origin, stepping 0.5 m, 60 degrees of slope.
  btCapsuleShape capsule(0.5f, 1.0f);
  std::vector<std::unique_ptr<btPairCachingGhostObject>> ghosts;
  std::vector<std::unique_ptr<btKinematicCharacterController>> chars;
  std::vector<Walk> walks(kCharacters);
  for (int i = 0; i < kCharacters; ++i) {
    walks[static_cast<size_t>(i)] = Begin(i);
    auto g = std::make_unique<btPairCachingGhostObject>();
    btTransform tr;
    tr.setIdentity();
    glm::vec3 s = walks[static_cast<size_t>(i)].start + glm::vec3(0, 1, 0);
    tr.setOrigin(btVector3(s.x, s.y, s.z));
    g->setWorldTransform(tr);
    g->setCollisionShape(&capsule);
    g->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
    world.addCollisionObject(g.get(), btBroadphaseProxy::CharacterFilter, btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
    auto c = std::make_unique<btKinematicCharacterController>(g.get(), &capsule, 0.5f, btVector3(0, 1, 0));
    c->setGravity(btVector3(0, -50, 0));
    c->setMaxSlope(glm::radians(60.0f));
    ghosts.push_back(std::move(g));
    chars.push_back(std::move(c));
  }
  long steps = 0;
  float highest = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto i = static_cast<size_t>(steps % kCharacters);
    const btVector3& o = ghosts[i]->getWorldTransform().getOrigin();
    glm::vec3 pos(o.x(), o.y() - 1.0f, o.z());
    glm::vec3 d = Heading(walks[i], pos) * (kSpeed * kDt);
    chars[i]->setWalkDirection(btVector3(d.x, d.y, d.z));
    chars[i]->updateAction(&world, kDt);
    highest = std::max(highest, pos.y);
    ++steps;
  }
  state.counters["us_per_step"] = Micros(start) / static_cast<double>(std::max(1L, steps));
  state.counters["highest_y"] = highest;
  for (auto& g : ghosts) world.removeCollisionObject(g.get());
  world.removeCollisionObject(&mapObj);
}
BENCHMARK(BM_BulletKinematicCharacter);

}  // namespace
