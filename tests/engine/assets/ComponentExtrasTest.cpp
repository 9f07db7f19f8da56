// The animator and effect components of object templates: written, read back and built.
#include <gtest/gtest.h>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Gltf.h"
#include "engine/render/Billboard.h"
#include "engine/render/Components.h"
#include "engine/render/ParticleSystem.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Makes a clip with a single translation channel that moves the node at PATH from the origin to x
// = 1 in LEN seconds. The second key lies at LEN, so the motion ends exactly with the clip. PATH
// is relative to the node that carries the animation, so the spine is "Hips/Spine" and the root's
// own name is left out.
AnimationClipPtr Clip(const std::string& name, const std::string& path, float len) {
  auto c = std::make_shared<AnimationClip>();
  c->name = name;
  c->length = len;
  c->channels.push_back({path, AnimationClip::Target::Translation, {0, len}, {{0, 0, 0, 0}, {1, 0, 0, 0}}});
  return c;
}

// A soldier-like template: root with an animator over a two-bone chain, plus two effect nodes.
ObjectTemplate Soldier() {
  // The order of the node calls fixes the indices: 0 root, 1 Hips, 2 Spine, 3 Flash, 4 Smoke. The
  // tests reach into nodes[0], nodes[3] and nodes[4] directly, so a new node belongs at the end.
  ObjectTemplate t;
  t.name = "p_test";
  // Appends a node and returns its index, which then serves as the parent of later nodes; a parent
  // therefore has to be added before its children.
  auto node = [&](const std::string& n, int parent) {
    TemplateNode x;
    x.name = n;
    x.parent = parent;
    t.nodes.push_back(x);
    return static_cast<int>(t.nodes.size() - 1);
  };
  node("p_test", -1);
  int hips = node("Hips", 0);
  node("Spine", hips);
  int flash = node("Flash", 0);
  int smoke = node("Smoke", 0);
  // The root carries a clip list as well as an animator. The animator's states refer to these
  // clips by name, so renaming one here breaks the states that use it.
  t.nodes[0].animation = AnimationDesc{{Clip("idle", "Hips", 1), Clip("run", "Hips", 0.5f), Clip("shoot", "Hips/Spine", 0.2f)}, "", false};
  AnimatorDesc a;
  a.crossFade = 0.25f;
  // The flag marks an int parameter: "state" is the int that the transition tests, while "x" and
  // "y" are not ints and steer the blend.
  a.parameters = {{"state", true, 0}, {"x", false, 0}, {"y", false, 0}};
  AnimatorDesc::Layer base;
  base.name = "Base";
  base.defaultState = "Idle";
  // Idle plays one clip. Move names no clip of its own and blends two instead: "idle" sits at (0,
  // 0) and "run" at (0, 1) in the plane spanned by the parameters x and y.
  base.states = {{"Idle", "idle", 1, true, "", "", {}}, {"Move", "", 1.5f, true, "x", "y", {{"idle", {0, 0}}, {"run", {0, 1}}}}};
  // Leaves Idle for Move once "state" equals 1. Its fade of 0.3 differs from the animator's
  // general 0.25, so a mix-up of the two would show after the round trip.
  base.transitions.push_back({"Idle", "Move", "state", AnimatorDesc::Transition::Op::Equal, 1, false, 0.3f});
  AnimatorDesc::Layer upper;
  upper.name = "Upper";
  upper.weight = 0;
  // The mask path starts below the root, like a channel path. This layer names no default state,
  // which Validate() accepts.
  upper.maskFrom = {"Hips/Spine"};
  upper.states = {{"Shoot", "shoot", 1, false, "", "", {}}};
  a.layers = {base, upper};
  t.nodes[0].animator = a;
  // The texture has a name and no pixels: the name is what the resolver is asked for when the file
  // is read.
  auto tex = std::make_shared<Texture>();
  tex->name = "fx_flash";
  BillboardDesc b;
  b.look = {tex, Material::Blend::Additive};
  b.size = {0.4f, 0.3f};
  b.align = BillboardDesc::Align::Axis;
  b.color = {1, 0.8f, 0.5f, 1};
  t.nodes[flash].billboard = b;
  ParticlesDesc p;
  // This look gets no texture, in contrast to the billboard's, so that reading covers both cases.
  p.look.blend = Material::Blend::Transparent;
  p.count = 7;
  p.rate = 3;
  p.lifetime = {0.5f, 1.5f};
  p.colors = {{1, 1, 1, 1}, {0, 0, 0, 0}};
  p.gravity = -0.5f;
  p.stretch = 0.1f;
  p.alignNode = true;
  p.worldSpace = false;
  t.nodes[smoke].particles = p;
  return t;
}

struct ComponentExtras : ::testing::Test {
  // Instantiated objects live in the static Scene. Clearing it here also covers tests that an
  // ASSERT ended early, so nothing leaks into the next one.
  void TearDown() override { Scene::Clear(); }
  GlbResolver Resolver() {
    GlbResolver r;
    // Knows a single texture name and answers null to the rest, which is what lets a test provoke
    // an unknown texture. Each call makes a new Texture, so tests compare names and not pointers.
    r.texture = [](const std::string& n) -> TexturePtr {
      if (n != "fx_flash") return nullptr;
      auto t = std::make_shared<Texture>();
      t->name = n;
      return t;
    };
    return r;
  }
};

}  // namespace

TEST_F(ComponentExtras, AnimatorAndEffectsRoundTripThroughGlb) {
  ObjectTemplate src = Soldier();
  // An empty string means that the template is valid. Checking it first separates a mistake in the
  // sample from one in writing or reading.
  ASSERT_EQ(src.Validate(), "");
  std::string err;
  ObjectTemplatePtr t = ReadGlb("p_test", WriteGlb(src), Resolver(), &err);
  ASSERT_TRUE(t) << err;
  ASSERT_TRUE(t->nodes[0].animator);
  const AnimatorDesc& a = *t->nodes[0].animator;
  EXPECT_FLOAT_EQ(a.crossFade, 0.25f);
  ASSERT_EQ(a.parameters.size(), 3u);
  EXPECT_TRUE(a.parameters[0].isInt);
  EXPECT_FALSE(a.parameters[1].isInt);
  ASSERT_EQ(a.layers.size(), 2u);
  EXPECT_EQ(a.layers[0].defaultState, "Idle");
  const auto& move = a.layers[0].states[1];
  EXPECT_EQ(move.blendX, "x");
  ASSERT_EQ(move.blend.size(), 2u);
  EXPECT_EQ(move.blend[1].clip, "run");
  EXPECT_EQ(move.blend[1].at, glm::vec2(0, 1));
  EXPECT_FLOAT_EQ(move.speed, 1.5f);
  ASSERT_EQ(a.layers[0].transitions.size(), 1u);
  EXPECT_EQ(a.layers[0].transitions[0].op, AnimatorDesc::Transition::Op::Equal);
  EXPECT_FLOAT_EQ(a.layers[0].transitions[0].fade, 0.3f);
  EXPECT_EQ(a.layers[1].maskFrom, std::vector<std::string>{"Hips/Spine"});
  EXPECT_FLOAT_EQ(a.layers[1].weight, 0.0f);
  EXPECT_FALSE(a.layers[1].states[0].loop);

  const BillboardDesc& b = *t->nodes[3].billboard;
  ASSERT_TRUE(b.look.texture);
  EXPECT_EQ(b.look.texture->name, "fx_flash");
  EXPECT_EQ(b.align, BillboardDesc::Align::Axis);
  EXPECT_EQ(b.size, glm::vec2(0.4f, 0.3f));
  const ParticlesDesc& p = *t->nodes[4].particles;
  EXPECT_EQ(p.look.blend, Material::Blend::Transparent);
  // A look written without a texture must come back without one and must not count as an
  // unresolved name.
  EXPECT_FALSE(p.look.texture);
  EXPECT_EQ(p.count, 7);
  EXPECT_EQ(p.lifetime, glm::vec2(0.5f, 1.5f));
  ASSERT_EQ(p.colors.size(), 2u);
  EXPECT_EQ(p.colors[1], glm::vec4(0));
  EXPECT_TRUE(p.alignNode);
  EXPECT_FALSE(p.worldSpace);
  EXPECT_FLOAT_EQ(p.gravity, -0.5f);
}

TEST_F(ComponentExtras, InstantiateBuildsAnimatorInsteadOfClipPlayerAndEffects) {
  GameObject* root = Instantiate(Soldier());
  ASSERT_TRUE(root);
  // Node 0 describes both a clip player and an animator; only the animator may be built.
  EXPECT_FALSE(root->GetComponent<Animation>());
  auto* an = root->GetComponent<Animator>();
  ASSERT_TRUE(an);
  EXPECT_EQ(an->layerCount(), 2);
  // No frame has run yet, so the default state has to be current right after the build.
  EXPECT_EQ(an->GetCurrentStateInfo(0).name, "Idle");
  EXPECT_TRUE(an->HasParameter("state"));
  EXPECT_TRUE(root->transform.Find("Flash")->gameObject->GetComponent<Billboard>());
  auto* ps = root->transform.Find("Smoke")->gameObject->GetComponent<ParticleSystem>();
  ASSERT_TRUE(ps);
  EXPECT_EQ(ps->particles().size(), 7u);  // the burst of its activation
}

TEST_F(ComponentExtras, BrokenAnimatorsAndEffectsFailTheTemplate) {
  // The lambdas capture nothing and therefore convert to plain function pointers.
  struct Case {
    const char* what;
    void (*breakIt)(ObjectTemplate&);
  };
  const Case cases[] = {
      {"missing clip", [](ObjectTemplate& t) { t.nodes[0].animator->layers[0].states[0].clip = "walk"; }},
      {"blend of a missing clip", [](ObjectTemplate& t) { t.nodes[0].animator->layers[0].states[1].blend[0].clip = "nope"; }},
      {"blend on an int", [](ObjectTemplate& t) { t.nodes[0].animator->layers[0].states[1].blendX = "state"; }},
      {"transition to nowhere", [](ObjectTemplate& t) { t.nodes[0].animator->layers[0].transitions[0].to = "Fly"; }},
      {"test of a missing parameter", [](ObjectTemplate& t) { t.nodes[0].animator->layers[0].transitions[0].when = "speed"; }},
      {"mask of a missing bone", [](ObjectTemplate& t) { t.nodes[0].animator->layers[1].maskFrom = {"Hips/Neck"}; }},
      {"duplicate state", [](ObjectTemplate& t) { t.nodes[0].animator->layers[0].states[1].name = "Idle"; }},
      {"missing default", [](ObjectTemplate& t) { t.nodes[0].animator->layers[0].defaultState = "Run"; }},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh template, so one case's change cannot make the next one fail.
    ObjectTemplate t = Soldier();
    c.breakIt(t);
    // A broken animator has to be refused at three places: by Validate(), when its file is read,
    // and by Instantiate() for a template built in code that never went through a file.
    EXPECT_NE(t.Validate(), "") << c.what;
    std::string err;
    EXPECT_FALSE(ReadGlb("p_test", WriteGlb(t), Resolver(), &err)) << c.what;
    EXPECT_FALSE(Instantiate(t)) << c.what;
  }
  // Effects: an unknown texture and values out of range are refused when the pack opens.
  ObjectTemplate t = Soldier();
  // Soldier() makes a new texture on every call, so renaming this shared object touches no other
  // template. The resolver answers null to the new name, and the error has to mention it.
  t.nodes[3].billboard->look.texture->name = "fx_missing";
  std::string err;
  EXPECT_FALSE(ReadGlb("p_test", WriteGlb(t), Resolver(), &err));
  EXPECT_NE(err.find("fx_missing"), std::string::npos) << err;
  ObjectTemplate big = Soldier();
  big.nodes[4].particles->max = 100000;
  EXPECT_FALSE(ReadGlb("p_test", WriteGlb(big), Resolver(), &err));
}

TEST_F(ComponentExtras, SceneEnvironmentAppliesWhileItsSceneIsThere) {
  ObjectTemplate map;
  map.name = "map";
  map.nodes.push_back(TemplateNode{});
  map.nodes[0].name = "map";
  // ambientSky is deliberately absent from what is set below, to follow an optional value that was
  // not given.
  EnvironmentDesc env;
  SkySettings sky;
  sky.zenith = {0.1f, 0.2f, 0.6f, 1};
  sky.sunDirection = {0, -0.5f, 1};
  env.sky = sky;
  env.fog = FogSettings{true, {0.6f, 0.7f, 0.8f, 1}, 30, 120};
  env.ambientGround = glm::vec4(0.3f, 0.2f, 0.1f, 1);
  map.nodes[0].environment = env;
  std::string err;
  ObjectTemplatePtr t = ReadGlb("map", WriteGlb(map), Resolver(), &err);
  ASSERT_TRUE(t) << err;
  ASSERT_TRUE(t->nodes[0].environment && t->nodes[0].environment->sky && t->nodes[0].environment->fog);
  EXPECT_EQ(t->nodes[0].environment->sky->zenith, sky.zenith);
  EXPECT_EQ(t->nodes[0].environment->sky->sunDirection, sky.sunDirection);
  EXPECT_FLOAT_EQ(t->nodes[0].environment->fog->end, 120);
  // Must come back as unset and not as some default colour; otherwise instantiating the map would
  // overwrite the current sky ambient.
  EXPECT_FALSE(t->nodes[0].environment->ambientSky);

  // RenderSettings is static state shared by the whole process, so the values from before are kept
  // to compare with once the map is gone.
  glm::vec4 ambientSkyBefore = RenderSettings::ambientSkyColor, groundBefore = RenderSettings::ambientGroundColor;
  // With fog already on, the check after Instantiate() would prove nothing.
  ASSERT_FALSE(RenderSettings::fog.enabled);
  GameObject* root = Instantiate(*t);
  ASSERT_TRUE(root);
  EXPECT_TRUE(RenderSettings::fog.enabled);
  EXPECT_FLOAT_EQ(RenderSettings::fog.start, 30);
  EXPECT_EQ(RenderSettings::sky.zenith, sky.zenith);
  EXPECT_EQ(RenderSettings::ambientGroundColor, glm::vec4(0.3f, 0.2f, 0.1f, 1));
  EXPECT_EQ(RenderSettings::ambientSkyColor, ambientSkyBefore);  // not given: left alone
  GameObject::Destroy(root);  // the map goes: the menu's look comes back
  // The settings are checked only after the destroyed objects have been collected.
  Scene::CollectDestroyed();
  EXPECT_FALSE(RenderSettings::fog.enabled);
  EXPECT_EQ(RenderSettings::ambientGroundColor, groundBefore);
  // The sky was not saved above; this expects the test to have started with the default one.
  EXPECT_EQ(RenderSettings::sky.zenith, SkySettings{}.zenith);

  map.nodes[0].environment->fog->end = 10;  // ends before it starts
  EXPECT_FALSE(ReadGlb("map", WriteGlb(map), Resolver(), &err));
}
