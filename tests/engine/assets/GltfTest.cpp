/*
 * Writes object templates to GLB, reads them back and instantiates them, checking that data
 * survives the file and that references end up between the new objects. Sample() supplies meshes,
 * a skin, clips and components, Limb() supplies bodies and joints, and the tests address their
 * nodes by the index that the order of creation gives. GlbParts takes a written file apart, edits
 * its JSON and rebuilds it with correct lengths, so that a damaged value reaches the reader inside
 * a well-formed container. Those edits match the writer's exact JSON text, so a change in its
 * spacing, number format or node order also means changing the strings here.
 */
#include "engine/assets/Gltf.h"

#include <gtest/gtest.h>

#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Components.h"
#include "engine/physics/Joint.h"
#include "engine/render/Components.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// A weapon-like template: root with a clip player, a bone with an anchor, a skinned gun mesh
// with two sub-meshes, a body with components.
ObjectTemplate Sample() {
  // Node indices by order of creation: 0 weapon_test, 1 Gun_bone, 2 MuzzleFlash, 3 MeshGun, 4 Gun,
  // 5 body. The root's children are thus 1, 3 and 5, the very list that a later test looks for in
  // the JSON.
  ObjectTemplate t;
  t.name = "weapon_test";
  auto node = [&](const std::string& n, int parent, glm::vec3 pos = glm::vec3(0)) {
    TemplateNode x;
    x.name = n;
    x.parent = parent;
    x.position = pos;
    x.layer = 1;
    t.nodes.push_back(x);
    return static_cast<int>(t.nodes.size() - 1);
  };
  node("weapon_test", -1);
  int bone = node("Gun_bone", 0, {0.1f, -0.1f, 0.2f});
  node("MuzzleFlash", bone, {0, 0, 0.5f});
  int meshGun = node("MeshGun", 0);
  int gun = node("Gun", meshGun);
  auto m = std::make_shared<Mesh>();
  m->name = "gun";
  m->positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Each sub-mesh is one triangle of the same square. They share corners 0 and 2, so the mesh must
  // still have four positions after reading and not six.
  m->submeshes = {{0, 2, 1}, {0, 3, 2}};
  // Joint 0 is an entry in the skin's joint list, not node 0; here it leads to Gun_bone. All four
  // vertices follow it with full weight.
  m->joints.assign(4, {0, 0, 0, 0});
  m->weights.assign(4, {1, 0, 0, 0});
  // Normals follow from positions and triangles, so both have to be set before this call.
  m->RecalculateNormals();
  auto a = std::make_shared<Material>();
  a->name = "m_gun";
  auto b = std::make_shared<Material>();
  b->name = "m_butt";
  t.nodes[gun].mesh = m;
  t.nodes[gun].materials = {a, b};
  t.nodes[gun].skin = 0;
  // The inverse bind matrix undoes the bone's rest position. Gun_bone sits at (0.1, -0.1, 0.2)
  // right under a root at the origin, so at rest the two cancel and the mesh is not displaced.
  // Moving the bone above means changing this translation too.
  t.skins.push_back({{bone}, {glm::inverse(glm::translate(glm::mat4(1.0f), glm::vec3(0.1f, -0.1f, 0.2f)))}, bone});
  int body = node("body", 0);
  t.nodes[body].active = false;
  ColliderDesc box;
  box.size = {1.2f, 2, 0.2f};
  box.center = {0, 1, 0};
  ColliderDesc trig;
  trig.type = ColliderDesc::Type::Sphere;
  trig.radius = 0.3f;
  trig.isTrigger = true;
  // The order counts: the tests expect the box at index 0 and the trigger at index 1.
  t.nodes[body].colliders = {box, trig};
  // Kinematic and without gravity.
  t.nodes[body].rigidbody = RigidbodyDesc{0.5f, true, false};
  t.nodes[body].audio = AudioSourceDesc{};
  t.nodes[body].audio->spatialBlend = 1.0f;
  t.nodes[body].light = LightDesc{{1, 0.5f, 0.2f, 1}, 2.0f};
  auto fire = std::make_shared<AnimationClip>();
  fire->name = "fire";
  // Starts at the bone's rest position and pulls it back along z from 0.2 to 0.17, leaving x and y
  // as they are.
  fire->channels.push_back({"Gun_bone", AnimationClip::Target::Translation, {0, 0.1f}, {{0.1f, -0.1f, 0.2f, 0}, {0.1f, -0.1f, 0.17f, 0}}});
  fire->length = 0.1f;
  auto idle = std::make_shared<AnimationClip>();
  idle->name = "idle";
  idle->wrapMode = AnimationClip::WrapMode::Loop;
  // Quaternions are stored x, y, z, w, so the first key is the identity. In the second, 0.7071068
  // is both the sine and the cosine of 45 degrees, half the angle, which makes a quarter turn
  // about y.
  idle->channels.push_back({"Gun_bone", AnimationClip::Target::Rotation, {0, 1}, {{0, 0, 0, 1}, {0, 0.7071068f, 0, 0.7071068f}}});
  idle->length = 1.0f;
  // The default clip is the second of the list, so picking the first by mistake would be noticed.
  t.nodes[0].animation = AnimationDesc{{fire, idle}, "idle", false};
  return t;
}

// A GLB file taken apart so that a test can change its JSON chunk and put it together again.
struct GlbParts {
  // A GLB starts with a 12-byte header whose last four bytes hold the file's total length. The
  // JSON chunk follows: its length at byte 12, its type at byte 16 and its text from byte 20.
  std::vector<uint8_t> good;
  std::string json;
  std::vector<uint8_t> bin;  // the binary chunk with its header

  explicit GlbParts(std::vector<uint8_t> glb) : good(std::move(glb)) {
    // The length is little-endian. The top byte is widened before its shift because a byte
    // promotes to int, where a value of 128 or more shifted by 24 would not fit.
    const uint32_t len = good[12] | (good[13] << 8) | (good[14] << 16) | (static_cast<uint32_t>(good[15]) << 24);
    json.assign(reinterpret_cast<const char*>(good.data() + 20), len);
    // Takes everything after the JSON, chunk header included, so that WithJson() can append it
    // unchanged.
    bin.assign(good.begin() + 20 + len, good.end());
  }
  // The file with J as its JSON chunk, followed by the binary chunk when KEEPBIN.
  std::vector<uint8_t> WithJson(std::string j, bool keepBin) const {
    while (j.size() % 4) j += ' ';
    // Copies the old header, whose total length is out of date until the last loop patches it.
    std::vector<uint8_t> out(good.begin(), good.begin() + 12);
    uint32_t len = static_cast<uint32_t>(j.size());
    // Low byte first, and counted after the padding: a length of 300 is written as 44, 1, 0, 0.
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(len >> (8 * k)));
    out.insert(out.end(), {'J', 'S', 'O', 'N'});
    out.insert(out.end(), j.begin(), j.end());
    if (keepBin) out.insert(out.end(), bin.begin(), bin.end());
    uint32_t total = static_cast<uint32_t>(out.size());
    // The total can only be known now, once all chunks are in place; it goes to bytes 8 to 11.
    for (int k = 0; k < 4; ++k) out[8 + k] = static_cast<uint8_t>(total >> (8 * k));
    return out;
  }
  // The file with the first FROM of its JSON turned into TO.
  std::vector<uint8_t> Replace(const std::string& from, const std::string& to, bool keepBin) const {
    // Only the first match changes. When FROM is absent the test is marked as failed and the file
    // is rebuilt with its JSON as it was. An ASSERT is not possible here because it needs a
    // function returning void.
    std::string j = json;
    size_t at = j.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) j.replace(at, from.size(), to);
    return WithJson(j, keepBin);
  }
};

struct GltfFixture : ::testing::Test {
  void TearDown() override { Scene::Clear(); }
};

}  // namespace

TEST_F(GltfFixture, RoundTripKeepsHierarchyMeshesSkinsClipsAndComponents) {
  ObjectTemplate src = Sample();
  ASSERT_EQ(src.Validate(), "");
  std::vector<uint8_t> glb = WriteGlb(src);
  EXPECT_EQ(glb, WriteGlb(src));  // deterministic
  auto gunMat = std::make_shared<Material>();
  gunMat->name = "m_gun";
  GlbResolver r;
  // Resolves one of the two materials, so that both the pack's material and the one built from the
  // file are covered.
  r.material = [&](const std::string& n) { return n == "m_gun" ? gunMat : nullptr; };
  std::string err;
  ObjectTemplatePtr t = ReadGlb("weapon_test", glb, r, &err);
  ASSERT_TRUE(t) << err;
  // Fatal on a mismatch, since the loop indexes both lists with the source's count.
  ASSERT_EQ(t->nodes.size(), src.nodes.size());
  for (size_t i = 0; i < src.nodes.size(); ++i) {
    EXPECT_EQ(t->nodes[i].name, src.nodes[i].name);
    EXPECT_EQ(t->nodes[i].parent, src.nodes[i].parent);
    EXPECT_EQ(t->nodes[i].layer, 1);
  }
  // Paths start below the root and leave its name out.
  EXPECT_EQ(t->FindNode("Gun_bone/MuzzleFlash"), 2);
  EXPECT_EQ(t->FindNode("MeshGun/Gun"), 4);
  const TemplateNode& gun = t->nodes[4];
  ASSERT_TRUE(gun.mesh);
  EXPECT_EQ(gun.mesh->submeshes.size(), 2u);
  EXPECT_EQ(gun.mesh->positions.size(), 4u);  // sub-meshes share their vertices
  EXPECT_TRUE(gun.mesh->skinned());
  EXPECT_EQ(gun.materials[0], gunMat);          // resolved to the pack's material
  EXPECT_EQ(gun.materials[1]->name, "m_butt");  // unresolved: built from the file
  ASSERT_EQ(t->skins.size(), 1u);
  // Joints are node indices of the template; 1 is Gun_bone.
  EXPECT_EQ(t->skins[0].joints, std::vector<int>{1});
  const TemplateNode& body = t->nodes[5];
  EXPECT_FALSE(body.active);
  ASSERT_EQ(body.colliders.size(), 2u);
  EXPECT_EQ(body.colliders[0].size, glm::vec3(1.2f, 2, 0.2f));
  EXPECT_TRUE(body.colliders[1].isTrigger);
  EXPECT_TRUE(body.rigidbody && body.rigidbody->isKinematic && !body.rigidbody->useGravity);
  EXPECT_FLOAT_EQ(body.audio->spatialBlend, 1.0f);
  EXPECT_FLOAT_EQ(body.light->intensity, 2.0f);
  ASSERT_TRUE(t->nodes[0].animation);
  ASSERT_EQ(t->nodes[0].animation->clips.size(), 2u);
  EXPECT_EQ(t->nodes[0].animation->clips[1]->wrapMode, AnimationClip::WrapMode::Loop);
  EXPECT_EQ(t->nodes[0].animation->clips[0]->channels[0].path, "Gun_bone");
  EXPECT_FLOAT_EQ(t->nodes[0].animation->clips[0]->length, 0.1f);
}

TEST_F(GltfFixture, InstantiateBuildsObjectsWithResolvedBones) {
  ObjectTemplate t = Sample();
  GameObject* parent = GameObject::Create("camera");
  GameObject* root = Instantiate(t, parent);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->transform.parent(), &parent->transform);
  EXPECT_EQ(root->layer, 1);
  Transform* bone = root->transform.Find("Gun_bone");
  ASSERT_TRUE(bone && root->transform.Find("Gun_bone/MuzzleFlash"));
  auto* smr = root->transform.Find("MeshGun/Gun")->gameObject->GetComponent<SkinnedMeshRenderer>();
  ASSERT_TRUE(smr);
  ASSERT_EQ(smr->bones.size(), 1u);
  EXPECT_EQ(smr->bones[0], bone);  // the new object's bone, not the template's
  EXPECT_EQ(smr->rootBone, bone);
  EXPECT_EQ(smr->materials.size(), 2u);
  GameObject* body = root->transform.Find("body")->gameObject;
  // The inactive object must still receive all its components, as the next checks show.
  EXPECT_FALSE(body->activeSelf());
  EXPECT_TRUE(body->GetComponent<BoxCollider>());
  EXPECT_TRUE(body->GetComponent<SphereCollider>()->isTrigger);
  EXPECT_TRUE(body->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_TRUE(body->GetComponent<AudioSource>());
  EXPECT_TRUE(body->GetComponent<Light>());
  auto* anim = root->GetComponent<Animation>();
  ASSERT_TRUE(anim);
  EXPECT_EQ(anim->clip->name, "idle");
  EXPECT_FALSE(anim->isPlaying());  // playAutomatically was off
  // Two instances are independent.
  GameObject* other = Instantiate(t);
  EXPECT_NE(other->transform.Find("Gun_bone"), bone);
}

TEST_F(GltfFixture, HostileFilesFailCleanly) {
  // Rebuilt from the JSON chunk alone.
  const GlbParts parts(WriteGlb(Sample()));
  const std::vector<uint8_t>& good = parts.good;
  const std::string& json = parts.json;
  auto withJson = [&](std::string j) { return parts.WithJson(std::move(j), false); };
  auto replace = [&](const std::string& from, const std::string& to) { return parts.Replace(from, to, false); };
  // "cut short" keeps the 12-byte header, the 8-byte chunk header and 20 bytes of JSON, far less
  // than the chunk declares. "node used twice" lists node 1 twice among the root's children, which
  // is no longer a tree.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
      {"not glb", {'n', 'o', 'p', 'e'}},
      {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
      {"json nested deeply", withJson("{\"asset\":{\"version\":\"2.0\"},\"extras\":" + std::string(500, '[') + std::string(500, ']') + "}")},
      {"external buffer", replace("\"buffers\":[{", "\"buffers\":[{\"uri\":\"/etc/passwd\",")},
      {"accessor past its buffer", replace("\"count\":4", "\"count\":400000")},
      {"node used twice", replace("\"children\":[1,3,5]", "\"children\":[1,3,5,1]")},
      {"index past vertices", withJson(json)},  // valid: sanity check that the rebuild itself works
  };
  GlbResolver r;
  // Leaves out the last entry, which is checked after the loop and only has to fail, with no
  // demand for an error text.
  for (size_t i = 0; i + 1 < cases.size(); ++i) {
    std::string err;
    EXPECT_FALSE(ReadGlb("x", cases[i].second, r, &err)) << cases[i].first;
    EXPECT_FALSE(err.empty()) << cases[i].first;
  }
  std::string err;
  // The JSON-only rebuild has no binary chunk, so it must fail too, but cleanly.
  EXPECT_FALSE(ReadGlb("x", cases.back().second, r, &err));
}

namespace {

// A two-bone ragdoll limb: a pelvis with a body and a thigh held to it by a cone-twist joint,
// a calf held to the thigh by a hinge.
ObjectTemplate Limb() {
  // Indices are 0 limb, 1 Thigh, 2 Calf, in a single chain.
  ObjectTemplate t;
  t.name = "limb";
  auto node = [&](const std::string& n, int parent, glm::vec3 pos) {
    TemplateNode x;
    x.name = n;
    x.parent = parent;
    x.position = pos;
    x.layer = 12;
    ColliderDesc c;
    c.type = ColliderDesc::Type::Capsule;
    c.radius = 0.1f;
    c.height = 0.4f;
    x.colliders = {c};
    RigidbodyDesc rb;
    rb.mass = 3.0f;
    rb.drag = 0.5f;
    rb.angularDrag = 2.0f;
    // Freezes only y, so that swapped or merged axes would show.
    rb.freezeRotation = {false, true, false};
    rb.continuous = true;
    rb.interpolate = true;
    x.rigidbody = rb;
    t.nodes.push_back(x);
    return static_cast<int>(t.nodes.size() - 1);
  };
  node("limb", -1, {0, 1, 0});
  int thigh = node("Thigh", 0, {0.2f, -0.1f, 0});
  int calf = node("Calf", thigh, {0, -0.45f, 0});
  JointDesc hip;
  // Connects to the root, whose path relative to itself is empty. The type stays at its default,
  // which the reading test expects to be ConeTwist.
  hip.connectedNode = 0;
  hip.anchor = {0, 0.2f, 0};
  hip.axis = {0, -1, 0};
  hip.swingAxis = {1, 0, 0};
  hip.swing1 = 60, hip.swing2 = 25, hip.twist = 10;
  t.nodes[thigh].joints = {hip};
  JointDesc knee;
  knee.type = JointDesc::Type::Hinge;
  knee.connectedNode = thigh;
  knee.anchor = {0, 0.22f, 0};
  knee.axis = {1, 0, 0};
  // The lower limit must not exceed the upper one; a later test raises it to 10, above 0, and
  // expects a refusal.
  knee.lowerLimit = -120, knee.upperLimit = 0;
  // Set on the knee and not on the hip, so both values of the flag make the trip.
  knee.enableCollision = true;
  t.nodes[calf].joints = {knee};
  return t;
}

}  // namespace

TEST_F(GltfFixture, BodiesAndJointsSurviveTheFileAndReachTheComponents) {
  ObjectTemplate src = Limb();
  ASSERT_EQ(src.Validate(), "");
  std::string err;
  ObjectTemplatePtr t = ReadGlb("limb", WriteGlb(src), {}, &err);
  ASSERT_TRUE(t) << err;
  const RigidbodyDesc& rb = *t->nodes[1].rigidbody;
  EXPECT_FLOAT_EQ(rb.mass, 3.0f);
  EXPECT_FLOAT_EQ(rb.drag, 0.5f);
  EXPECT_FLOAT_EQ(rb.angularDrag, 2.0f);
  EXPECT_EQ(rb.freezePosition, glm::bvec3(false));
  EXPECT_EQ(rb.freezeRotation, glm::bvec3(false, true, false));
  EXPECT_TRUE(rb.continuous && rb.interpolate);
  ASSERT_EQ(t->nodes[1].joints.size(), 1u);
  const JointDesc& hip = t->nodes[1].joints[0];
  EXPECT_EQ(hip.type, JointDesc::Type::ConeTwist);
  EXPECT_EQ(hip.connectedNode, 0);  // the root, written as the path ""
  EXPECT_EQ(hip.axis, glm::vec3(0, -1, 0));
  EXPECT_EQ(hip.swingAxis, glm::vec3(1, 0, 0));
  EXPECT_FLOAT_EQ(hip.swing1, 60);
  EXPECT_FLOAT_EQ(hip.swing2, 25);
  EXPECT_FLOAT_EQ(hip.twist, 10);
  // at() throws on an empty list, which the framework reports as a failure of this test.
  const JointDesc& knee = t->nodes[2].joints.at(0);
  EXPECT_EQ(knee.type, JointDesc::Type::Hinge);
  EXPECT_EQ(knee.connectedNode, 1);
  EXPECT_FLOAT_EQ(knee.lowerLimit, -120);
  EXPECT_FLOAT_EQ(knee.upperLimit, 0);
  EXPECT_TRUE(knee.enableCollision);
  EXPECT_FALSE(hip.enableCollision);

  GameObject* root = Instantiate(*t);
  GameObject* thigh = root->transform.Find("Thigh")->gameObject;
  GameObject* calf = root->transform.Find("Thigh/Calf")->gameObject;
  auto* body = calf->GetComponent<Rigidbody>();
  ASSERT_TRUE(body);
  EXPECT_FLOAT_EQ(body->drag, 0.5f);
  EXPECT_TRUE(body->continuous && body->freezeRotation.y);
  auto* j = calf->GetComponent<Joint>();
  ASSERT_TRUE(j);
  EXPECT_EQ(j->connected, thigh);  // the new object, not the template's node
  EXPECT_EQ(j->settings.type, JointDesc::Type::Hinge);
  EXPECT_EQ(thigh->GetComponent<Joint>()->connected, root);
}

TEST_F(GltfFixture, JointsReferToNodesByPathOrIndexAndBadOnesFailThePack) {
  const GlbParts parts(WriteGlb(Limb()));
  // Keeps whatever follows the JSON, so the file differs from a good one only in the edited text.
  // That matters because two of the edits below must still load.
  auto replace = [&](const std::string& from, const std::string& to) { return parts.Replace(from, to, true); };
  std::string err;
  // The knee names the thigh by path; by its glTF node index it is the same node.
  ObjectTemplatePtr byIndex = ReadGlb("limb", replace("\"connectedBody\":\"Thigh\"", "\"connectedBody\":1"), {}, &err);
  ASSERT_TRUE(byIndex) << err;
  EXPECT_EQ(byIndex->nodes[2].joints.at(0).connectedNode, 1);
  // The comma goes together with the key, or the JSON would no longer parse. With no connected
  // body named, the joint gets -1 in place of a node index.
  ObjectTemplatePtr toWorld = ReadGlb("limb", replace("\"connectedBody\":\"Thigh\",", ""), {}, &err);
  ASSERT_TRUE(toWorld) << err;
  EXPECT_EQ(toWorld->nodes[2].joints.at(0).connectedNode, -1);

  // The hip's connected body is written as an empty path, so the text with "Thigh" matches the
  // knee alone. There are three nodes, which puts index 7 outside, and "Thigh/Calf" is the very
  // node that carries the knee. A mass of 3.0 occurs on each body, but one bad value is enough to
  // fail the file.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> bad = {
      {"missing path", replace("\"connectedBody\":\"Thigh\"", "\"connectedBody\":\"Thigh/Foot\"")},
      {"index outside", replace("\"connectedBody\":\"Thigh\"", "\"connectedBody\":7")},
      {"itself", replace("\"connectedBody\":\"Thigh\"", "\"connectedBody\":\"Thigh/Calf\"")},
      {"unknown type", replace("\"type\":\"hinge\"", "\"type\":\"ball\"")},
      {"zero mass", replace("\"mass\":3.0", "\"mass\":0.0")},
      {"negative drag", replace("\"drag\":0.5", "\"drag\":-1.0")},
      {"limits reversed", replace("\"lowerLimit\":-120.0", "\"lowerLimit\":10.0")},
      {"swing past 180", replace("\"swing1\":60.0", "\"swing1\":200.0")},
      {"axis of length 0", replace("\"axis\":[1.0,0.0,0.0]", "\"axis\":[0.0,0.0,0.0]")},
      {"freeze not three", replace("\"freezeRotation\":[false,true,false]", "\"freezeRotation\":[true]")},
  };
  for (const auto& [what, bytes] : bad) {
    // Without this, a message left by the previous case could pass for this one's.
    err.clear();
    EXPECT_FALSE(ReadGlb("limb", bytes, {}, &err)) << what;
    EXPECT_FALSE(err.empty()) << what;
  }
}
