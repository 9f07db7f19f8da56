// The per-frame cost of the match runtime on the CPU: ten soldiers' animators (a locomotion
// blend of five clips under an upper-body layer over a 20-bone skeleton), the particles of a
// few explosions, and gathering a camera's pass with all of it. Run by hand:
// build/bin/bench_runtime.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/render/Billboard.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderList.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// The bones form one chain, so this is also its depth. It must stay above 3, because bones[3]
// roots the upper-body clip and mask.
constexpr int kBones = 20;

// Each path extends the one before it ("b0", "b0/b1", "b0/b1/b2"), which matches how Soldier nests
// its objects. If the two differed, the animator would find no transforms and the benchmark would
// time almost nothing.
std::vector<std::string> BonePaths() {
  std::vector<std::string> out;
  std::string p = "b0";
  out.push_back(p);
  for (int i = 1; i < kBones; ++i) out.push_back(p += "/b" + std::to_string(i));
  return out;
}

AnimationClipPtr Clip(const std::string& name, const std::vector<std::string>& bones, float len) {
  auto c = std::make_shared<AnimationClip>();
  c->name = name;
  c->length = len;
  c->wrapMode = AnimationClip::WrapMode::Loop;
  for (const auto& b : bones) {
    std::vector<float> t;
    std::vector<glm::vec4> r, p;
    // 31 keys spread evenly over the clip, with the last one exactly at len, so sampling has to
    // search a key list of realistic size.
    for (int k = 0; k <= 30; ++k) {
      float u = len * k / 30.0f;
      t.push_back(u);
      glm::quat q = glm::angleAxis(std::sin(u * 6.28f) * 0.3f, glm::vec3(1, 0, 0));
      // Keys hold quaternions as x, y, z, w, the order SampleChannel reads back, while glm's
      // constructor takes w first.
      r.emplace_back(q.x, q.y, q.z, q.w);
      p.emplace_back(0, 0.1f, std::sin(u) * 0.01f, 0);
    }
    c->channels.push_back({b, AnimationClip::Target::Rotation, t, r});
    c->channels.push_back({b, AnimationClip::Target::Translation, t, p});
  }
  return c;
}

GameObject* Soldier(const std::vector<AnimationClipPtr>& clips, const AnimatorDesc& d) {
  GameObject* root = GameObject::Create("soldier");
  GameObject* parent = root;
  for (int i = 0; i < kBones; ++i) parent = GameObject::Create("b" + std::to_string(i), parent);
  auto* an = root->AddComponent<Animator>();
  an->Setup(d, clips);
  // Values and weights are set after Setup because the setters ignore parameters and layers that
  // do not exist yet.
  an->SetInteger("state", 1);
  an->SetFloat("x", 0.3f);
  an->SetFloat("y", 0.8f);
  an->SetLayerWeight(1, 1.0f);
  return root;
}

void BM_TenSoldiersAnimated(benchmark::State& st) {
  std::vector<std::string> bones = BonePaths();
  // Starts at bones[3], the same bone that roots the "Upper" mask below, so the shoot clip moves
  // just the bones the layer may touch.
  std::vector<std::string> upper(bones.begin() + 3, bones.end());
  std::vector<AnimationClipPtr> clips;
  for (const char* n : {"idle", "fwd", "back", "left", "right"}) clips.push_back(Clip(n, bones, 0.8f));
  clips.push_back(Clip("shoot", upper, 0.3f));
  AnimatorDesc d;
  d.parameters = {{"state", true, 0}, {"x", false, 0}, {"y", false, 0}};
  AnimatorDesc::Layer base;
  base.name = "Base";
  AnimatorDesc::State move;
  move.name = "Move";
  move.blendX = "x";
  move.blendY = "y";
  // With Soldier's x 0.3 and y 0.8, idle, fwd and right get a weight above zero, so three of the
  // five clips are sampled per bone.
  move.blend = {{"idle", {0, 0}}, {"fwd", {0, 1}}, {"back", {0, -1}}, {"left", {-1, 0}}, {"right", {1, 0}}};
  base.states = {move};
  AnimatorDesc::Layer up;
  up.name = "Upper";
  up.maskFrom = {bones[3]};
  AnimatorDesc::State shoot;
  shoot.name = "Shoot";
  shoot.clip = "shoot";
  up.states = {shoot};
  d.layers = {base, up};
  std::vector<Animator*> ans;
  for (int i = 0; i < 10; ++i) ans.push_back(Soldier(clips, d)->GetComponent<Animator>());
  for (auto _ : st)
    for (Animator* a : ans) a->Evaluate(1.0f / 60);
  // The library multiplies 10 by the iteration count, divides by the elapsed time and inverts the
  // result, which gives the time for one soldier's frame.
  st.counters["us_per_soldier"] = benchmark::Counter(10, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // The benchmark function can be run several times, so each run clears its objects before the
  // next one builds its own.
  Scene::Clear();
}
BENCHMARK(BM_TenSoldiersAnimated)->Unit(benchmark::kMicrosecond);

void BM_ExplosionsSimulatedAndGathered(benchmark::State& st) {
  GameObject* c = GameObject::Create("cam");
  Camera* cam = c->AddComponent<Camera>();
  std::vector<ParticleSystem*> ps;
  for (int i = 0; i < 4; ++i) {
    GameObject* o = GameObject::Create("explosion");
    o->transform.localPosition = {i * 3.0f, 0, 20};
    auto* p = o->AddComponent<ParticleSystem>();
    p->desc.count = 64;
    p->desc.max = 128;
    p->desc.rate = 60;
    // Looping emission keeps particles coming however many iterations run; a single burst would
    // die out within its 1.5 s lifetime and leave later frames empty.
    p->desc.loop = true;
    p->desc.lifetime = {0.5f, 1.5f};
    p->desc.speed = {2, 6};
    p->desc.colors = {{1, 0.9f, 0.6f, 1}, {1, 0.4f, 0.1f, 0.8f}, {0.2f, 0.2f, 0.2f, 0}};
    p->Play();
    ps.push_back(p);
  }
  for (int i = 0; i < 20; ++i) GameObject::Create("tracer")->AddComponent<Billboard>()->desc.align = BillboardDesc::Align::Axis;
  size_t quads = 0;
  for (auto _ : st) {
    for (ParticleSystem* p : ps) p->Simulate(1.0f / 60);
    auto pass = BuildScenePass(*cam, 1280, 720);
    // Overwritten each frame, so the counter reports the effects of the last pass and not an
    // average.
    quads = pass->effects.size();
    benchmark::DoNotOptimize(pass);
  }
  st.counters["quads"] = static_cast<double>(quads);
  Scene::Clear();
}
BENCHMARK(BM_ExplosionsSimulatedAndGathered)->Unit(benchmark::kMicrosecond);

}  // namespace
