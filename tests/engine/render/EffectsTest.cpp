// Billboards and particles: how they simulate and what a camera's pass gathers of them.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/render/Billboard.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderList.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

struct Effects : ::testing::Test {
  Camera* cam = nullptr;
  void SetUp() override {
    GameObject* c = GameObject::Create("cam");
    cam = c->AddComponent<Camera>();
  }
  void TearDown() override {
    Scene::Clear();
    Time::Reset();
  }
  std::shared_ptr<ScenePass> Pass() { return BuildScenePass(*cam, 640, 360); }
};

glm::vec3 Centre(const EffectQuad& q) { return (q.corners[0] + q.corners[1] + q.corners[2] + q.corners[3]) * 0.25f; }

}  // namespace

TEST_F(Effects, BillboardsAreGatheredByAlignmentAndScale) {
  GameObject* o = GameObject::Create("fx");
  o->transform.localPosition = {0, 0, 10};
  auto* b = o->AddComponent<Billboard>();
  b->desc.size = {2, 4};
  struct Case {
    BillboardDesc::Align align;
    glm::vec3 scale;
    glm::vec3 centre, edgeX, edgeY;  // centre, corner 1 - corner 0, corner 3 - corner 0
  } cases[] = {
      // Facing the camera (which looks along +Z): the quad spans X and Y, grown by the scale.
      {BillboardDesc::Align::Camera, {1, 1, 1}, {0, 0, 10}, {2, 0, 0}, {0, 4, 0}},
      {BillboardDesc::Align::Camera, {0.5f, 0.5f, 0.5f}, {0, 0, 10}, {1, 0, 0}, {0, 2, 0}},
      // A tracer scaled as the pool does: 0.05 wide, 10 x 4 m long, from the node forwards.
      {BillboardDesc::Align::Axis, {0.05f, 0.05f, 10}, {0, 0, 30}, {0, 0, 0}, {0, 0, 40}},
      // A decal in the node's plane.
      {BillboardDesc::Align::Node, {1, 1, 1}, {0, 0, 10}, {2, 0, 0}, {0, 4, 0}},
  };
  for (const Case& c : cases) {
    b->desc.align = c.align;
    o->transform.localScale = c.scale;
    auto p = Pass();
    ASSERT_EQ(p->effects.size(), 1u);
    const EffectQuad& q = p->effects[0];
    glm::vec3 ex = q.corners[1] - q.corners[0], ey = q.corners[3] - q.corners[0];
    EXPECT_NEAR(glm::length(Centre(q) - c.centre), 0, 1e-3f) << int(c.align);
    EXPECT_NEAR(glm::length(ey - c.edgeY), 0, 1e-3f) << int(c.align);
    if (c.align != BillboardDesc::Align::Axis) EXPECT_NEAR(glm::length(ex - c.edgeX), 0, 1e-3f) << int(c.align);
    else EXPECT_NEAR(glm::length(ex), 0.1f, 1e-3f);  // its width, turned towards the camera
    EXPECT_NEAR(q.distance, glm::length(c.centre), 1e-3f);
  }
  // Inactive objects and other layers are not drawn.
  o->SetActive(false);
  EXPECT_TRUE(Pass()->effects.empty());
  o->SetActive(true);
  o->layer = 3;
  cam->cullingMask = ~(1u << 3);
  EXPECT_TRUE(Pass()->effects.empty());
}

TEST_F(Effects, EffectsAreSortedBackToFrontAfterTheScene) {
  for (float z : {5.0f, 20.0f, 10.0f}) {
    GameObject* o = GameObject::Create("fx");
    o->transform.localPosition = {0, 0, z};
    o->AddComponent<Billboard>()->desc.look.blend = z > 8 ? Material::Blend::Transparent : Material::Blend::Additive;
  }
  auto p = Pass();
  ASSERT_EQ(p->effects.size(), 3u);
  EXPECT_NEAR(p->effects[0].distance, 20, 1e-3f);
  EXPECT_NEAR(p->effects[1].distance, 10, 1e-3f);
  EXPECT_NEAR(p->effects[2].distance, 5, 1e-3f);
  EXPECT_EQ(p->effects[2].blend, Material::Blend::Additive);
}

TEST_F(Effects, ParticlesBurstFallAgeAndRestartOnReuse) {
  GameObject* o = GameObject::Create("explosion");
  o->SetActive(false);
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->desc.count = 12;
  ps->desc.rate = 0;
  ps->desc.lifetime = {1, 1};
  ps->desc.speed = {0, 0};
  ps->desc.gravity = 1;
  ps->desc.colors = {{1, 1, 1, 1}, {1, 0, 0, 0}};
  ps->desc.size = {1, 3};
  EXPECT_TRUE(ps->particles().empty());
  o->SetActive(true);  // activation plays it, as the pool's reuse does
  ASSERT_EQ(ps->particles().size(), 12u);
  for (int i = 0; i < 25; ++i) ps->Simulate(0.02f);  // half a second
  // Free fall from rest: v = g t, and the integration stays within a step of s = g t^2 / 2.
  EXPECT_NEAR(ps->particles()[0].velocity.y, -9.81f * 0.5f, 1e-3f);
  EXPECT_NEAR(ps->particles()[0].position.y, -0.5f * 9.81f * 0.25f, 0.1f);
  auto p = Pass();
  ASSERT_EQ(p->effects.size(), 12u);
  EXPECT_NEAR(p->effects[0].color.a, 0.5f, 1e-3f);  // half way through its colours
  EXPECT_NEAR(p->effects[0].color.g, 0.5f, 1e-3f);
  EXPECT_NEAR(glm::length(p->effects[0].corners[1] - p->effects[0].corners[0]), 2.0f, 1e-3f);  // size 1 -> 3
  for (int i = 0; i < 26; ++i) ps->Simulate(0.02f);
  EXPECT_TRUE(ps->particles().empty());  // their second ended
  EXPECT_FALSE(ps->isAlive());
  o->SetActive(false);
  o->SetActive(true);
  EXPECT_EQ(ps->particles().size(), 12u);
}

TEST_F(Effects, ParticleEmissionRateLoopsCapAndDrag) {
  GameObject* o = GameObject::Create("sparks");
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->desc = ParticlesDesc{};
  ps->desc.count = 0;
  ps->desc.rate = 50;
  ps->desc.duration = 1;
  ps->desc.lifetime = {10, 10};
  ps->desc.max = 1000;
  ps->Play();
  for (int i = 0; i < 50; ++i) ps->Simulate(0.01f);
  EXPECT_EQ(ps->particles().size(), 25u);  // 50 a second for half a second
  for (int i = 0; i < 100; ++i) ps->Simulate(0.01f);
  EXPECT_EQ(ps->particles().size(), 50u);  // the emitter stopped after its second
  EXPECT_FALSE(ps->isEmitting());
  // Looping: a burst every duration, never more than max alive.
  ps->desc.loop = true;
  ps->desc.rate = 0;
  ps->desc.count = 30;
  ps->desc.max = 70;
  ps->Play();
  for (int i = 0; i < 350; ++i) ps->Simulate(0.01f);
  EXPECT_EQ(ps->particles().size(), 70u);
  EXPECT_TRUE(ps->isEmitting());
  // Drag: a fraction lost per second, 1 -> e^-1 after a second.
  ps->desc = ParticlesDesc{};
  ps->desc.count = 1;
  ps->desc.speed = {10, 10};
  ps->desc.spread = 0;
  ps->desc.drag = 1;
  ps->desc.lifetime = {5, 5};
  o->transform.SetLocalEulerAngles({0, 90, 0});  // +Z turned to +X
  ps->Play();
  ASSERT_EQ(ps->particles().size(), 1u);
  EXPECT_NEAR(ps->particles()[0].velocity.x, 10, 1e-3f);
  for (int i = 0; i < 100; ++i) ps->Simulate(0.01f);
  EXPECT_NEAR(ps->particles()[0].velocity.x, 10 * std::exp(-1.0f), 1e-2f);
}

TEST_F(Effects, SpreadKeepsParticlesInTheirCone) {
  GameObject* o = GameObject::Create("cone");
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->desc.count = 200;
  ps->desc.max = 200;
  ps->desc.speed = {1, 1};
  ps->desc.spread = 30;
  ps->Seed(7);
  ps->Play();
  float widest = 0;
  for (const auto& p : ps->particles()) widest = std::max(widest, glm::degrees(std::acos(glm::normalize(p.velocity).z)));
  EXPECT_LE(widest, 30.01f);
  EXPECT_GT(widest, 20.0f);  // and they do spread
}
