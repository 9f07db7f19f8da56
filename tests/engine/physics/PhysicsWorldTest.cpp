#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/assets/Builtin.h"
#include "engine/assets/Pack.h"
#include "engine/runtime/FrameLoop.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/physics/Joint.h"
#include "engine/render/Components.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/Scene.h"
#include "tests/support/TinyWorld.h"

using namespace engine;

namespace {

constexpr float kDt = 0.02f;

struct PhysicsFixture : ::testing::Test {
  PhysicsWorld& world = PhysicsWorld::Current();
  void SetUp() override { world.SetGravity({0, -9.81f, 0}); }
  void TearDown() override {
    Scene::Clear();
    Time::Reset();
  }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) world.Step(kDt);
  }
  GameObject* Ball(const std::string& name, glm::vec3 at, float radius, int layer, float mass = 1) {
    GameObject* go = GameObject::Create(name);
    go->layer = layer;
    go->transform.localPosition = at;
    go->AddComponent<SphereCollider>()->radius = radius;
    go->AddComponent<Rigidbody>()->mass = mass;
    return go;
  }
};

// Counts the physics events a component receives.
struct Events : Component {
  int enters = 0, stays = 0, exits = 0, triggers = 0;
  GameObject* lastOther = nullptr;
  Collider* lastTrigger = nullptr;
  glm::vec3 firstNormal{0.0f};
  void OnCollisionEnter(const Collision& c) override {
    if (!enters && !c.contacts.empty()) firstNormal = c.contacts[0].normal;
    ++enters;
    lastOther = c.gameObject;
  }
  void OnCollisionStay(const Collision&) override { ++stays; }
  void OnCollisionExit(const Collision&) override { ++exits; }
  void OnTriggerEnter(Collider* other) override {
    ++triggers;
    lastTrigger = other;
  }
};

std::unique_ptr<Pack> OpenMap(const std::string& name) {
  auto path = std::filesystem::path(VOLTRANE_BIN_DIR).parent_path() / "content" / "data" / (name + "_v0.webp");
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string err;
  auto pack = Pack::Open(std::move(bytes), &err);
  EXPECT_TRUE(pack) << path << ": " << err;
  return pack;
}

}  // namespace

TEST_F(PhysicsFixture, QueriesOnABuiltMapTellPointNormalAndSubMesh) {
  auto pack = OpenMap("map2");
  ASSERT_TRUE(pack && pack->scene);
  GameObject* map = Instantiate(*pack->scene);
  ASSERT_TRUE(map);
  GameObject* worldObj = map->transform.Find("world")->gameObject;
  auto* renderer = worldObj->GetComponent<MeshRenderer>();
  ASSERT_TRUE(renderer);
  auto material = [&](const RaycastHit& h) {
    EXPECT_GE(h.submeshIndex, 0);
    return h.submeshIndex >= 0 && h.submeshIndex < static_cast<int>(renderer->materials.size())
               ? renderer->materials[static_cast<size_t>(h.submeshIndex)]->name
               : std::string("none");
  };

  struct Case {
    const char* what;
    glm::vec3 from, dir;
    glm::vec3 point, normal;
    const char* surface;  // the floor code of the sub-mesh hit
  };
  // Map2: a concrete yard with its top at 0, a container from x -9.25 to -6.75 around z -6,
  // a metal platform 2 m high around (12, -14), brick walls at z +-26.
  const Case cases[] = {
      {"down onto the yard", {0, 5, -20}, {0, -1, 0}, {0, 0, -20}, {0, 1, 0}, "CON"},
      {"sideways into a container", {-3, 1, -6}, {-1, 0, 0}, {-6.75f, 1, -6}, {1, 0, 0}, "MET"},
      {"down onto the platform", {12, 6, -14}, {0, -1, 0}, {12, 2, -14}, {0, 1, 0}, "MET"},
      {"north into the brick wall", {-10, 1, 20}, {0, 0, 1}, {-10, 1, 26}, {0, 0, -1}, "CON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RaycastHit h;
    ASSERT_TRUE(world.Raycast(c.from, c.dir, 100, &h));
    EXPECT_NEAR(glm::length(h.point - c.point), 0, 1e-3f);
    EXPECT_NEAR(glm::dot(h.normal, c.normal), 1, 1e-4f);
    EXPECT_NEAR(h.distance, glm::length(c.point - c.from), 1e-3f);
    EXPECT_EQ(h.gameObject(), worldObj);
    EXPECT_NE(material(h).find(c.surface), std::string::npos) << material(h);

    // The same along a line cast with the world's layer, and missing when the mask leaves it out.
    RaycastHit l;
    EXPECT_TRUE(world.Linecast(c.from, c.from + c.dir * 100.0f, &l, QueryFilter::Layers(PhysicsLayers::Bit(0))));
    EXPECT_NEAR(l.distance, h.distance, 1e-3f);
    EXPECT_FALSE(world.Linecast(c.from, c.from + c.dir * 100.0f, nullptr, QueryFilter::Layers(PhysicsLayers::Bit(10))));
    // A line that stops short of the surface hits nothing, and neither does the line from the
    // hit point back to where the ray came from (what a shot checks before it counts).
    EXPECT_FALSE(world.Linecast(c.from, c.from + c.dir * (h.distance - 0.05f)));
    EXPECT_FALSE(world.Linecast(h.point, c.from, nullptr, QueryFilter::Layers(PhysicsLayers::Bit(0))));
  }

  // A sphere of 0.5 m swept down onto the yard stops 0.5 m above it.
  RaycastHit s;
  ASSERT_TRUE(world.SphereCast({0, 5, -20}, 0.5f, {0, -1, 0}, 10, &s));
  EXPECT_NEAR(s.distance, 4.5f, 0.01f);
  EXPECT_NEAR(s.point.y, 0, 0.01f);
  EXPECT_NEAR(s.normal.y, 1, 1e-3f);
  // Back faces: from inside a container, its walls are seen only with the switch on.
  EXPECT_FALSE(world.Raycast({-8, 1, -6}, {1, 0, 0}, 2.0f, nullptr));
  QueryFilter back;
  back.hitBackFaces = true;
  RaycastHit b;
  ASSERT_TRUE(world.Raycast({-8, 1, -6}, {1, 0, 0}, 2.0f, &b, back));
  EXPECT_NEAR(b.point.x, -6.75f, 1e-3f);
  EXPECT_NEAR(b.normal.x, -1, 1e-3f);  // facing the ray

  // The console's "rb" makes the whole map one kinematic body: rays still tell the sub-mesh.
  auto* rb = map->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  rb->useGravity = false;
  RaycastHit k;
  ASSERT_TRUE(world.Raycast({-3, 1, -6}, {-1, 0, 0}, 100, &k));
  EXPECT_EQ(k.rigidbody, rb);
  EXPECT_EQ(k.gameObject(), map);
  EXPECT_NEAR(k.point.x, -6.75f, 1e-3f);
  EXPECT_NE(material(k).find("MET"), std::string::npos) << material(k);
  EXPECT_EQ(world.objectCount(), 1);
}

TEST_F(PhysicsFixture, SphereCastAllSortsHitsKeepsOverlapsAtZeroAndHonoursTriggersAndLimits) {
  tiny::Floor();
  tiny::Box("near", {0, 1, 3}, {1, 2, 1});
  tiny::Box("far", {0, 1, 8}, {1, 2, 1});
  GameObject* box = tiny::Box("box", {0, 1, 5.5f}, {1, 2, 1});
  box->GetComponent<BoxCollider>()->isTrigger = true;
  GameObject* start = tiny::Box("start", {0, 1, 0}, {0.4f, 0.4f, 0.4f});

  RaycastHit hits[8];
  int n = world.SphereCastAll({0, 1, 0}, 0.3f, {0, 0, 1}, 20, hits, 8);
  ASSERT_EQ(n, 3);  // the box it starts in, near, far; not the trigger, not the floor below
  EXPECT_EQ(hits[0].gameObject(), start);
  EXPECT_EQ(hits[0].distance, 0);
  EXPECT_EQ(hits[1].gameObject()->name, "near");
  EXPECT_NEAR(hits[1].distance, 2.5f - 0.3f, 0.01f);
  EXPECT_EQ(hits[2].gameObject()->name, "far");
  EXPECT_NEAR(hits[2].distance, 7.5f - 0.3f, 0.01f);

  QueryFilter withTriggers;
  withTriggers.hitTriggers = true;
  n = world.SphereCastAll({0, 1, 0}, 0.3f, {0, 0, 1}, 20, hits, 8, withTriggers);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(hits[2].gameObject(), box);
  EXPECT_EQ(world.SphereCastAll({0, 1, 0}, 0.3f, {0, 0, 1}, 20, hits, 2), 2);  // capped, nearest kept
  EXPECT_EQ(hits[1].gameObject()->name, "near");

  // Rays: the trigger is seen only when asked; a ray that starts inside a solid does not hit it.
  RaycastHit h;
  ASSERT_TRUE(world.Raycast({0, 1, 4}, {0, 0, 1}, 10, &h));
  EXPECT_EQ(h.gameObject()->name, "far");
  ASSERT_TRUE(world.Raycast({0, 1, 4}, {0, 0, 1}, 10, &h, withTriggers));
  EXPECT_EQ(h.gameObject(), box);
  ASSERT_TRUE(world.Raycast({0, 1, 0}, {0, 0, 1}, 10, &h));
  EXPECT_EQ(h.gameObject()->name, "near");
  EXPECT_FALSE(world.Linecast(h.point, {0, 1, 1}));  // from a box's face back: clear

  // Overlaps report the way out.
  Overlap ov[4];
  n = world.OverlapSphere({0, 0.2f, -5}, 0.5f, ov, 4);
  ASSERT_EQ(n, 1);
  EXPECT_NEAR(ov[0].normal.y, 1, 1e-3f);
  EXPECT_NEAR(ov[0].depth, 0.3f, 0.02f);
  EXPECT_EQ(world.OverlapBox({0, 3, -5}, {0.5f, 0.5f, 0.5f}, glm::quat(1, 0, 0, 0), ov, 4), 0);
  EXPECT_EQ(world.OverlapCapsule({0, 0.2f, 3}, {0, 1.6f, 3}, 0.3f, ov, 4), 2);  // the near box and the floor

  // Shapes changed by code are built again at the next step (or Sync): a bigger box, a trigger
  // made solid.
  GameObject::Find("near")->GetComponent<BoxCollider>()->size = {1, 2, 3};
  box->GetComponent<BoxCollider>()->isTrigger = false;
  world.Sync();
  ASSERT_TRUE(world.Raycast({0, 1, 0}, {0, 0, 1}, 10, &h));
  EXPECT_NEAR(h.distance, 1.5f, 1e-3f);
  ASSERT_TRUE(world.Raycast({0, 1, 4.6f}, {0, 0, 1}, 10, &h));
  EXPECT_EQ(h.gameObject(), box);

  // Nonsense in, nothing out.
  const float nan = std::nanf("");
  EXPECT_FALSE(world.Raycast({0, 1, 0}, {0, 0, 0}, 10, &h));
  EXPECT_FALSE(world.Raycast({nan, 1, 0}, {0, 0, 1}, 10, &h));
  EXPECT_FALSE(world.Raycast({0, 1, 0}, {0, 0, 1}, INFINITY, &h));
  EXPECT_EQ(world.SphereCastAll({0, 1, 0}, nan, {0, 0, 1}, 10, hits, 8), 0);
}

TEST_F(PhysicsFixture, LayerMatrixDecidesWhatCollides) {
  // The table is symmetric and says what the game needs.
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b) EXPECT_EQ(PhysicsLayers::Collide(a, b), PhysicsLayers::Collide(b, a)) << a << " " << b;
  struct Case {
    int a, b;
    bool collide;
  };
  const Case table[] = {
      {0, 10, true},    // throws and the local body stand on the map
      {10, 10, false},  // a throw starts inside the thrower's capsule
      {10, 11, true},   // settled shields block bodies
      {10, 8, true},    // throws enter hit boxes
      {1, 0, false},    // first-person models touch nothing
      {9, 9, false},    // nor does the menu preview
      {12, 0, true},    // ragdolls lie on the map
      {12, 10, false},  // and do not trip the local body
  };
  for (const Case& c : table) EXPECT_EQ(PhysicsLayers::Collide(c.a, c.b), c.collide) << c.a << " " << c.b;
  EXPECT_EQ(PhysicsLayers::kDefaultRaycast & PhysicsLayers::Bit(2), 0u);

  // And the simulation follows it: a ball on layer 10 falls through a layer-10 slab onto the
  // floor, but rests on a slab that is on layer 11.
  tiny::Floor();
  tiny::Box("slab10", {0, 2, 0}, {4, 0.2f, 4}, 0, 0, 10);
  tiny::Box("slab11", {6, 2, 0}, {4, 0.2f, 4}, 0, 0, 11);
  GameObject* a = Ball("a", {0, 3, 0}, 0.25f, 10);
  GameObject* b = Ball("b", {6, 3, 0}, 0.25f, 10);
  Run(2.0f);
  EXPECT_NEAR(a->transform.position().y, 0.25f, 0.05f);
  EXPECT_NEAR(b->transform.position().y, 2.35f, 0.05f);
  // Moving the slab to layer 10 at run time (a shield that settled, backwards) drops the ball.
  GameObject::Find("slab11")->layer = 10;
  Run(2.0f);
  EXPECT_NEAR(b->transform.position().y, 0.25f, 0.05f);
}

TEST_F(PhysicsFixture, FastGrenadeWithContinuousCollisionBouncesOffAThinWall) {
  tiny::Floor();
  tiny::Wall(10.0f, 0.05f);
  struct Throw {
    bool continuous;
    bool staysInFront;
  };
  for (Throw t : {Throw{true, true}, Throw{false, false}}) {
    SCOPED_TRACE(t.continuous ? "continuous" : "discrete");
    GameObject* g = Ball("grenade", {0, 1.5f, 0}, 0.06f, 10, 0.5f);
    auto* rb = g->GetComponent<Rigidbody>();
    rb->continuous = t.continuous;
    rb->AddForce(glm::vec3(0, 0, 1) * 600.0f * 0.1f + glm::vec3(0, 1, 0) * 0.5f, ForceMode::Impulse);  // 120 m/s
    auto* ev = g->AddComponent<Events>();
    Run(1.0f);
    EXPECT_EQ(g->transform.position().z < 10.0f, t.staysInFront) << g->transform.position().z << " y " << g->transform.position().y;
    if (t.continuous) {
      EXPECT_GE(ev->enters, 1);  // it touched the wall (and the floor)
      EXPECT_LT(rb->velocity.z, 1.0f);  // and came back or stopped
    }
    GameObject::Destroy(g);
    Scene::CollectDestroyed();
  }
}

TEST_F(PhysicsFixture, BodiesFollowTheirSettingsAndSendContactAndTriggerEvents) {
  tiny::Floor();
  // Drag: a body sliding in the air loses speed by 1 / (1 + drag * dt) per step.
  world.SetGravity({0, 0, 0});
  GameObject* d = Ball("drag", {0, 10, 0}, 0.2f, 10);
  auto* rb = d->GetComponent<Rigidbody>();
  rb->drag = 1.0f;
  rb->velocity = {10, 0, 0};
  Run(0.5f);
  EXPECT_NEAR(rb->velocity.x, 10.0f * std::pow(1.0f / 1.02f, 25.0f), 0.05f);
  // Frozen position on X and Z: a push sideways does nothing, an upward one moves it.
  rb->drag = 0;
  rb->velocity = {0, 0, 0};
  rb->FreezeHorizontalAndRotation();
  rb->AddForce({5, 1, 5}, ForceMode::VelocityChange);
  glm::vec3 before = d->transform.position();
  Run(0.5f);
  EXPECT_NEAR(d->transform.position().x, before.x, 1e-4f);
  EXPECT_NEAR(d->transform.position().z, before.z, 1e-4f);
  EXPECT_NEAR(d->transform.position().y, 10.5f, 0.01f);
  world.SetGravity({0, -9.81f, 0});

  // A falling box enters contact with the floor (again after each bounce) and stays; then it
  // sleeps.
  GameObject* box = GameObject::Create("box");
  box->layer = 10;
  box->transform.localPosition = {3, 1, 0};
  box->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  box->AddComponent<Rigidbody>();
  auto* ev = box->AddComponent<Events>();
  Run(4.0f);
  EXPECT_GE(ev->enters, 1);
  EXPECT_EQ(ev->exits, ev->enters - 1);  // it ends touching
  EXPECT_GT(ev->stays, 10);
  EXPECT_EQ(ev->lastOther->name, "floor");
  EXPECT_NEAR(ev->firstNormal.y, 1, 0.05f);  // from the floor towards the box
  EXPECT_TRUE(box->GetComponent<Rigidbody>()->IsSleeping());
  EXPECT_NEAR(box->transform.position().y, 0.25f, 0.02f);

  // A kinematic body stays where code puts it; making it dynamic again lets it fall.
  auto* krb = box->GetComponent<Rigidbody>();
  krb->isKinematic = true;
  box->transform.SetPosition({3, 2, 0});
  Run(0.5f);
  EXPECT_NEAR(box->transform.position().y, 2, 1e-4f);
  krb->isKinematic = false;
  Run(1.0f);
  EXPECT_NEAR(box->transform.position().y, 0.25f, 0.02f);

  // A ball falling through a trigger: one trigger event on each side, no contact, no bounce.
  GameObject* hitbox = tiny::Box("hitbox", {-3, 1, 0}, {1, 1, 1}, 0, 0, 8);
  hitbox->GetComponent<BoxCollider>()->isTrigger = true;
  auto* hev = hitbox->AddComponent<Events>();
  GameObject* ball = Ball("ball", {-3, 3, 0}, 0.1f, 10);
  auto* bev = ball->AddComponent<Events>();
  Run(1.5f);
  EXPECT_EQ(bev->triggers, 1);
  EXPECT_EQ(bev->lastTrigger, hitbox->GetComponent<BoxCollider>());
  EXPECT_EQ(hev->triggers, 1);
  EXPECT_EQ(hev->lastTrigger, ball->GetComponent<SphereCollider>());
  EXPECT_NEAR(ball->transform.position().y, 0.1f, 0.02f);  // it passed through onto the floor

  // Deactivating an object takes its colliders out; activating it puts them back.
  RaycastHit h;
  ASSERT_TRUE(world.Raycast({3, 5, 0}, {0, -1, 0}, 10, &h));
  EXPECT_EQ(h.gameObject(), box);
  box->SetActive(false);
  ASSERT_TRUE(world.Raycast({3, 5, 0}, {0, -1, 0}, 10, &h));
  EXPECT_EQ(h.gameObject()->name, "floor");
  box->SetActive(true);
  ASSERT_TRUE(world.Raycast({3, 5, 0}, {0, -1, 0}, 10, &h));
  EXPECT_EQ(h.gameObject(), box);
}

TEST_F(PhysicsFixture, SceneLoadsTakeTheOldMapOutAndKeepSurvivors) {
  Scene::AddBuilder([](const std::string& name) {
    if (name != "tiny_a" && name != "tiny_b") return false;
    tiny::Floor(name == "tiny_a" ? 0.0f : -5.0f);
    return true;
  });
  ASSERT_TRUE(Scene::Load("tiny_a"));
  GameObject* kept = tiny::Box("kept", {20, 1, 20}, {1, 1, 1});
  Scene::DontDestroyOnLoad(kept);
  RaycastHit h;
  ASSERT_TRUE(world.Raycast({0, 10, 0}, {0, -1, 0}, 100, &h));
  EXPECT_NEAR(h.point.y, 0, 1e-3f);
  ASSERT_TRUE(Scene::Load("tiny_b"));
  Scene::CollectDestroyed();
  ASSERT_TRUE(world.Raycast({0, 10, 0}, {0, -1, 0}, 100, &h));
  EXPECT_NEAR(h.point.y, -5, 1e-3f);  // the old floor is gone
  ASSERT_TRUE(world.Raycast({20, 10, 20}, {0, -1, 0}, 100, &h));
  EXPECT_EQ(h.gameObject(), kept);
  EXPECT_EQ(world.objectCount(), 2);
}

TEST_F(PhysicsFixture, JointsHoldASmallRagdollTogether) {
  tiny::Floor();
  // Pelvis, a thigh on a cone-twist joint, a calf on a hinge that bends one way only.
  ObjectTemplate t;
  t.name = "rag";
  auto bone = [&](const std::string& n, int parent, glm::vec3 pos, glm::vec3 size) {
    TemplateNode x;
    x.name = n;
    x.parent = parent;
    x.position = pos;
    x.layer = PhysicsLayers::kRagdolls;
    ColliderDesc c;
    c.size = size;
    x.colliders = {c};
    x.rigidbody = RigidbodyDesc{};
    t.nodes.push_back(x);
    return static_cast<int>(t.nodes.size() - 1);
  };
  bone("rag", -1, {0, 3, 0}, {0.4f, 0.3f, 0.25f});
  int thigh = bone("Thigh", 0, {0, -0.4f, 0}, {0.15f, 0.45f, 0.15f});
  int calf = bone("Calf", thigh, {0, -0.5f, 0}, {0.12f, 0.45f, 0.12f});
  JointDesc hip;
  hip.connectedNode = 0;
  hip.anchor = {0, 0.25f, 0};
  hip.axis = {0, -1, 0};
  hip.swingAxis = {1, 0, 0};
  t.nodes[thigh].joints = {hip};
  JointDesc knee;
  knee.type = JointDesc::Type::Hinge;
  knee.connectedNode = thigh;
  knee.anchor = {0, 0.25f, 0};
  knee.axis = {1, 0, 0};
  knee.lowerLimit = 0;
  knee.upperLimit = 120;
  t.nodes[calf].joints = {knee};
  ASSERT_EQ(t.Validate(), "");
  GameObject* rag = Instantiate(t);
  ASSERT_TRUE(rag);
  EXPECT_EQ(world.jointCount(), 2);
  Transform* th = rag->transform.Find("Thigh");
  Transform* ca = rag->transform.Find("Thigh/Calf");
  // Bones become bodies of their own: unparent them as a ragdoll does so each moves freely.
  th->SetParent(nullptr, true);
  ca->SetParent(nullptr, true);
  // A push sideways on the pelvis, as a death shot gives.
  rag->GetComponent<Rigidbody>()->AddForce({0, 0, 3}, ForceMode::VelocityChange);
  rag->GetComponent<Rigidbody>()->AddTorque({5, 0, 0}, ForceMode::Impulse);
  float worstGap = 0, settledGap = 0;
  for (int i = 0; i < 150; ++i) {
    world.Step(kDt);
    // Each joint's anchor, seen from both bones, stays one point.
    glm::vec3 hipOnThigh = th->TransformPoint(hip.anchor);
    glm::vec3 hipOnPelvis = rag->transform.TransformPoint(glm::vec3(0, -0.4f, 0) + hip.anchor);
    glm::vec3 kneeOnCalf = ca->TransformPoint(knee.anchor);
    glm::vec3 kneeOnThigh = th->TransformPoint(glm::vec3(0, -0.5f, 0) + knee.anchor);
    float gap = std::max(glm::length(hipOnThigh - hipOnPelvis), glm::length(kneeOnCalf - kneeOnThigh));
    worstGap = std::max(worstGap, gap);
    if (i >= 100) settledGap = std::max(settledGap, gap);
  }
  EXPECT_LT(worstGap, 0.08f);  // the push stretches the hip for a step or two
  EXPECT_LT(settledGap, 0.01f);
  EXPECT_LT(rag->transform.position().y, 1.0f);  // it fell onto the floor
  EXPECT_GT(ca->position().y, 0.0f);             // and not through it
  // The knee bends one way only: the calf turns about the thigh's X by 0 to 120 degrees.
  glm::quat rel = glm::inverse(th->rotation()) * ca->rotation();
  float angle = glm::degrees(2.0f * std::atan2(rel.x, rel.w));
  EXPECT_GT(angle, -5.0f);
  EXPECT_LT(angle, 125.0f);
  // Destroying a bone drops its joints, and nothing dangles.
  GameObject::Destroy(ca->gameObject);
  EXPECT_EQ(world.jointCount(), 1);
  world.Step(kDt);
}

TEST_F(PhysicsFixture, HingeLimitsCountFromTheTemplatePoseAboutTheAxis) {
  // A bar sticking out along +Z from a hinge about X at the world: gravity swings it down,
  // which turns it the positive way about X, until the limit holds it.
  struct Case {
    float lower, upper, rest;
  };
  const Case cases[] = {{0, 60, 60}, {-60, 0, 0}, {-30, 30, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upper);
    ObjectTemplate t;
    t.name = "bar";
    TemplateNode n;
    n.name = "bar";
    n.position = {0, 5, 0};
    ColliderDesc box;
    box.size = {0.1f, 0.1f, 1.0f};
    box.center = {0, 0, 0.5f};
    n.colliders = {box};
    n.rigidbody = RigidbodyDesc{};
    JointDesc j;
    j.type = JointDesc::Type::Hinge;
    j.axis = {1, 0, 0};
    j.lowerLimit = c.lower;
    j.upperLimit = c.upper;
    n.joints = {j};
    t.nodes = {n};
    ASSERT_EQ(t.Validate(), "");
    GameObject* bar = Instantiate(t);
    Run(3.0f);
    glm::vec3 along = bar->transform.rotation() * glm::vec3(0, 0, 1);
    float angle = glm::degrees(std::atan2(-along.y, along.z));
    EXPECT_NEAR(angle, c.rest, 3.0f);
    EXPECT_NEAR(glm::length(bar->transform.position() - glm::vec3(0, 5, 0)), 0, 0.01f);  // pinned
    GameObject::Destroy(bar);
    Scene::CollectDestroyed();
  }
}

namespace {
// Walks along +X at exactly 1 m/s.
struct Steady : CharacterController {
  void UpdateRotation(glm::quat&, float) override {}
  void UpdateVelocity(glm::vec3& v, float) override { v = {1, 0, 0}; }
};
}  // namespace

TEST_F(PhysicsFixture, TheFrameLoopStepsMotorsAndBodiesAndDrawsThemBetweenSteps) {
  Platform platform;
  FrameLoop loop(platform);
  const float dt = Time::fixedDeltaTime;
  GameObject* ball = Ball("ball", {0, 5, 0}, 0.1f, PhysicsLayers::kBodies);
  ball->GetComponent<Rigidbody>()->interpolate = true;
  GameObject* walker = GameObject::Create("walker");
  walker->transform.localPosition = {5, 10, 0};  // in the air: nothing below, nothing to meet
  auto* motor = walker->AddComponent<CharacterMotor>();
  Steady steady;
  motor->controller = &steady;
  loop.RunFrame(dt * 2.5f);  // two fixed steps and half of a third
  // Simulated: two steps of 1 m/s; drawn half-way between the first and the second.
  EXPECT_NEAR(motor->motor.transientPosition().x, 5 + 2 * dt, 1e-5f);
  EXPECT_NEAR(walker->transform.position().x, 5 + 1.5f * dt, 1e-4f);
  // The ball after one step is at 5 - g dt², after two at 5 - 3 g dt²; drawn half-way.
  float g = 9.81f;
  EXPECT_NEAR(ball->transform.position().y, 5 - 2 * g * dt * dt, 1e-4f);
  EXPECT_NEAR(ball->GetComponent<Rigidbody>()->velocity.y, -2 * g * dt, 1e-4f);
}

TEST_F(PhysicsFixture, TheSoldiersRagdollFallsInOnePiece) {
  tiny::Floor();
  ObjectTemplatePtr t = BuiltinAssets::Template("prefabs/p_soldier_rigi");
  ASSERT_TRUE(t) << "the built-in ragdoll is built with the content";
  GameObject* rag = Instantiate(*t);
  ASSERT_TRUE(rag);
  rag->transform.localPosition = {0, 0.3f, 0};
  // Where each joint holds, in the space of the body it is connected to, as built.
  struct Held {
    Transform* bone;
    Transform* parent;
    glm::vec3 inParent;
  };
  std::vector<Held> joints;
  std::vector<Rigidbody*> bodies;
  std::vector<Transform*> todo{&rag->transform};
  while (!todo.empty()) {
    Transform* tr = todo.back();
    todo.pop_back();
    for (Transform* c : tr->children()) todo.push_back(c);
    if (auto* rb = tr->gameObject->GetComponent<Rigidbody>()) bodies.push_back(rb);
    if (auto* j = tr->gameObject->GetComponent<Joint>())
      if (j->connected) joints.push_back({tr, &j->connected->transform, j->connected->transform.InverseTransformPoint(tr->position())});
  }
  ASSERT_GE(bodies.size(), 11u);
  ASSERT_EQ(joints.size(), bodies.size() - 1);
  EXPECT_EQ(world.jointCount(), static_cast<int>(joints.size()));
  auto body = [&](const std::string& name) {
    for (Rigidbody* rb : bodies)
      if (rb->gameObject()->name == name) return rb;
    return static_cast<Rigidbody*>(nullptr);
  };
  Rigidbody* spine = body("Bip001 Spine1");
  Rigidbody* pelvis = body("Bip001 Pelvis");
  ASSERT_TRUE(spine && pelvis);
  spine->AddForce({0, 0, 30}, ForceMode::VelocityChange);  // shot in the back
  float settled = 0;
  for (int i = 0; i < 150; ++i) {
    world.Step(kDt);
    if (i < 100) continue;
    for (const Held& h : joints) settled = std::max(settled, glm::length(h.bone->position() - h.parent->TransformPoint(h.inParent)));
  }
  EXPECT_LT(settled, 0.03f);
  for (Rigidbody* rb : bodies) {
    float y = rb->transform()->position().y;
    EXPECT_GT(y, -0.05f) << rb->gameObject()->name;  // on the floor, not through it
    EXPECT_LT(y, 0.8f) << rb->gameObject()->name;    // lying down
  }
  EXPECT_GT(pelvis->transform()->position().z, 0.2f);  // pushed the way it was shot
}

TEST_F(PhysicsFixture, JointLimitsCountFromTheTemplatePoseNotFromThePoseBonesAreGiven) {
  // A calf on a knee locked straight, below a thigh held still; before the first step the calf
  // is bent by 40 degrees, as a ragdoll gets the pose of a death: the knee straightens it.
  ObjectTemplate t;
  t.name = "leg";
  auto bone = [&](const std::string& n, int parent, glm::vec3 pos, bool kinematic) {
    TemplateNode x;
    x.name = n;
    x.parent = parent;
    x.position = pos;
    ColliderDesc c;
    c.size = {0.1f, 0.4f, 0.1f};
    c.center = {0, -0.2f, 0};
    x.colliders = {c};
    x.rigidbody = RigidbodyDesc{};
    x.rigidbody->isKinematic = kinematic;
    t.nodes.push_back(x);
    return static_cast<int>(t.nodes.size() - 1);
  };
  bone("thigh", -1, {0, 3, 0}, true);
  int calf = bone("calf", 0, {0, -0.4f, 0}, false);
  JointDesc knee;
  knee.type = JointDesc::Type::Hinge;
  knee.connectedNode = 0;
  knee.axis = {1, 0, 0};
  knee.lowerLimit = knee.upperLimit = 0;
  t.nodes[static_cast<size_t>(calf)].joints = {knee};
  ASSERT_EQ(t.Validate(), "");
  GameObject* leg = Instantiate(t);
  Transform* c = leg->transform.Find("calf");
  c->SetLocalEulerAngles({40, 0, 0});
  Run(1.5f);
  glm::quat rel = glm::inverse(leg->transform.rotation()) * c->rotation();
  EXPECT_NEAR(glm::degrees(2.0f * std::atan2(std::abs(rel.x), rel.w)), 0, 3.0f);
  EXPECT_NEAR(glm::length(c->position() - glm::vec3(0, 2.6f, 0)), 0, 0.02f);  // still at the knee
}
