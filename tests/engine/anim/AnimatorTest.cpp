// The animator in numbers: blend weights, layer weights and masks, cross-fades, normalised
// time and transitions, damped parameters, and bones of instantiated templates moved by it.
#include "engine/anim/Animator.h"

#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/render/Components.h"
#include "engine/render/RenderList.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

using Target = AnimationClip::Target;

// A clip that holds PATH at translation V for LEN seconds, or moves it from V to V2.
AnimationClipPtr Hold(const std::string& name, const std::string& path, glm::vec3 v, float len = 1.0f,
                      std::optional<glm::vec3> v2 = std::nullopt) {
  auto c = std::make_shared<AnimationClip>();
  c->name = name;
  c->length = len;
  glm::vec3 e = v2.value_or(v);
  c->channels.push_back({path, Target::Translation, {0, len}, {glm::vec4(v, 0), glm::vec4(e, 0)}});
  return c;
}

AnimatorDesc::State State(const std::string& name, const std::string& clip, bool loop = true, float speed = 1) {
  AnimatorDesc::State s;
  s.name = name;
  s.clip = clip;
  s.loop = loop;
  s.speed = speed;
  return s;
}

struct AnimatorFixture : ::testing::Test {
  GameObject* root = nullptr;
  Transform* hips = nullptr;
  Transform* spine = nullptr;
  Animator* an = nullptr;
  std::vector<AnimationClipPtr> clips;
  AnimatorDesc desc;

  void SetUp() override {
    root = GameObject::Create("soldier");
    hips = &GameObject::Create("Hips", root)->transform;
    spine = &GameObject::Create("Spine", hips->gameObject)->transform;
    clips = {Hold("idle", "Hips", {0, 0, 0}), Hold("idle_spine", "Hips/Spine", {0, 0, 0}),
             Hold("fwd", "Hips", {0, 1, 0}),  Hold("back", "Hips", {0, -1, 0}),
             Hold("left", "Hips", {-1, 0, 0}), Hold("right", "Hips", {1, 0, 0}),
             Hold("far", "Hips", {10, 0, 0}),
             // The upper body's one-shot moves the spine from 0 to 4 over half a second, and
             // tries to move the hips, which its layer's mask leaves to the base layer.
             Hold("shoot", "Hips/Spine", {0, 0, 0}, 0.5f, glm::vec3(0, 0, 4))};
    clips.push_back(Hold("shoot_hips", "Hips", {7, 7, 7}));
    desc.crossFade = 0.2f;
    desc.parameters = {{"state", true, 0}, {"x", false, 0}, {"y", false, 0}};
    AnimatorDesc::Layer base;
    base.name = "Base";
    base.defaultState = "Idle";
    AnimatorDesc::State move;
    move.name = "Move";
    move.blendX = "x";
    move.blendY = "y";
    move.blend = {{"idle", {0, 0}}, {"fwd", {0, 1}}, {"back", {0, -1}}, {"left", {-1, 0}}, {"right", {1, 0}}};
    base.states = {State("Idle", "idle"), move, State("Far", "far")};
    base.transitions = {{"Idle", "Move", "state", AnimatorDesc::Transition::Op::Equal, 1, false, -1},
                        {"Move", "Idle", "state", AnimatorDesc::Transition::Op::Equal, 0, false, 0.1f}};
    AnimatorDesc::Layer upper;
    upper.name = "Upper";
    upper.weight = 0;
    upper.defaultState = "Hold";
    upper.maskFrom = {"Hips/Spine"};
    upper.states = {State("Hold", "idle_spine"), State("Shoot", "shoot", false, 1), State("ShootHips", "shoot_hips")};
    upper.transitions = {{"Shoot", "Hold", "", AnimatorDesc::Transition::Op::None, 0, true, 0}};
    desc.layers = {base, upper};
    an = root->AddComponent<Animator>();
    an->Setup(desc, clips);
  }
  void TearDown() override {
    Scene::Clear();
    Time::Reset();
  }
};

}  // namespace

TEST_F(AnimatorFixture, TwoParameterBlendWeighsClipsByPosition) {
  an->SetInteger("state", 1);
  an->Evaluate(0.0f);  // takes the transition to Move
  an->Play("Move", 0);  // and without its fade
  struct Case {
    glm::vec2 p;
    glm::vec3 hips;  // each clip holds the hips at its own point
  } cases[] = {
      {{0, 0}, {0, 0, 0}},           {{0, 1}, {0, 1, 0}},         {{-1, 0}, {-1, 0, 0}},
      {{0, 0.5f}, {0, 0.5f, 0}},     {{0.5f, 0.5f}, {1.0f / 3, 1.0f / 3, 0}},
      {{0, 2}, {0, 1, 0}},           // past the outermost clip: that clip alone
      {{0.25f, -1}, {0.125f, -0.875f, 0}},  // between back (7/8) and right (1/8)
  };
  for (const Case& c : cases) {
    an->SetFloat("x", c.p.x);
    an->SetFloat("y", c.p.y);
    an->Evaluate(0.01f);
    EXPECT_NEAR(hips->localPosition.x, c.hips.x, 1e-4f) << c.p.x << "," << c.p.y;
    EXPECT_NEAR(hips->localPosition.y, c.hips.y, 1e-4f) << c.p.x << "," << c.p.y;
  }
}

TEST_F(AnimatorFixture, UpperLayerBlendsByItsWeightOnlyOverItsMaskedBones) {
  an->Play("ShootHips", 1);
  an->Play("Far", 0);
  struct Case {
    float weight, hipsX, spineZ;
  } cases[] = {{0, 10, 0}, {0.25f, 10, 0}, {1, 10, 0}};
  for (const Case& c : cases) {
    an->SetLayerWeight(1, c.weight);
    an->Evaluate(0.01f);
    EXPECT_NEAR(hips->localPosition.x, c.hipsX, 1e-4f) << "the mask keeps the hips to the base layer, weight " << c.weight;
  }
  // The shoot clip runs the spine from 0 to 4 over 0.5 s: at 0.25 s it is at 2, and a weight
  // of 0.25 puts the spine a quarter of the way from the base pose (0) to it.
  an->SetLayerWeight(1, 0.25f);
  an->Play("Shoot", 1, 0.0f);
  an->Evaluate(0.25f);
  EXPECT_NEAR(spine->localPosition.z, 0.5f, 1e-3f);
  an->SetLayerWeight(1, 1.0f);
  an->Evaluate(0.0f);
  EXPECT_NEAR(spine->localPosition.z, 2.0f, 1e-3f);
  EXPECT_FLOAT_EQ(an->GetLayerWeight(1), 1.0f);
  an->SetLayerWeight(1, 3.0f);
  EXPECT_FLOAT_EQ(an->GetLayerWeight(1), 1.0f);  // clamped
  an->SetLayerWeight(0, 0.0f);
  EXPECT_FLOAT_EQ(an->GetLayerWeight(0), 1.0f);  // the base layer is always applied
}

TEST_F(AnimatorFixture, CrossFadeMovesLinearlyFromTheOldPoseOverItsTime) {
  an->Evaluate(0.0f);
  ASSERT_EQ(an->GetCurrentStateInfo(0).name, "Idle");
  ASSERT_TRUE(an->CrossFade("Far", 0.4f, 0));
  float t = 0;
  for (float expect : {0.25f, 0.5f, 0.75f}) {
    an->Evaluate(0.1f);
    t += 0.1f;
    EXPECT_TRUE(an->IsInTransition(0)) << t;
    EXPECT_EQ(an->GetCurrentStateInfo(0).name, "Far");
    EXPECT_NEAR(hips->localPosition.x, 10 * expect, 1e-3f) << t;
  }
  an->Evaluate(0.1f);
  EXPECT_FALSE(an->IsInTransition(0));
  EXPECT_NEAR(hips->localPosition.x, 10.0f, 1e-4f);
  // Play cuts at once.
  an->Play("Idle", 0);
  an->Evaluate(0.0f);
  EXPECT_NEAR(hips->localPosition.x, 0.0f, 1e-4f);
  EXPECT_FALSE(an->Play("Swim", 0));
  EXPECT_FALSE(an->Play("Idle", 5));
  EXPECT_EQ(an->GetCurrentStateInfo(0).name, "Idle");
}

TEST_F(AnimatorFixture, ParameterTransitionsUseTheirFadeTimes) {
  an->SetFloat("y", 1);
  an->SetInteger("state", 1);
  an->Evaluate(0.05f);  // Idle -> Move, the animator's 0.2 s cross-fade
  EXPECT_EQ(an->GetCurrentStateInfo(0).name, "Move");
  EXPECT_TRUE(an->IsInTransition(0));
  an->Evaluate(0.05f);
  EXPECT_NEAR(hips->localPosition.y, 0.25f, 1e-3f);
  an->Evaluate(0.2f);
  EXPECT_NEAR(hips->localPosition.y, 1.0f, 1e-4f);
  an->SetInteger("state", 0);
  an->Evaluate(0.0f);  // Move -> Idle with its own 0.1 s
  an->Evaluate(0.05f);
  EXPECT_EQ(an->GetCurrentStateInfo(0).name, "Idle");
  EXPECT_NEAR(hips->localPosition.y, 0.5f, 1e-3f);
  an->Evaluate(0.06f);
  EXPECT_NEAR(hips->localPosition.y, 0.0f, 1e-4f);
  EXPECT_EQ(an->GetInteger("state"), 0);
}

TEST_F(AnimatorFixture, OneShotReportsNormalisedTimeAndLeavesAtItsEnd) {
  an->SetLayerWeight(1, 1);
  ASSERT_TRUE(an->Play("Shoot", 1));
  Animator::StateInfo s = an->GetCurrentStateInfo(1);
  EXPECT_EQ(s.name, "Shoot");
  EXPECT_FLOAT_EQ(s.normalizedTime, 0.0f);
  EXPECT_FLOAT_EQ(s.length, 0.5f);
  EXPECT_FALSE(s.loop);
  an->Evaluate(0.2f);
  EXPECT_NEAR(an->GetCurrentStateInfo(1).normalizedTime, 0.4f, 1e-4f);
  EXPECT_NEAR(spine->localPosition.z, 1.6f, 1e-3f);
  an->Evaluate(0.29f);
  EXPECT_EQ(an->GetCurrentStateInfo(1).name, "Shoot");
  an->Evaluate(0.02f);  // past its end: the exit transition back to Hold
  EXPECT_EQ(an->GetCurrentStateInfo(1).name, "Hold");
  EXPECT_NEAR(spine->localPosition.z, 0.0f, 1e-4f);
  // From a normalised time: the pose of that moment at once.
  an->Play("Shoot", 1, 0.75f);
  an->Evaluate(0.0f);
  EXPECT_NEAR(spine->localPosition.z, 3.0f, 1e-3f);
  // A looping state's normalised time counts its plays.
  an->Play("Far", 0);
  an->Evaluate(2.5f);
  EXPECT_NEAR(an->GetCurrentStateInfo(0).normalizedTime, 2.5f, 1e-4f);
}

TEST_F(AnimatorFixture, DampedFloatApproachesLikeACriticallyDampedSpring) {
  // 60 steps a second towards 1 with a damping time of 0.5 s: about 1 - (1 + 4t) e^(-4t).
  float prev = 0, t = 0;
  for (int i = 0; i < 120; ++i) {
    an->SetFloat("y", 1.0f, 0.5f, 1.0f / 60);
    t += 1.0f / 60;
    float v = an->GetFloat("y");
    EXPECT_GE(v, prev) << t;
    EXPECT_LE(v, 1.0f) << t;
    prev = v;
    if (i == 29) {
      EXPECT_NEAR(v, 1 - 3 * std::exp(-2.0f), 0.03f);
    }
  }
  EXPECT_GT(prev, 0.99f);
  // Large steps (20 x the frame time per call) stay stable and never pass the target.
  an->SetFloat("x", 0.0f);
  for (int i = 0; i < 10; ++i) {
    an->SetFloat("x", -1.0f, 0.5f, 20 * 0.016f);
    EXPECT_GE(an->GetFloat("x"), -1.0f);
  }
  EXPECT_NEAR(an->GetFloat("x"), -1.0f, 0.01f);
  // Undamped sets at once; unknown names and non-numbers change nothing.
  an->SetFloat("x", 0.3f);
  EXPECT_FLOAT_EQ(an->GetFloat("x"), 0.3f);
  an->SetFloat("x", NAN, 0.5f, 0.1f);
  an->SetFloat("nothing", 1.0f);
  EXPECT_FLOAT_EQ(an->GetFloat("x"), 0.3f);
  EXPECT_FLOAT_EQ(an->GetFloat("nothing"), 0.0f);
}

TEST_F(AnimatorFixture, FrameUpdatesMoveTheBonesOfASkinnedMesh) {
  auto mesh = std::make_shared<Mesh>();
  mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh->joints.assign(3, {0, 0, 0, 0});
  mesh->weights.assign(3, {1, 0, 0, 0});
  mesh->submeshes = {{0, 1, 2}};
  auto* smr = root->AddComponent<SkinnedMeshRenderer>();
  smr->mesh = mesh;
  smr->bones = {hips};
  smr->inverseBindMatrices = {glm::mat4(1.0f)};
  an->Play("Far", 0);
  Time::deltaTime = 0.02f;
  Scene::RunStarts();
  Scene::RunPass(&Component::Update);
  EXPECT_NEAR(SkinMatrices(*smr)[0][3][0], 10.0f, 1e-4f);
}
