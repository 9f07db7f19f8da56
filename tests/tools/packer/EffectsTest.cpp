// The generated effects as the weapons and the pool use them: muzzle flashes hung the game's way
// flare down the barrel at a believable size, and every pooled effect draws something of the
// kind its use needs.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/assets/Builtin.h"
#include "engine/assets/Pack.h"
#include "engine/core/Platform.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/content/Scramble.h"
#include "tests/support/BuiltData.h"
#include "tools/packer/Effects.h"

namespace {

class Effects : public testsupport::BuiltData {};

std::unique_ptr<engine::Pack> OpenPack(const std::string& name) {
  std::ifstream in(std::string(VOLTRANE_BIN_DIR) + "/data/internal/android/" + name, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PackScramble::SwapPairs(bytes.data(), bytes.size());
  std::string err;
  return engine::Pack::Open(bytes, &err);
}

engine::ObjectTemplatePtr Find(const engine::Pack& p, const std::string& name) {
  for (const auto& t : p.templates)
    if (t->name == name) return t;
  return nullptr;
}

// Hangs muzzle flash PATH under ANCHOR as the weapon code does (random roll about X included)
// and returns the world direction and length of its flame, and the width of its star.
struct Flare {
  glm::vec3 dir;
  float length, star;
};
Flare Hang(const std::string& path, engine::Transform* anchor, float roll) {
  auto t = engine::BuiltinAssets::Template(path);
  EXPECT_TRUE(t) << path;
  if (!t) return {};
  engine::GameObject* m = engine::Instantiate(*t, anchor->gameObject);
  m->transform.localPosition = {-0.01f, 0, 0};
  m->transform.localRotation = engine::Transform::Euler({roll, -180, 0});
  m->transform.localScale = glm::vec3(0.075f);
  engine::Transform* flame = m->transform.Find("flame");
  engine::Transform* star = m->transform.Find("flash");
  EXPECT_TRUE(flame && star) << path;
  if (!flame || !star) return {};
  float scale = glm::length(flame->TransformPoint({0, 0, 1}) - flame->position());
  int fi = t->FindNode("flame"), si = t->FindNode("flash");
  return {flame->forward(), t->nodes[static_cast<size_t>(fi)].billboard->size.y * scale,
          t->nodes[static_cast<size_t>(si)].billboard->size.x * scale};
}

}  // namespace

TEST_F(Effects, MuzzleFlashesFlareDownTheBarrel) {
  const char* kinds[] = {"automatic", "submachinegun", "shotgun", "sniper", "handgun", "silent"};
  auto fp = OpenPack("weapon_ak47_0");
  ASSERT_TRUE(fp);
  // First person: under the weapon model's anchor, along the gun's barrel (its +Z).
  engine::GameObject* view = engine::Instantiate(*Find(*fp, "weapon_ak47"));
  engine::Transform* anchor = view->transform.Find("Gun_bone/MuzzleFlash");
  ASSERT_TRUE(anchor);
  glm::vec3 barrel = view->transform.Find("Gun_bone")->forward();
  // Third person: under the hand-held model's anchor, along the model's barrel.
  engine::GameObject* held = engine::Instantiate(*Find(*fp, "p_weapon_ak47"));
  held->transform.localScale = glm::vec3(1.25f);
  engine::Transform* anchor3 = held->transform.Find("MuzzleFlash");
  ASSERT_TRUE(anchor3);
  for (const char* k : kinds) {
    for (float roll : {0.0f, 137.0f, 290.0f}) {
      Flare f = Hang(std::string("prefabs/muzzle_") + k + "_first", anchor, roll);
      EXPECT_GT(glm::dot(f.dir, barrel), 0.99f) << k << " roll " << roll;
      Flare g = Hang(std::string("prefabs/muzzle_") + k, anchor3, roll);
      EXPECT_GT(glm::dot(g.dir, anchor3->rotation() * glm::vec3(-1, 0, 0)), 0.99f) << k << " roll " << roll;
      bool silent = std::string(k) == "silent";
      // Metres: a rifle's flash is a hand's width, a suppressed one barely a glow.
      EXPECT_GT(f.star, silent ? 0.03f : 0.12f) << k;
      EXPECT_LT(f.star, silent ? 0.12f : 0.5f) << k;
      EXPECT_GT(f.length, silent ? 0.02f : 0.1f) << k;
      EXPECT_GE(g.star, f.star * 0.8f) << k << ": the third-person flash reads from afar";
    }
  }
  // The muzzle anchor of the hand-held model points down its barrel: away from the grip.
  glm::vec3 tip = anchor3->position();
  EXPECT_GT(glm::dot(anchor3->rotation() * glm::vec3(-1, 0, 0), glm::normalize(tip - held->transform.position())), 0.7f);
}

TEST_F(Effects, PoolEffectsDrawWhatTheirUseNeeds) {
  using Align = engine::BillboardDesc::Align;
  for (const std::string& path : packer::EffectPaths()) {
    auto t = engine::BuiltinAssets::Template(path);
    ASSERT_TRUE(t) << path;
    int drawn = 0;
    for (const auto& n : t->nodes) drawn += (n.billboard ? 1 : 0) + (n.particles ? 1 : 0) + (n.mesh ? 1 : 0);
    EXPECT_GT(drawn, 0) << path;
  }
  auto first = [](const std::string& path) { return engine::BuiltinAssets::Template(path)->nodes[0]; };
  // The bullet hole lies on the surface (the pool turns the node's +Z along the normal), drawn over it.
  auto decal = first("Prefabs/decal3");
  ASSERT_TRUE(decal.billboard);
  EXPECT_EQ(decal.billboard->align, Align::Node);
  EXPECT_EQ(decal.billboard->look.blend, engine::Material::Blend::Transparent);
  EXPECT_LT(decal.billboard->size.x, 0.2f);
  // The tracer runs along its +Z (the pool scales it to 10 m).
  auto tracer = first("prefabs/tracer");
  ASSERT_TRUE(tracer.billboard);
  EXPECT_EQ(tracer.billboard->align, Align::Axis);
  // Scans spread rings on the floor: flat particles in a plane that is horizontal.
  auto scan = engine::BuiltinAssets::Template("Particle/ParticleScanRed");
  int rings = scan->FindNode("rings");
  ASSERT_GE(rings, 0);
  const auto& rn = scan->nodes[static_cast<size_t>(rings)];
  ASSERT_TRUE(rn.particles && rn.particles->alignNode);
  EXPECT_NEAR(std::abs((rn.rotation * glm::vec3(0, 0, 1)).y), 1.0f, 1e-4f);
  EXPECT_GT(rn.particles->size.y, 3.0f) << "the ring spreads over several metres";
  // The explosion bursts at once; blood falls.
  for (const auto& n : engine::BuiltinAssets::Template("prefabs/explosion_stylized_medium_originalFire")->nodes)
    if (n.particles) {
      EXPECT_GT(n.particles->count, 0) << n.name;
    }
  for (int i = 1; i <= 5; ++i) {
    auto s = engine::BuiltinAssets::Template("Prefabs/splash-" + std::to_string(i));
    const auto& drops = s->nodes[static_cast<size_t>(s->FindNode("drops"))];
    ASSERT_TRUE(drops.particles);
    EXPECT_GT(drops.particles->gravity, 0.5f);
  }
}
