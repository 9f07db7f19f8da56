// The position reports of the local body: the real-time gate, the rounding, what counts as a
// change and the key flags.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Transform.h"
#include "game/player/ExampleCharacterController.h"

namespace {

glm::quat Yaw(float deg) { return engine::Transform::Euler({0, deg, 0}); }

TEST(PositionSender, RoundsToHundredthsWithHalvesToEven) {
  struct Case {
    float in, out;
  };
  for (Case c : {Case{0.125f, 0.12f}, Case{0.375f, 0.38f}, Case{-0.125f, -0.12f}, Case{1.234f, 1.23f},
                 Case{1.236f, 1.24f}, Case{0.0f, 0.0f}}) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ExampleCharacterController::RoundCoord(c.in), c.out);
  }
}

TEST(PositionSender, SendsChangesOnlyAndAtMostOnceInThreeHundredths) {
  ExampleCharacterController cc;
  PosReport r;
  const glm::vec3 zero(0.0f);
  ASSERT_TRUE(cc.NextReport(1.0f, {0.125f, 0.0f, 0.375f}, Yaw(90), 0.0f, zero, &r, nullptr));
  EXPECT_EQ(r.x, 0.12f);
  EXPECT_EQ(r.z, 0.38f);
  EXPECT_NEAR(r.yaw, 90.0f, 1e-3f);
  // Standing still and not turning: nothing.
  EXPECT_FALSE(cc.NextReport(1.05f, {0.125f, 0.0f, 0.375f}, Yaw(90), 0.0f, zero, &r, nullptr));
  // Turning in place: the yaw with the same position.
  ASSERT_TRUE(cc.NextReport(1.1f, {0.125f, 0.0f, 0.375f}, Yaw(100), 0.0f, zero, &r, nullptr));
  EXPECT_EQ(r.x, 0.12f);
  EXPECT_NEAR(r.yaw, 100.0f, 1e-3f);
  // A look up or down is a change too (remote players aim their shots with it).
  ASSERT_TRUE(cc.NextReport(1.15f, {0.125f, 0.0f, 0.375f}, Yaw(100), -12.5f, zero, &r, nullptr));
  EXPECT_EQ(r.pitch, -12.5f);
  // Below the rounding step: nothing.
  EXPECT_FALSE(cc.NextReport(1.2f, {0.121f, 0.0f, 0.375f}, Yaw(100), -12.5f, zero, &r, nullptr));
  // Two steps 0.02 s apart send once; the next comes 0.03 s after the first.
  EXPECT_TRUE(cc.NextReport(2.0f, {1.0f, 0.0f, 0.0f}, Yaw(100), -12.5f, zero, &r, nullptr));
  EXPECT_FALSE(cc.NextReport(2.02f, {2.0f, 0.0f, 0.0f}, Yaw(100), -12.5f, zero, &r, nullptr));
  EXPECT_TRUE(cc.NextReport(2.031f, {2.0f, 0.0f, 0.0f}, Yaw(100), -12.5f, zero, &r, nullptr));
  EXPECT_EQ(r.x, 2.0f);
}

TEST(PositionSender, KeyFlagsComeFromTheMoveInputAndWalkingIsCounted) {
  struct Case {
    glm::vec3 move;
    int flags;
  };
  float t = 1.0f, x = 0.0f;
  for (Case c : {Case{{1, 0, 0}, 1}, Case{{-1, 0, 0}, 2}, Case{{0, 0, 1}, 4}, Case{{0, 0, -1}, 8},
                 Case{{0.7f, 0, 0.7f}, 5}, Case{{-0.5f, 0, -0.5f}, 10}, Case{{0, 0, 0}, 0}}) {
    static ExampleCharacterController cc;
    PosReport r;
    float walked = 0.0f;
    t += 0.05f;
    x += 0.5f;
    ASSERT_TRUE(cc.NextReport(t, {x, 0, 0}, Yaw(0), 0.0f, c.move, &r, &walked));
    EXPECT_EQ(r.flags, c.flags);
    if (x > 0.5f) {
      EXPECT_NEAR(walked, 0.5f, 1e-4f);
    }
  }
}

}  // namespace
