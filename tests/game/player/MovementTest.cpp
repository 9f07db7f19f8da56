// The local body's movement rules on the real motor and physics world: run speed and its time
// constant, diagonal input, the jump's height, the ledge grace and steep slopes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/Time.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "game/core/Game.h"
#include "game/player/Controll.h"
#include "game/player/ExampleCharacterController.h"
#include "tests/support/TinyWorld.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Movement : ::testing::Test {
  engine::PhysicsWorld& world = engine::PhysicsWorld::Current();
  ExampleCharacterController* cc = nullptr;
  engine::CharacterMotor* motor = nullptr;

  void TearDown() override { game::Shutdown(); }
  // The local body as a match builds it, standing at AT.
  void Body(glm::vec3 at) {
    Controll::CreateControllNew();
    motor = Controll::motor();
    cc = Controll::cc();
    ASSERT_TRUE(motor && cc);
    motor->SetPosition(at);
  }
  void Run(float seconds, const std::function<void()>& each = {}) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) {
      if (each) each();
      engine::CharacterMotor::StepAll(kDt);
      world.Step(kDt);
    }
  }
  glm::vec3 Pos() const { return motor->motor.transientPosition(); }
  glm::vec3 Vel() const { return motor->motor.velocity(); }
  float Horizontal() const { return std::hypot(Vel().x, Vel().z); }
};

TEST_F(Movement, RunSpeedApproachesItsTargetWithATimeConstantOfOneFifteenthSecond) {
  tiny::Floor();
  Body({0, 0, 0});
  Run(0.2f);  // settle on the floor
  ASSERT_TRUE(motor->motor.grounding().isStableOnGround);
  cc->SetInputs({0, 0, 1}, {0, 0, 1});
  Run(4 * kDt);  // 1/15 s
  EXPECT_NEAR(Horizontal() / 5.5f, 1.0f - std::exp(-1.0f), 0.03f);
  Run(1.0f);
  EXPECT_NEAR(Horizontal(), 5.5f, 0.02f);
  // Letting go stops the body the same way, without sliding on.
  cc->SetInputs({0, 0, 0}, {0, 0, 1});
  Run(4 * kDt);
  EXPECT_NEAR(Horizontal() / 5.5f, std::exp(-1.0f), 0.03f);
  Run(1.0f);
  EXPECT_LT(Horizontal(), 0.01f);
}

// A diagonal stick is no faster than a straight one; an input with an upward part keeps its
// throttle and loses only its direction's vertical part.
TEST_F(Movement, DiagonalInputIsNoFasterAndVerticalInputIsDropped) {
  struct Case {
    glm::vec3 input;
    float speed;
  };
  for (Case c : {Case{{0, 0, 1}, 5.5f}, Case{{0.7071f, 0, 0.7071f}, 5.5f}, Case{{0, 0.8f, 0.6f}, 5.5f},
                 Case{{0.3f, 0, 0.4f}, 2.75f}}) {
    SCOPED_TRACE(c.input.y);
    tiny::Floor();
    Body({0, 0, 0});
    Run(0.2f);
    cc->SetInputs(c.input, {0, 0, 1});
    Run(1.5f);
    EXPECT_NEAR(Horizontal(), c.speed, 0.03f);
    EXPECT_NEAR(Pos().y, 0.0f, 0.02f);
    game::Shutdown();
  }
}

TEST_F(Movement, AJumpRisesAboutOneMetreAndASecondPressInTheAirDoesNothing) {
  tiny::Floor();
  Body({0, 0, 0});
  Run(0.2f);
  cc->SetInputs({0, 0, 1}, {0, 0, 1});
  Run(1.0f);
  const float run = Horizontal();
  cc->Jump();
  Run(kDt);
  EXPECT_NEAR(Vel().y, 10.0f - 50.0f * kDt, 1.0f) << "take-off replaces the vertical speed";
  EXPECT_NEAR(Horizontal(), run, 0.2f) << "horizontal speed survives the jump";
  float apex = 0.0f;
  Run(0.12f, [&] { apex = std::max(apex, Pos().y); });
  cc->Jump();  // in the air: dropped
  Run(0.6f, [&] { apex = std::max(apex, Pos().y); });
  EXPECT_NEAR(apex, 1.0f, 0.1f);
  EXPECT_NEAR(Pos().y, 0.0f, 0.02f) << "back on the floor, no second jump";
  EXPECT_TRUE(motor->motor.grounding().isStableOnGround);
}

// The floor goes from under the body; a jump pressed DELAY later still works within 0.2 s.
TEST_F(Movement, JumpGraceAfterLeavingTheGround) {
  struct Case {
    float delay;
    bool jumps;
  };
  for (Case c : {Case{0.15f, true}, Case{0.25f, false}}) {
    SCOPED_TRACE(c.delay);
    engine::GameObject* floor = tiny::Floor();
    tiny::Floor(-20.0f);
    Body({0, 0, 0});
    Run(0.2f);
    ASSERT_TRUE(motor->motor.grounding().isStableOnGround);
    floor->SetActive(false);
    Run(kDt);
    ASSERT_FALSE(motor->motor.grounding().foundAnyGround);
    Run(c.delay - kDt);
    cc->Jump();
    Run(kDt);
    EXPECT_EQ(Vel().y > 0.0f, c.jumps) << Vel().y;
    game::Shutdown();
  }
}

TEST_F(Movement, ASlopeSteeperThanSixtyDegreesRefusesAJump) {
  struct Case {
    float angle;
    bool jumps;
  };
  for (Case c : {Case{45.0f, true}, Case{70.0f, false}}) {
    SCOPED_TRACE(c.angle);
    // A slab 40 m long rising along +Z from the origin; the body starts halfway up.
    const float a = glm::radians(c.angle);
    const glm::vec3 along(0, std::sin(a), std::cos(a)), normal(0, std::cos(a), -std::sin(a));
    tiny::Box("slope", along * 20.0f - normal * 0.25f, {4, 0.5f, 40}, 0, -c.angle);
    Body(along * 20.0f + normal * 0.05f);
    Run(0.3f);
    ASSERT_TRUE(motor->motor.grounding().foundAnyGround);
    ASSERT_EQ(motor->motor.grounding().isStableOnGround, c.jumps);
    cc->Jump();
    Run(kDt);
    EXPECT_EQ(cc->_jumpedThisFrame || cc->_jumpConsumed, c.jumps);
    game::Shutdown();
  }
}

}  // namespace
