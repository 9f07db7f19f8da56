// The generated soldier as the avatars, the ragdolls and the hit tests use it: the bone paths
// and meshes they look up, the hit boxes, the animator's states, poses that stand, walk and fall
// where they should, weapons held pointing ahead, and a ragdoll whose every limb is jointed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "engine/anim/Animator.h"
#include "engine/assets/Builtin.h"
#include "engine/assets/Pack.h"
#include "engine/core/Platform.h"
#include "engine/io/Resources.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/content/Scramble.h"
#include "game/weapons/WeaponData.h"
#include "tests/support/BuiltData.h"
#include "tools/packer/Builtin.h"

namespace {

const std::string kSpine1 = "/Bip001/Bip001 Pelvis/Bip001 Spine/Bip001 Spine1";
// The bones of the avatar table, below the avatar root.
const std::vector<std::string> kBonePaths = {
    "/Bip001/Bip001 Pelvis",
    "/Bip001/Bip001 Pelvis/Bip001 L Thigh",
    "/Bip001/Bip001 Pelvis/Bip001 L Thigh/Bip001 L Calf",
    "/Bip001/Bip001 Pelvis/Bip001 R Thigh",
    "/Bip001/Bip001 Pelvis/Bip001 R Thigh/Bip001 R Calf",
    kSpine1,
    kSpine1 + "/Bip001 Neck/Bip001 Head",
    kSpine1 + "/Bip001 L Clavicle/Bip001 L UpperArm",
    kSpine1 + "/Bip001 L Clavicle/Bip001 L UpperArm/Bip001 L Forearm",
    kSpine1 + "/Bip001 R Clavicle/Bip001 R UpperArm",
    kSpine1 + "/Bip001 R Clavicle/Bip001 R UpperArm/Bip001 R Forearm",
    kSpine1 + "/Bip001 R Clavicle/Bip001 R UpperArm/Bip001 R Forearm/Bip001 R Hand",
};
const std::string kHead = kBonePaths[6], kHand = kBonePaths[11];
const std::string kLFoot = kBonePaths[2] + "/Bip001 L Foot", kRFoot = kBonePaths[4] + "/Bip001 R Foot";
const char* kMeshes[] = {"/Soldier_storm", "/Soldier_scout", "/Soldier_heavy", "/Soldier_sniper", "/Soldier_default"};

class Soldier : public testsupport::BuiltData {
 protected:
  static engine::ObjectTemplatePtr Template(const std::string& path) {
    auto t = engine::BuiltinAssets::Template(path);
    EXPECT_TRUE(t) << path;
    return t;
  }
  // The soldier posed with STATE on the base layer and UPPER (if any) on the upper body at
  // normalised times.
  static engine::GameObject* Posed(const std::string& base, float baseTime, const std::string& upper = "", float upperTime = 0.0f,
                                   float x = 0.0f, float y = 0.0f) {
    auto t = Template("prefabs/p_soldier");
    engine::GameObject* go = engine::Instantiate(*t);
    auto* an = go->GetComponent<engine::Animator>();
    EXPECT_TRUE(an);
    an->SetInteger("state", base == "Move" ? 1 : 0);
    an->SetFloat("x", x);
    an->SetFloat("y", y);
    EXPECT_TRUE(an->Play(base, 0, baseTime)) << base;
    if (!upper.empty()) {
      EXPECT_TRUE(an->Play(upper, 1, upperTime)) << upper;
      an->SetLayerWeight(1, 1.0f);
    }
    an->Evaluate(0.0f);
    return go;
  }
  static glm::vec3 At(engine::GameObject* go, const std::string& path) {
    engine::Transform* t = go->transform.Find(path.substr(1));
    EXPECT_TRUE(t) << path;
    return t ? t->position() : glm::vec3(0.0f);
  }
};

// A start-up pack's template, for the weapons put in the hand.
engine::ObjectTemplatePtr PackTemplate(const std::string& pack, const std::string& name) {
  std::ifstream in(std::string(VOLTRANE_BIN_DIR) + "/data/internal/android/" + pack, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PackScramble::SwapPairs(bytes.data(), bytes.size());
  std::string err;
  static std::vector<std::unique_ptr<engine::Pack>> open;
  open.push_back(engine::Pack::Open(bytes, &err));
  if (!open.back()) return nullptr;
  for (const auto& t : open.back()->templates)
    if (t->name == name) return t;
  return nullptr;
}

}  // namespace

TEST_F(Soldier, BonesMeshesAndHitBoxesAreWhereTheAvatarLooks) {
  for (const char* path : {"prefabs/p_soldier", "prefabs/p_soldier_rigi"}) {
    auto t = Template(path);
    ASSERT_TRUE(t);
    for (const auto& b : kBonePaths) EXPECT_GE(t->FindNode(b.substr(1)), 0) << path << " " << b;
    for (const char* m : kMeshes) {
      int n = t->FindNode(std::string(m).substr(1));
      ASSERT_GE(n, 0) << path << " " << m;
      EXPECT_TRUE(t->nodes[static_cast<size_t>(n)].mesh && t->nodes[static_cast<size_t>(n)].skin >= 0) << path << " " << m;
      EXPECT_EQ(t->nodes[static_cast<size_t>(n)].layer, 8) << "the player camera draws layer 8";
    }
  }
  auto t = Template("prefabs/p_soldier");
  ASSERT_TRUE(t);
  // The body box on the root covers the whole soldier; the head box on the head bone sits inside
  // it around the head, so a shot high on the body is probed into the head.
  ASSERT_EQ(t->nodes[0].colliders.size(), 1u);
  const auto& body = t->nodes[0].colliders[0];
  EXPECT_EQ(body.type, engine::ColliderDesc::Type::Box);
  EXPECT_TRUE(body.isTrigger);
  EXPECT_NEAR(body.center.y + body.size.y / 2, 1.86f, 0.04f);
  EXPECT_NEAR(body.center.y - body.size.y / 2, 0.0f, 0.01f);
  const auto& headNode = t->nodes[static_cast<size_t>(t->FindNode(kHead.substr(1)))];
  ASSERT_EQ(headNode.colliders.size(), 1u);
  EXPECT_TRUE(headNode.colliders[0].isTrigger);
  engine::GameObject* go = Posed("Idle", 0.0f);
  glm::vec3 head = At(go, kHead) + headNode.colliders[0].center;
  EXPECT_GT(head.y, 1.6f);
  EXPECT_LT(head.y + headNode.colliders[0].size.y / 2, body.center.y + body.size.y / 2 + 0.02f);
  // The two team materials exist and differ only in their texture.
  auto red = engine::BuiltinAssets::Material("Materials/Soldier_basecolor_red");
  auto blue = engine::BuiltinAssets::Material("Materials/Soldier_basecolor_blue");
  ASSERT_TRUE(red && blue && red->mainTexture && blue->mainTexture);
  ASSERT_TRUE(red->mainTexture->LoadPixels() && blue->mainTexture->LoadPixels());
  EXPECT_NE(red->mainTexture->pixels, blue->mainTexture->pixels);
}

TEST_F(Soldier, AnimatorHasEveryStateAndParameterTheGamePlays) {
  auto t = Template("prefabs/p_soldier");
  ASSERT_TRUE(t && t->nodes[0].animator);
  const auto& a = *t->nodes[0].animator;
  ASSERT_EQ(a.layers.size(), 2u);
  auto has = [&](size_t layer, const std::string& name) {
    for (const auto& s : a.layers[layer].states)
      if (s.name == name) return true;
    return false;
  };
  for (const char* s : {"Idle", "Move", "Death0", "Death1", "Death2"}) EXPECT_TRUE(has(0, s)) << s;
  for (const char* s : {"Idle", "IdleHandgun", "IdleKnife", "Shoot", "ShootHandgun", "ShootKnife", "Reload", "ReloadHandgun", "Throw0",
                        "Damage0", "Damage1", "Damage2", "DamageHandgun"})
    EXPECT_TRUE(has(1, s)) << s;
  EXPECT_EQ(a.layers[1].weight, 0.0f) << "the upper body is off until the game plays a pose";
  EXPECT_EQ(a.layers[1].maskFrom, std::vector<std::string>{kSpine1.substr(1)});
  int params = 0;
  for (const auto& p : a.parameters) {
    if (p.name == "state" || p.name == "x" || p.name == "y") {
      EXPECT_EQ(p.isInt, p.name == "state") << p.name;
      ++params;
    }
  }
  EXPECT_EQ(params, 3);
}

// The poses do what they are for: standing on the ground, feet passing each other in the run,
// the body on the floor at the end of every death.
TEST_F(Soldier, PosesStandWalkAndFall) {
  engine::GameObject* idle = Posed("Idle", 0.3f);
  EXPECT_NEAR(At(idle, kHead).y, 1.58f, 0.04f);
  EXPECT_LT(At(idle, kLFoot).y, 0.13f);
  EXPECT_LT(At(idle, kRFoot).y, 0.13f);
  for (float y : {0.5f, 1.0f}) {
    // Half a cycle apart the feet have swapped over, and one foot is always near the ground.
    engine::GameObject* a = Posed("Move", 0.0f, "", 0.0f, 0.0f, y);
    glm::vec3 la = At(a, kLFoot), ra = At(a, kRFoot);
    engine::GameObject* b = Posed("Move", 0.5f, "", 0.0f, 0.0f, y);
    glm::vec3 lb = At(b, kLFoot), rb = At(b, kRFoot);
    EXPECT_GT(la.z - ra.z, 0.3f) << y;
    EXPECT_GT(rb.z - lb.z, 0.3f) << y;
    for (float u = 0.0f; u < 1.0f; u += 0.125f) {
      engine::GameObject* p = Posed("Move", u, "", 0.0f, 0.0f, y);
      EXPECT_LT(std::min(At(p, kLFoot).y, At(p, kRFoot).y), y < 1 ? 0.16f : 0.3f) << y << " at " << u;
    }
  }
  for (const char* d : {"Death0", "Death1", "Death2"}) {
    engine::GameObject* p = Posed(d, 1.0f);
    EXPECT_LT(At(p, kBonePaths[0]).y, 0.25f) << d;
    EXPECT_LT(At(p, kHead).y, 0.45f) << d;
    EXPECT_GT(At(p, kHead).y, 0.0f) << d << ": the head stays above the floor";
  }
}

// Every third-person gun in its holding pose points its muzzle straight ahead at chest height, in
// front of the soldier: the hand placement, the model and the pose agree.
TEST_F(Soldier, HeldWeaponsPointAhead) {
  for (const HandPlacement& pl : kHandPlacements) {
    const WeaponSpec& w = kWeaponSpecs[static_cast<size_t>(pl.id)];
    if (w.slot != 0 && w.slot != 1) continue;
    std::string name(w.name);
    auto wt = PackTemplate("weapon_" + name + "_0", "p_weapon_" + name);
    ASSERT_TRUE(wt) << name;
    engine::GameObject* go = Posed("Idle", 0.0f, w.slot == 1 ? "IdleHandgun" : "Idle", 0.0f);
    engine::Transform* hand = go->transform.Find(kHand.substr(1));
    ASSERT_TRUE(hand);
    engine::GameObject* gun = engine::Instantiate(*wt, hand->gameObject);
    gun->transform.localPosition = pl.pos;
    gun->transform.localRotation = engine::Transform::Euler(pl.rot);
    gun->transform.localScale = pl.scl;
    engine::Transform* muzzle = gun->transform.Find("MuzzleFlash");
    ASSERT_TRUE(muzzle) << name;
    glm::vec3 m = muzzle->position(), h = hand->position();
    // The flash flares along the muzzle's own +X once turned half round by the game; that is
    // the anchor's -X.
    glm::vec3 flare = -muzzle->right();
    EXPECT_GT(flare.z, 0.95f) << name << " flares toward " << flare.x << " " << flare.y << " " << flare.z;
    EXPECT_GT(m.z, h.z + 0.15f) << name;
    EXPECT_GT(m.y, 1.15f) << name;
    EXPECT_LT(m.y, 1.55f) << name;
    EXPECT_LT(std::abs(m.x), 0.3f) << name;
    engine::Scene::Clear();
  }
}

TEST_F(Soldier, RagdollJointsEveryLimbToTheBoneAboveIt) {
  auto t = Template("prefabs/p_soldier_rigi");
  ASSERT_TRUE(t);
  // Each body bone and the body it hangs from (empty: none).
  const std::vector<std::pair<std::string, std::string>> bodies = {
      {kBonePaths[0], ""},           {kBonePaths[1], kBonePaths[0]}, {kBonePaths[2], kBonePaths[1]}, {kBonePaths[3], kBonePaths[0]},
      {kBonePaths[4], kBonePaths[3]}, {kBonePaths[5], kBonePaths[0]}, {kBonePaths[6], kBonePaths[5]}, {kBonePaths[7], kBonePaths[5]},
      {kBonePaths[8], kBonePaths[7]}, {kBonePaths[9], kBonePaths[5]}, {kBonePaths[10], kBonePaths[9]}};
  float mass = 0.0f;
  for (const auto& [bone, parent] : bodies) {
    const auto& n = t->nodes[static_cast<size_t>(t->FindNode(bone.substr(1)))];
    ASSERT_TRUE(n.rigidbody) << bone;
    mass += n.rigidbody->mass;
    EXPECT_EQ(n.layer, 12) << bone;
    EXPECT_EQ(n.colliders.size(), 1u) << bone;
    if (parent.empty()) {
      EXPECT_TRUE(n.joints.empty());
      continue;
    }
    ASSERT_EQ(n.joints.size(), 1u) << bone;
    EXPECT_EQ(n.joints[0].connectedNode, t->FindNode(parent.substr(1))) << bone;
    const auto& j = n.joints[0];
    if (j.type == engine::JointDesc::Type::Hinge) {
      // Knees and elbows bend one way from straight, never backwards past it.
      EXPECT_TRUE(j.lowerLimit == 0.0f || j.upperLimit == 0.0f) << bone;
      EXPECT_GE(j.upperLimit - j.lowerLimit, 100.0f) << bone;
    } else {
      EXPECT_LE(std::max(j.swing1, j.swing2), 90.0f) << bone;
      EXPECT_LE(j.twist, 50.0f) << bone;
    }
  }
  EXPECT_NEAR(mass, 75.0f, 10.0f);
  // The skeleton's pose is the avatar's, so a pose copied from one to the other matches.
  auto s = Template("prefabs/p_soldier");
  for (const auto& b : kBonePaths) {
    const auto& a = s->nodes[static_cast<size_t>(s->FindNode(b.substr(1)))];
    const auto& r = t->nodes[static_cast<size_t>(t->FindNode(b.substr(1)))];
    EXPECT_EQ(a.position, r.position) << b;
  }
}

// Same sources, same bytes, whatever the time zone; and the built files are those bytes.
TEST(SoldierResources, BuiltinResourcesAreReproducible) {
  std::string tz = getenv("TZ") ? getenv("TZ") : "";
  for (const std::string& path : packer::BuiltinPaths()) {
    setenv("TZ", "UTC", 1);
    tzset();
    std::vector<uint8_t> a = packer::WritePack(packer::BuildBuiltin(path));
    setenv("TZ", "Pacific/Chatham", 1);
    tzset();
    std::vector<uint8_t> b = packer::WritePack(packer::BuildBuiltin(path));
    EXPECT_EQ(a, b) << path;
    std::ifstream in(std::string(VOLTRANE_BIN_DIR) + "/data/" + path, std::ios::binary);
    std::vector<uint8_t> built((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(built, a) << path;
  }
  if (tz.empty()) unsetenv("TZ");
  else setenv("TZ", tz.c_str(), 1);
  tzset();
}
