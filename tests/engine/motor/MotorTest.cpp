#include "engine/motor/CharacterMotor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "tests/support/TinyWorld.h"

using namespace engine;

namespace {

constexpr float kDt = 0.02f;

// A plain walking controller: ground speed approaches the input with a time constant of 1/15 s,
// the air has gravity and a little control; Jump() leaves the ground. It records the callbacks.
struct Walker : CharacterController {
  KinematicMotor* m = nullptr;
  glm::vec3 input{0.0f};
  float speed = 5.5f;
  glm::vec3 gravity{0, -50, 0};
  bool jump = false;
  bool nanVelocity = false;
  std::vector<std::string> calls;

  void BeforeCharacterUpdate(float) override { calls.push_back("before"); }
  void PostGroundingUpdate(float) override { calls.push_back("grounding"); }
  void UpdateRotation(glm::quat&, float) override { calls.push_back("rotation"); }
  void UpdateVelocity(glm::vec3& v, float dt) override {
    calls.push_back("velocity");
    if (nanVelocity) {
      v = glm::vec3(std::nanf(""));
      return;
    }
    const GroundingStatus& g = m->grounding();
    glm::vec3 up = m->characterUp();
    glm::vec3 in = MotorMath::SafeNormalize(MotorMath::ProjectOnPlane(input, up)) * std::min(1.0f, glm::length(input));
    if (g.isStableOnGround) {
      v = MotorMath::TangentToSurface(v, g.groundNormal, up) * glm::length(v);
      glm::vec3 q = MotorMath::SafeNormalize(glm::cross(g.groundNormal, glm::cross(in, up))) * glm::length(in);
      v = glm::mix(v, q * speed, 1.0f - std::exp(-15.0f * dt));
      if (jump) {
        m->ForceUnground();
        v += up * 10.0f - up * glm::dot(v, up);
        jump = false;
      }
    } else {
      if (glm::length(in) > 0) {
        glm::vec3 d = MotorMath::ProjectOnPlane(in * speed - v, glm::vec3(0, 1, 0));
        v += d * 5.0f * dt;
      }
      v += gravity * dt;
      v *= 1.0f / (1.0f + 0.1f * dt);
    }
  }
  void AfterCharacterUpdate(float) override { calls.push_back("after"); }
  void OnLanded() override { calls.push_back("landed"); }
  void OnLeftGround() override { calls.push_back("left"); }
};

// The ground plane y = 0 and nothing else, answered exactly.
struct PlaneWorld : MotorWorld {
  int sweeps = 0;
  static glm::vec3 Bottom(const MotorCapsule& c, const glm::vec3& pos, const glm::quat& rot) {
    return pos + rot * c.center - rot * glm::vec3(0, 1, 0) * (c.height * 0.5f - c.radius);
  }
  bool Sweep(const MotorCapsule& c, const glm::vec3& pos, const glm::quat& rot, const glm::vec3& dir, float distance,
             MotorHit* hit) override {
    ++sweeps;
    glm::vec3 b = Bottom(c, pos, rot);
    float gap = b.y - c.radius;
    if (dir.y >= -1e-3f || gap < 0) return false;
    float t = gap / -dir.y;
    if (t > distance) return false;
    hit->distance = t;
    hit->point = b + dir * t - glm::vec3(0, c.radius, 0);
    hit->normal = {0, 1, 0};
    return true;
  }
  int Overlaps(const MotorCapsule& c, const glm::vec3& pos, const glm::quat& rot, MotorOverlap* out, int, bool) override {
    float depth = c.radius - Bottom(c, pos, rot).y;
    if (depth <= 0) return 0;
    out[0] = MotorOverlap{{0, 1, 0}, depth};
    return 1;
  }
  bool Ray(const glm::vec3& from, const glm::vec3& dir, float distance, MotorHit* hit) override {
    if (dir.y >= 0 || from.y < 0) return false;
    float t = from.y / -dir.y;
    if (t > distance) return false;
    hit->distance = t;
    hit->point = from + dir * t;
    hit->normal = {0, 1, 0};
    return true;
  }
};

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct MotorFixture : ::testing::Test {
  PhysicsWorld& world = PhysicsWorld::Current();
  GameObject* body = nullptr;
  CharacterMotor* motor = nullptr;
  Walker walker;

  void SetUp() override { world.SetGravity({0, -9.81f, 0}); }
  void TearDown() override {
    Scene::Clear();
    Time::Reset();
  }
  // The local body as the game builds it: layer 10, a kinematic body, the motor.
  void Spawn(glm::vec3 at, bool ledges = true) {
    body = GameObject::Create("Controll");
    body->layer = PhysicsLayers::kBodies;
    body->transform.localPosition = at;
    body->AddComponent<Rigidbody>()->isKinematic = true;
    motor = body->AddComponent<CharacterMotor>();
    motor->motor.settings.stepAndLedgeHandling = ledges;
    motor->controller = &walker;
    walker.m = &motor->motor;
  }
  void Run(float seconds, const std::function<void()>& each = {}) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) {
      if (each) each();
      CharacterMotor::StepAll(kDt);
      world.Step(kDt);
    }
  }
  glm::vec3 Pos() const { return motor->motor.transientPosition(); }
};

}  // namespace

TEST(MotorOnAFakeWorld, IdleOnZeroInputStaysFiniteAndCallsBackInOrder) {
  PlaneWorld plane;
  KinematicMotor m;
  Walker w;
  w.m = &m;
  m.SetPosition({0, 0.3f, 0});  // a little above the ground: it lands and rests
  for (int i = 0; i < 100; ++i) m.Step(w, plane, kDt);
  EXPECT_TRUE(Finite(m.transientPosition()) && Finite(m.velocity()));
  EXPECT_TRUE(m.grounding().isStableOnGround);
  EXPECT_NEAR(m.transientPosition().y, 0.01f, 0.005f);  // resting one skin above the plane
  EXPECT_NEAR(glm::length(m.velocity()), 0, 1e-4f);
  EXPECT_GT(m.sweepsLastStep(), 0);
  // The callbacks of one step, in order (the landing happened in an earlier step).
  w.calls.clear();
  m.Step(w, plane, kDt);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"before", "grounding", "rotation", "velocity", "after"}));
  // Zero vectors normalise to zero; so do broken ones.
  EXPECT_EQ(MotorMath::SafeNormalize(glm::vec3(0)), glm::vec3(0));
  EXPECT_EQ(MotorMath::SafeNormalize(glm::vec3(std::nanf(""), 0, 0)), glm::vec3(0));
  EXPECT_EQ(MotorMath::TangentToSurface(glm::vec3(0), {0, 1, 0}, {0, 1, 0}), glm::vec3(0));
  // A controller answering NaN does not break the motor, nor does a broken step length or place.
  w.nanVelocity = true;
  glm::vec3 before = m.transientPosition();
  for (int i = 0; i < 10; ++i) m.Step(w, plane, kDt);
  m.Step(w, plane, std::nanf(""));
  m.Step(w, plane, -1.0f);
  m.SetPosition(glm::vec3(INFINITY));
  EXPECT_TRUE(Finite(m.transientPosition()) && Finite(m.velocity()));
  EXPECT_NEAR(glm::length(m.transientPosition() - before), 0, 1e-3f);
}

TEST(MotorOnAFakeWorld, LandingAndLeavingTheGroundAreReported) {
  PlaneWorld plane;
  KinematicMotor m;
  Walker w;
  w.m = &m;
  m.SetPosition({0, 2, 0});
  for (int i = 0; i < 50; ++i) m.Step(w, plane, kDt);
  ASSERT_TRUE(m.grounding().isStableOnGround);
  EXPECT_EQ(std::count(w.calls.begin(), w.calls.end(), "landed"), 1);
  // A jump: the motor leaves the ground at once and comes back about 1 m higher at the top.
  w.jump = true;
  float top = 0;
  for (int i = 0; i < 40; ++i) {
    m.Step(w, plane, kDt);
    top = std::max(top, m.transientPosition().y);
  }
  EXPECT_EQ(std::count(w.calls.begin(), w.calls.end(), "left"), 1);
  EXPECT_NEAR(top, 1.0f, 0.15f);
  EXPECT_TRUE(m.grounding().isStableOnGround);
}

TEST_F(MotorFixture, ClimbsStepsUpToItsStepHeightOnly) {
  struct Case {
    float height;
    bool climbs;
  };
  for (Case c : {Case{0.3f, true}, Case{0.5f, true}, Case{0.6f, false}}) {
    SCOPED_TRACE(c.height);
    tiny::Floor();
    tiny::Step(2.0f, c.height);
    Spawn({0, 0, 0});
    walker.input = {0, 0, 1};
    Run(0.7f);  // to the middle of the step, which is 2 m deep
    if (c.climbs) {
      EXPECT_GT(Pos().z, 2.5f);
      EXPECT_NEAR(Pos().y, c.height, 0.03f);
    } else {
      EXPECT_LT(Pos().z, 2.0f - 0.45f);  // held at the face, one radius before it
      EXPECT_NEAR(Pos().y, 0, 0.03f);
    }
    EXPECT_TRUE(motor->motor.grounding().isStableOnGround);
    Scene::Clear();
  }
}

TEST_F(MotorFixture, WalksUpSlopesUpToTheStableAngleAndNoSteeper) {
  struct Case {
    float angle;
    bool climbs;
  };
  for (Case c : {Case{30, true}, Case{59, true}, Case{61, false}}) {
    SCOPED_TRACE(c.angle);
    tiny::Floor();
    tiny::Slope(1.0f, c.angle);
    Spawn({0, 0, 0});
    walker.input = {0, 0, 1};
    Run(1.0f);  // not yet at the top of the slope, 6 m long
    if (c.climbs) EXPECT_GT(Pos().y, 1.0f);
    else EXPECT_LT(Pos().y, 0.3f);
    EXPECT_TRUE(Finite(Pos()));
    Scene::Clear();
  }
}

TEST_F(MotorFixture, StandsOnALedgeItOverhangs) {
  struct Case {
    float overhang;  // how far the capsule's axis is beyond the edge
    bool ledges;
    bool stays;
  };
  // Past 0.4 m the contact with the edge is steeper than 60 degrees: only ledge handling holds.
  const Case cases[] = {{0.3f, true, true}, {0.45f, true, true}, {0.45f, false, false}, {0.6f, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.overhang << (c.ledges ? " ledges" : " none"));
    tiny::Floor();
    tiny::Box("platform", {0, 0.5f, 0}, {4, 1, 4});  // edge at z = 2
    Spawn({0, 1.02f, 2.0f + c.overhang}, c.ledges);
    Run(1.0f);
    EXPECT_EQ(Pos().y > 0.5f, c.stays) << Pos().y;  // on the platform's edge, or fallen to the floor
    EXPECT_EQ(motor->motor.grounding().isStableOnGround, true);  // on the ledge or on the floor
    Scene::Clear();
  }
}

TEST_F(MotorFixture, PushesDynamicBodies) {
  tiny::Floor();
  GameObject* box = tiny::Box("crate", {0, 0.5f, 3}, {1, 1, 1}, 0, 0, PhysicsLayers::kWorld);
  auto* rb = box->AddComponent<Rigidbody>();
  rb->mass = 10;
  Spawn({0, 0, 0});
  walker.input = {0, 0, 1};
  Run(2.0f);
  EXPECT_GT(box->transform.position().z, 5.0f);  // pushed along
  EXPECT_LT(Pos().z, box->transform.position().z - 0.9f);  // by a character that stays behind it
  EXPECT_GT(Pos().z, 3.0f);
  // With no push force it is a wall.
  Scene::Clear();
  tiny::Floor();
  box = tiny::Box("crate", {0, 0.5f, 3}, {1, 1, 1});
  box->AddComponent<Rigidbody>()->mass = 10;
  Spawn({0, 0, 0});
  motor->motor.settings.pushForce = 0;
  walker.input = {0, 0, 1};
  Run(2.0f);
  EXPECT_NEAR(box->transform.position().z, 3.0f, 0.05f);
}

TEST_F(MotorFixture, RidesAMovingPlatformAndKeepsItsMomentumWhenJumpingOff) {
  tiny::Floor();
  GameObject* lift = tiny::Box("lift", {0, 0.25f, 0}, {3, 0.5f, 3});
  lift->AddComponent<Rigidbody>()->isKinematic = true;
  Spawn({0, 0.5f, 0});
  Run(0.2f);  // settle on it
  ASSERT_TRUE(motor->motor.grounding().isStableOnGround);
  glm::vec3 start = Pos();
  // The platform slides along +X at 2 m/s and rises at 0.5 m/s.
  auto move = [&] { lift->transform.localPosition += glm::vec3(2, 0.5f, 0) * kDt; };
  Run(1.0f, move);
  EXPECT_NEAR(Pos().x - start.x, 2.0f, 0.1f);
  EXPECT_NEAR(Pos().y - start.y, 0.5f, 0.05f);
  EXPECT_TRUE(motor->motor.grounding().isStableOnGround);
  EXPECT_NEAR(motor->motor.attachedVelocity().x, 2.0f, 0.05f);
  // A jump leaves with the platform's speed.
  walker.jump = true;
  Run(0.1f, move);
  EXPECT_FALSE(motor->motor.grounding().isStableOnGround);
  EXPECT_NEAR(motor->motor.velocity().x, 2.0f, 0.1f);
}

TEST_F(MotorFixture, SlidesAlongWallsAndFollowsItsObjectWhenMoved) {
  tiny::Floor();
  tiny::Wall(3.0f);
  Spawn({0, 0, 0});
  walker.input = glm::normalize(glm::vec3(1, 0, 1));  // diagonally into the wall
  Run(1.5f);
  EXPECT_NEAR(Pos().z, 3.0f - 0.5f, 0.03f);  // against it
  EXPECT_GT(Pos().x, 2.0f);                 // sliding along it
  EXPECT_TRUE(Finite(motor->motor.velocity()));
  // A spawn moves the object: the motor goes with it.
  body->transform.SetPosition({-10, 0, -10});
  walker.input = {0, 0, 0};
  Run(0.2f);
  EXPECT_NEAR(glm::length(Pos() - glm::vec3(-10, 0.0f, -10)), 0, 0.02f);  // and stops there
  // Put inside the wall, it is pushed out of it at once; a kinematic body moving into it
  // pushes it along.
  body->transform.SetPosition({0, 0, 2.8f});
  Run(0.04f);
  EXPECT_NEAR(Pos().z, 2.5f, 0.02f);
  GameObject* door = tiny::Box("door", {5, 1, 0}, {1, 2, 1});
  door->AddComponent<Rigidbody>()->isKinematic = true;
  body->transform.SetPosition({6.2f, 0, 0});
  Run(0.2f);
  Run(0.5f, [&] { door->transform.localPosition.x += 1.0f * kDt; });
  EXPECT_NEAR(Pos().x, 6.5f, 0.03f);  // shoved by the door, whose face went from 5.5 to 6
  EXPECT_GE(Pos().x - door->transform.position().x, 0.95f);
  body->transform.SetPosition({-10, 0, -10});
  Run(0.2f);
  // Its own capsule is a collider others see (on layer 10) but the motor never meets.
  RaycastHit h;
  ASSERT_TRUE(world.Raycast({-10, 5, -10}, {0, -1, 0}, 10, &h));
  EXPECT_EQ(h.gameObject(), body);
}

TEST_F(MotorFixture, TurnsWithATurningPlatform) {
  tiny::Floor();
  GameObject* disc = tiny::Box("turntable", {0, 0.25f, 0}, {6, 0.5f, 6});
  disc->AddComponent<Rigidbody>()->isKinematic = true;
  Spawn({2, 0.5f, 0});
  Run(0.2f);
  ASSERT_TRUE(motor->motor.grounding().isStableOnGround);
  float yaw = 0;
  // A quarter turn a second about Y: (2, 0) goes to (0, -2) in our left-handed space.
  Run(1.0f, [&] {
    yaw += 90.0f * kDt;
    disc->transform.SetLocalEulerAngles({0, yaw, 0});
  });
  EXPECT_NEAR(Pos().x, 0, 0.1f);
  EXPECT_NEAR(Pos().z, -2, 0.1f);
  glm::vec3 fwd = motor->motor.characterForward();
  EXPECT_NEAR(fwd.x, 1, 0.05f);  // it faced +Z; it turned with the table
}
