// The built-in templates, materials and scenes: reproducible, what the build wrote, and shaped
// the way the game uses them (the zone's tint, the shadow face up, floor under the preview
// soldier, a playable test ground).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "engine/assets/Pack.h"
#include "engine/scene/Transform.h"
#include "tools/prefabs/Prefabs.h"

namespace {

std::map<std::string, std::vector<uint8_t>> Built() {
  std::map<std::string, std::vector<uint8_t>> out;
  for (auto& o : prefabs::BuildAll(std::string(VOLTRANE_SOURCE_DIR) + "/content")) out[o.path] = std::move(o.bytes);
  return out;
}

std::unique_ptr<engine::Pack> Open(const std::vector<uint8_t>& bytes) {
  std::string err;
  auto p = engine::Pack::Open(bytes, &err);
  EXPECT_TRUE(p) << err;
  return p;
}

// The highest top face of the mesh at (x, z) below BELOW: the floor there.
float FloorAt(const engine::Mesh& m, float x, float z, float below) {
  float best = -1e9f;
  for (const auto& sub : m.submeshes)
    for (size_t i = 0; i + 2 < sub.size(); i += 3) {
      glm::vec3 a = m.positions[sub[i]], b = m.positions[sub[i + 1]], c = m.positions[sub[i + 2]];
      glm::vec3 n = glm::cross(b - a, c - a);
      if (std::abs(n.y) < 1e-6f || glm::normalize(n).y < 0.9f) continue;
      // Barycentric test in XZ.
      auto side = [&](glm::vec3 p, glm::vec3 q) { return (q.x - p.x) * (z - p.z) - (q.z - p.z) * (x - p.x); };
      float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
      bool in = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
      float y = (a.y + b.y + c.y) / 3;
      if (in && y < below) best = std::max(best, y);
    }
  return best;
}

}  // namespace

TEST(Prefabs, SameSourcesSameBytesAsTheBuild) {
  auto a = Built(), b = Built();
  ASSERT_EQ(a, b);
  for (const auto& [path, bytes] : a) {
    std::ifstream in(std::string(VOLTRANE_BIN_DIR) + "/data/" + path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, bytes) << path;
  }
}

TEST(Prefabs, ShapedForTheirUse) {
  auto all = Built();
  // The capture column's material carries the tint the capture handler sets, and is see-through.
  auto box = Open(all.at("prefabs/box.bin"));
  ASSERT_TRUE(box && box->templates.size() == 1);
  const auto& mat = box->templates[0]->nodes[0].materials.at(0);
  EXPECT_TRUE(mat->HasColor("_TintColor"));
  EXPECT_NE(mat->blend, engine::Material::Blend::Opaque);
  EXPECT_GT(box->templates[0]->nodes[0].mesh->bounds.size().y, 2.0f);

  // Turned by (90, 0, 0) under the soldier, the shadow faces up and lies just above the floor.
  auto shadow = Open(all.at("prefabs/shadow.bin"));
  ASSERT_TRUE(shadow);
  const engine::Mesh& s = *shadow->templates[0]->nodes[0].mesh;
  glm::quat q = engine::Transform::Euler({90, 0, 0});
  bool up = false;
  for (const auto& sub : s.submeshes)
    for (size_t i = 0; i + 2 < sub.size(); i += 3) {
      glm::vec3 n = glm::cross(s.positions[sub[i + 1]] - s.positions[sub[i]], s.positions[sub[i + 2]] - s.positions[sub[i]]);
      up |= (q * n).y > 0;
    }
  EXPECT_TRUE(up);
  for (const auto& p : s.positions) EXPECT_NEAR((q * p).y, 0.02f, 0.005f);

  // The preview soldier stands at (-1.5, -0.2, -4): the backdrop has a floor there.
  auto back = Open(all.at("prefabs/backmenu.bin"));
  ASSERT_TRUE(back);
  const auto& t = *back->templates[0];
  EXPECT_EQ(t.nodes[0].name, "backmenu");
  int world = t.FindNode("world");
  ASSERT_GE(world, 0);
  EXPECT_TRUE(t.nodes[world].colliders.empty()) << "nothing collides with the menu's backdrop";
  EXPECT_NEAR(FloorAt(*t.nodes[world].mesh, -1.5f, -4, 1.0f), -0.19f, 0.03f);

  auto hand = Open(all.at("Materials/Hand_Diffuse.bin"));
  ASSERT_TRUE(hand && hand->materials.size() == 1);
  EXPECT_EQ(hand->materials[0]->name, "Hand_Diffuse");
  EXPECT_TRUE(hand->materials[0]->mainTexture);
}

TEST(Prefabs, TheTestGroundIsAMapScene) {
  auto test = Open(Built().at("Scenes/test.bin"));
  ASSERT_TRUE(test && test->scene);
  const auto& s = *test->scene;
  for (const char* n : {"world", "capture", "block", "spawns", "spectator"}) EXPECT_GE(s.FindNode(n), 0) << n;
  int spawns = 0;
  for (const auto& n : s.nodes) spawns += n.name.rfind("spawn_", 0) == 0;
  EXPECT_EQ(spawns, 10);
  const auto& world = s.nodes[s.FindNode("world")];
  EXPECT_FALSE(world.colliders.empty());
  // A floor of each footstep surface.
  std::set<std::string> codes;
  for (const auto& m : world.materials) codes.insert(m->name.substr(4, 3));
  for (const char* c : {"CON", "MET", "GRA", "SAN"}) EXPECT_TRUE(codes.count(c)) << c;
}
