// The game controller's sticks as move and look values: the dead zone, the rim, the squared look
// response, the slower pitch and the inversion.
#include <gtest/gtest.h>

#include <cmath>

#include "game/player/ControllPad.h"

TEST(PadSticks, TheDeadZoneRestsAndTheRimIsFullTravel) {
  struct Case {
    float x, y;  // SDL's axes, y down
    glm::vec2 want;
  } cases[] = {{0, 0, {0, 0}},          {0.15f, -0.1f, {0, 0}},  {0, -1, {0, 1}},       {1, 0, {1, 0}},
               {0, 0.6f, {0, -0.5f}},   {1, -1, {0.7071f, 0.7071f}}, {NAN, -1, {0, 1}}, {0.2f, 0, {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    glm::vec2 v = ControllPad::Stick(c.x, c.y);
    EXPECT_NEAR(v.x, c.want.x, 1e-4);
    EXPECT_NEAR(v.y, c.want.y, 1e-4);
    EXPECT_LE(glm::length(v), 1.0f + 1e-6f);
  }
}

TEST(PadSticks, LookTurnsBySensitivityAndTimeAndPitchesAtHalfRate) {
  // Full right for a second at sensitivity 5: 36 look units (the touch look's), 180 degrees.
  EXPECT_NEAR(ControllPad::Look(1, 0, 5, 1, false).x, 36.0f, 1e-3);
  EXPECT_NEAR(ControllPad::Look(1, 0, 5, 0.5f, false).x, 18.0f, 1e-3);
  // Up looks up, at half the rate; inverted, it looks down.
  EXPECT_NEAR(ControllPad::Look(0, -1, 5, 1, false).y, 18.0f, 1e-3);
  EXPECT_NEAR(ControllPad::Look(0, -1, 5, 1, true).y, -18.0f, 1e-3);
  // Half way out of the dead zone gives a quarter of the turn.
  EXPECT_NEAR(ControllPad::Look(0.6f, 0, 5, 1, false).x, 9.0f, 1e-3);
  EXPECT_EQ(ControllPad::Look(0.1f, 0, 5, 1, false), glm::vec2(0.0f));
  EXPECT_EQ(ControllPad::Look(1, 0, 5, 0, false), glm::vec2(0.0f));
}
