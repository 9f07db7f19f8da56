// The local player's lifecycle (no body, alive, dead), the camera rig's look, pitch and death
// view, the spectator and the map's viewpoints and capture tints.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/core/Platform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Components.h"
#include "engine/runtime/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/content/Map.h"
#include "game/core/Game.h"
#include "game/player/Controll.h"
#include "game/player/ControllInput.h"
#include "game/player/ExampleCharacterController.h"
#include "game/player/ExamplePlayer.h"
#include "game/player/OrbitCamera.h"
#include "game/player/Spectator.h"
#include "game/player/SpectatorLook.h"
#include "tests/support/TinyWorld.h"

namespace {

// Drives the local player, camera rig, spectator and map tints through their static entry points
// and checks the state they leave. Most player tests build a body with Controll::SpawnLocal or a
// bare rig with CreateControllNew, then advance it by hand in steps of this length. The frame-loop
// test instead queues raw input and lets engine::FrameLoop order the work. Because Controll,
// Spectator, Map and Input hold static state, the fixture resets the clock before a test and shuts
// the game down after it, and a loop over cases shuts down between them.
constexpr float kDt = 1.0f / 60.0f;

// Heading in degrees, 0 along +Z and 90 along +X, in the range -180 to 180. Callers subtract two
// results without wrapping, so the headings they compare must stay clear of the jump at 180.
float YawOf(const glm::vec3& dir) { return glm::degrees(std::atan2(dir.x, dir.z)); }

struct LocalPlayer : ::testing::Test {
  void SetUp() override { engine::Time::Reset(); }
  void TearDown() override { game::Shutdown(); }
  // Frames of the rig and the body together, as the frame loop runs them.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      // The camera steps last, after the motors and the physics, so it follows where the body
      // ended up in this frame. Controll::oc() is dereferenced unchecked, so a test must build the
      // rig before calling Frames.
      engine::CharacterMotor::StepAll(kDt);
      engine::PhysicsWorld::Current().Step(kDt);
      engine::Time::deltaTime = kDt;
      Controll::oc()->Step(kDt);
    }
  }
};

TEST_F(LocalPlayer, LookInputTurnsTheViewBySensitivitySlowedByTheZoom) {
  struct Case {
    bool zoomed;
    float fov;
    float degrees;
  };
  // The zoom scales the turn by fov / 65: at 30 degrees one unit turns 5 * 30 / 65, about 2.31
  // degrees, while a zoomed view still at 65 turns the full 5.
  for (Case c : {Case{false, 65.0f, 5.0f}, Case{true, 30.0f, 5.0f * 30.0f / 65.0f}, Case{true, 65.0f, 5.0f}}) {
    SCOPED_TRACE(c.fov);
    Controll::CreateControllNew();
    OrbitCamera* oc = Controll::oc();
    ASSERT_TRUE(oc);
    // Both sensitivities are 5, so only the zoom flag and the field of view can make the cases
    // differ.
    const float k = ExamplePlayer::LookScale(5.0f, 5.0f, c.zoomed, c.fov);
    const float before = YawOf(oc->planarDirection);
    oc->SetInputs(0.0f, {1.0f * k, 0.0f, 0.0f});
    oc->Step(kDt);
    EXPECT_NEAR(YawOf(oc->planarDirection) - before, c.degrees, 0.01f);
    // Each case needs a fresh rig. TearDown shuts down once more after the last case, so Shutdown
    // has to bear a second call in a row.
    game::Shutdown();
  }
}

TEST_F(LocalPlayer, PitchIsClampedAndASpawnLevelsItButKeepsTheHeading) {
  tiny::Floor();
  Controll::CreateControllNew();
  OrbitCamera* oc = Controll::oc();
  // The rig turns 10 degrees per input unit, so 4 gives 40. The vertical -100 would go far past
  // the limit and stops at 80, positive pitch being down.
  oc->SetInputs(0.0f, {4.0f, -100.0f, 0.0f});  // 40 degrees right, far down
  oc->Step(kDt);
  EXPECT_FLOAT_EQ(oc->targetPitch, 80.0f);
  EXPECT_NEAR(YawOf(oc->planarDirection), 40.0f, 0.01f);
  // Cleared so that the step after the spawn adds no look of its own to the levelled pitch.
  oc->SetInputs(0.0f, {0.0f, 0.0f, 0.0f});
  Controll::SpawnLocal({0, 0, 0}, 180.0f, 100);
  oc->Step(kDt);
  EXPECT_FLOAT_EQ(oc->targetPitch, 0.0f);
  EXPECT_NEAR(YawOf(oc->planarDirection), 40.0f, 0.01f) << "the spawn's rotation is not applied";
  Frames(60);
  const glm::vec3 e = engine::Transform::ToEuler(Controll::goCamera()->transform.rotation());
  // ToEuler may report a tiny upward tilt as nearly 360; remainder folds it around zero, so 359.8
  // becomes -0.2.
  EXPECT_NEAR(std::remainder(e.x, 360.0f), 0.0f, 0.5f);
  EXPECT_NEAR(e.y, 40.0f, 0.5f);
}

TEST_F(LocalPlayer, AliveDeadAndAliveAgainWithTheSameBody) {
  tiny::Floor();
  EXPECT_FALSE(Controll::isActive());
  Controll::SpawnLocal({1, 0, 2}, 0.0f, 100);
  ASSERT_TRUE(Controll::isActive());
  // The id is kept to show after the death that the respawn reused this object.
  const uint64_t body = Controll::goControll()->id();
  EXPECT_EQ(Controll::goControll()->layer, 10);
  ASSERT_TRUE(Controll::goControll()->transform.Find("CameraTarget"));
  EXPECT_NEAR(Controll::goControll()->transform.Find("CameraTarget")->localPosition.y, 1.6256f, 1e-5f);
  EXPECT_TRUE(Controll::lockcursor);
  EXPECT_FALSE(Controll::inDeath);
  EXPECT_TRUE(Controll::oc()->firstperson);
  EXPECT_EQ(Controll::csCam()->fieldOfView, 65.0f);
  // 257 is 256 + 1 and shares no bit with the weapon camera's 2, so no layer is in both masks.
  EXPECT_EQ(Controll::csCam()->cullingMask, 257u);
  EXPECT_EQ(Controll::csWeaponCam()->cullingMask, 2u);
  EXPECT_EQ(Controll::cc()->MaxStableMoveSpeed, 5.5f);
  Frames(90);  // the view glides in from behind in about half a second
  const glm::vec3 eye = Controll::goControll()->transform.Find("CameraTarget")->position();
  EXPECT_NEAR(glm::distance(Controll::goCamera()->transform.position(), eye), 0.0f, 0.01f)
      << "first person: the camera sits at the eye point";
  // The body stands on a floor at height 0, so the eye's world height equals its local offset.
  EXPECT_NEAR(eye.y, 1.6256f, 0.05f);

  Controll::Kill();
  EXPECT_TRUE(Controll::inDeath);
  EXPECT_FALSE(Controll::lockcursor);
  EXPECT_EQ(Controll::csCam()->fieldOfView, 40.0f);
  EXPECT_EQ(Controll::oc()->targetDistance, 6.0f);
  // Closing a menu over a dead player does not hand control back, nor does a jump.
  Controll::SetLockCursor(true);
  EXPECT_FALSE(Controll::lockcursor);
  Controll::Jump();
  EXPECT_FALSE(Controll::cc()->_jumpRequested);
  Frames(120);
  EXPECT_NEAR(Controll::oc()->currentDistance, 6.0f, 0.05f) << "the view backs off to 6 m";

  Controll::SpawnLocal({5, 0, 5}, 0.0f, 100);
  EXPECT_EQ(Controll::goControll()->id(), body) << "a respawn moves the same body";
  EXPECT_FALSE(Controll::inDeath);
  EXPECT_TRUE(Controll::lockcursor);
  // A target distance of 0 ends the 6 m death view and brings the camera back to the eye.
  EXPECT_EQ(Controll::oc()->targetDistance, 0.0f);
  Controll::SetLockCursor(true);
  EXPECT_TRUE(Controll::lockcursor);
}

TEST_F(LocalPlayer, TheDeathViewStopsShortOfAWallBehindTheBody) {
  struct Case {
    bool wall;
    float distance;
  };
  // The body faces +Z, so the view backs off along -Z. With the wall's face at 2.5 m it settles
  // half a metre short, at 2 m; without it, at the full 6 m.
  for (Case c : {Case{false, 6.0f}, Case{true, 2.5f - 0.5f}}) {
    SCOPED_TRACE(c.wall);
    tiny::Floor();
    if (c.wall) tiny::Wall(-2.7f);  // its near face 2.5 m behind the body
    Controll::SpawnLocal({0, 0, 0}, 0.0f, 100);
    Frames(10);
    Controll::Kill();
    Frames(180);
    const glm::vec3 cam = Controll::goCamera()->transform.position();
    EXPECT_NEAR(Controll::oc()->currentDistance, c.distance, 0.15f);
    if (c.wall) {
      // The camera must stay in front of z = -2.1, at least 0.4 m clear of the wall's face.
      EXPECT_GT(cam.z, -2.5f + 0.4f) << "the camera stays this side of the wall";
    }
    game::Shutdown();
  }
}

TEST_F(LocalPlayer, ASpawnDuringTheMapLoadWaitsForTheMap) {
  Map::loading = true;
  // While Map::loading is set the request is only remembered; SpawnPending carries it out with the
  // same position once the flag is down.
  Controll::SpawnLocal({3, 1, 4}, 0.0f, 100);
  EXPECT_FALSE(Controll::isActive());
  Map::loading = false;
  Controll::SpawnPending();
  ASSERT_TRUE(Controll::isActive());
  // Exact equality holds because no step has run since the spawn, so neither gravity nor the motor
  // has moved the body.
  EXPECT_EQ(Controll::motor()->motor.transientPosition(), glm::vec3(3, 1, 4));
  Controll::DropMenu();
  // The lookups below come after the destroyed objects are collected, since DropMenu alone need
  // not have removed them yet.
  engine::Scene::CollectDestroyed();
  EXPECT_FALSE(Controll::isActive());
  EXPECT_FALSE(Controll::goCamera());
  EXPECT_FALSE(engine::GameObject::FindRoot("Controll"));
  EXPECT_FALSE(engine::GameObject::FindRoot("Camera"));
}

TEST_F(LocalPlayer, TheSpectatorHoldsItsViewpointOrFliesFree) {
  Map::mapname = "map5";
  Map::CreateSpectator();
  engine::GameObject* root = Spectator::goControll();
  ASSERT_TRUE(root);
  ASSERT_TRUE(Spectator::csCam());
  auto* spectator = root->GetComponent<Spectator>();
  auto* look = root->GetComponent<SpectatorLook>();
  // No frame loop runs here, so Start and the steps are called by hand.
  look->Start();
  // Frozen: keys and mouse change nothing.
  engine::InputInject::KeyDown(engine::KeyCode::W);
  // BeginFrame makes the injected key count as held for the steps that follow.
  engine::Input::BeginFrame(kDt);
  for (int i = 0; i < 10; ++i) {
    spectator->Step(kDt);
    look->Step(3.0f, -2.0f);
  }
  EXPECT_EQ(root->transform.localPosition, glm::vec3(-48.0f, -4.8f, -37.0f));
  glm::vec3 e = engine::Transform::ToEuler(root->transform.localRotation);
  EXPECT_NEAR(e.x, 19.0f, 0.01f);
  EXPECT_NEAR(std::remainder(e.y, 360.0f), -10.25f, 0.01f);
  // Free: one unit of mouse turns 5 degrees at once; right shift doubles the speed.
  Spectator::freeze = false;
  // A step without mouse motion comes first, so the rotation saved next is already the free look's
  // and the 5 degrees come from the mouse alone.
  look->Step(0.0f, 0.0f);
  const glm::quat before = root->transform.localRotation;
  look->Step(1.0f, 0.0f);
  // The angle of the relative rotation is measured, which needs no unwrapping of Euler angles.
  EXPECT_NEAR(glm::degrees(glm::angle(glm::inverse(before) * root->transform.localRotation)), 5.0f, 0.01f);
  const glm::vec3 start = root->transform.localPosition;
  // W is still held from the frozen part, so one second of flight covers 5 units, and 10 with
  // right shift.
  spectator->Step(1.0f);
  EXPECT_NEAR(glm::distance(root->transform.localPosition, start), 5.0f, 1e-3f);
  engine::InputInject::KeyDown(engine::KeyCode::RightShift);
  engine::Input::BeginFrame(kDt);
  const glm::vec3 start2 = root->transform.localPosition;
  spectator->Step(1.0f);
  EXPECT_NEAR(glm::distance(root->transform.localPosition, start2), 10.0f, 1e-3f);
  // Neither W nor right shift was released; this keeps them out of later tests.
  engine::Input::Reset();
}

TEST_F(LocalPlayer, AMapWithoutAViewpointFreezesTheSpectatorWhereItWas) {
  // Marker values that no viewpoint supplies: map1 must leave them alone, and map2 must then
  // overwrite them.
  Spectator::pos = {1, 2, 3};
  Spectator::rot = {10, 20, 0};
  Map::mapname = "map1";
  Map::CreateSpectator();
  EXPECT_TRUE(Spectator::freeze);
  EXPECT_EQ(Spectator::pos, glm::vec3(1, 2, 3));
  EXPECT_EQ(Spectator::rot, glm::vec3(10, 20, 0));
  EXPECT_TRUE(Spectator::isActive());
  Map::mapname = "map2";
  Map::CreateSpectator();
  EXPECT_EQ(Spectator::pos, glm::vec3(2.5f, 4.0f, 21.0f));
  EXPECT_EQ(Spectator::rot, glm::vec3(-1.15f, -176.75f, 0.0f));
}

// The input of a frame reaches the motor's fixed steps of that same frame, from the keyboard and
// the mouse as from the other devices.
TEST_F(LocalPlayer, MoveAndLookOfAFrameReachTheFixedStepsOfThatFrame) {
  engine::Input::Reset();
  engine::Platform platform;
  engine::FrameLoop loop(platform);
  // One fixed step in every frame of the fixed length.
  const float dt = engine::Time::fixedDeltaTime;
  // This component carries the frame's input to the player; the loop is given no other reader of
  // it.
  engine::GameObject::Create("Core")->AddComponent<ControllInput>();
  tiny::Floor();
  Controll::SpawnLocal({0, 0, 0}, 0.0f, 100);
  for (int i = 0; i < 30; ++i) loop.RunFrame(dt);  // the body settles on the floor
  engine::KinematicMotor& motor = Controll::motor()->motor;
  ASSERT_TRUE(motor.grounding().isStableOnGround);
  ASSERT_LT(glm::length(motor.velocity()), 1e-3f);
  const float heading = YawOf(Controll::oc()->planarDirection);

  engine::Input::QueueKey(engine::KeyCode::W, true);
  loop.RunFrame(dt);
  // The body was slower than 0.001 before, so this speed after a single frame can only come from
  // the key.
  EXPECT_GT(glm::length(motor.velocity()), 0.5f) << "the key's frame moves the body";

  engine::Input::QueueMouseMotion({100.0f, 0.0f});
  loop.RunFrame(dt);
  EXPECT_GT(std::abs(YawOf(Controll::oc()->planarDirection) - heading), 1.0f) << "the mouse turns the heading in its frame";
  // If the look were applied after the fixed step, the velocity would still point along the old
  // heading here.
  EXPECT_GT(std::abs(YawOf(motor.velocity()) - heading), 1.0f) << "and the body's step of that frame runs towards it";
  engine::Input::QueueKey(engine::KeyCode::W, false);
  loop.RunFrame(dt);
  engine::Input::Reset();
}

// Team 0 gives red at alpha 0.15 and team 1 blue at 0.05. The other values tried, 2, 255 and -1,
// share white at 0.05.
TEST(MapCapture, TintByOwningTeam) {
  struct Case {
    int team;
    glm::vec4 tint;
  };
  for (Case c : {Case{0, {1, 0, 0, 0.15f}}, Case{1, {0, 0, 1, 0.05f}}, Case{2, {1, 1, 1, 0.05f}},
                 Case{255, {1, 1, 1, 0.05f}}, Case{-1, {1, 1, 1, 0.05f}}}) {
    SCOPED_TRACE(c.team);
    EXPECT_EQ(Map::CaptureTint(c.team), c.tint);
  }
}

}  // namespace
