// The first-person sway: bob, roll and yaw from the stick and the look, easing back at rest.
#include <gtest/gtest.h>

#include "game/weapons/WeaponBob.h"

namespace {

// WeaponBob keeps its timer, position and rotation in static members, so the fixture resets them
// before and after each test. Run drives them with frames of one fixed length, which lets the
// tests turn frame counts into seconds and compare with exact rates.
struct WeaponBobTest : ::testing::Test {
  void SetUp() override { WeaponBob::Reset(); }
  void TearDown() override { WeaponBob::Reset(); }
  // FRAMES frames of 1/60 s with the same input.
  static void Run(int frames, float movex, float movez, float tx, bool scoped = false) {
    for (int i = 0; i < frames; ++i) WeaponBob::Advance(1.0f / 60.0f, movex, movez, tx, scoped, 1.0f);
  }
};

}  // namespace

// Twelve frames are 0.2 s, and at 15 degrees a second that is just the full 3 degrees of roll; six
// frames give 1.5. The row held for 120 frames shows that 3 is a limit. Yaw depends on the size of
// the look: 20 reaches the limit of 3, while 1 settles at 1.5.
TEST_F(WeaponBobTest, RollAndYawReachTheirLimitsAndEaseBack) {
  struct Case {
    const char* what;
    float movez, tx;
    int frames;
    float roll, yaw;
  } cases[] = {
      {"full forward for 0.2 s", 1.0f, 0.0f, 12, -3.0f, 0.0f},
      {"full forward for 0.1 s", 1.0f, 0.0f, 6, -1.5f, 0.0f},
      {"held on", 1.0f, 0.0f, 120, -3.0f, 0.0f},
      {"backwards", -1.0f, 0.0f, 120, 3.0f, 0.0f},
      {"look right", 0.0f, 20.0f, 60, 0.0f, 3.0f},
      {"look a little", 0.0f, 1.0f, 60, 0.0f, 1.5f},
      {"scoped forward is a tenth", 1.0f, 0.0f, 12, -0.3f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeaponBob::Reset();
    // The scoped flag is read from the row's own text, so rewording a label can change the input
    // of its case.
    Run(c.frames, 0.0f, c.movez, c.tx, std::string(c.what).find("scoped") != std::string::npos);
    EXPECT_NEAR(WeaponBob::vBobRot.z, c.roll, 0.02f);
    EXPECT_NEAR(WeaponBob::vBobRot.y, c.yaw, 0.02f);
  }
}

TEST_F(WeaponBobTest, AtRestTheBobStopsAtOnceWhileRollAndYawEaseAtTheirRates) {
  // Forty frames are enough for both angles to reach their limits, so the easing below starts from
  // exactly known values.
  Run(40, 0.7f, 1.0f, 30.0f);
  EXPECT_GT(WeaponBob::timer, 0.0f);
  EXPECT_NEAR(WeaponBob::vBobRot.z, -3.0f, 1e-4f);
  EXPECT_NEAR(WeaponBob::vBobRot.y, 3.0f, 1e-4f);
  Run(1, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(WeaponBob::timer, 0.0f);
  EXPECT_EQ(WeaponBob::vBobPos, glm::vec3(0.0f)) << "the model is back at the origin in one frame";
  // 0.1 s later: roll eased by 15 degrees a second, yaw by 5.
  Run(6, 0.0f, 0.0f, 0.0f);
  // Seven frames have passed since the input stopped, the single one above and these six: -3 + 15
  // * 7 / 60 = -1.25 for roll, and 3 - 5 * 7 / 60 = about 2.42 for yaw.
  EXPECT_NEAR(WeaponBob::vBobRot.z, -3.0f + 15.0f * 7 / 60.0f, 1e-3f);
  EXPECT_NEAR(WeaponBob::vBobRot.y, 3.0f - 5.0f * 7 / 60.0f, 1e-3f);
  Run(120, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(WeaponBob::vBobRot.z, 0.0f) << "set to exactly 0, never past it";
  EXPECT_EQ(WeaponBob::vBobRot.y, 0.0f);
}

TEST_F(WeaponBobTest, TheBobSwingsSidewaysAndAlwaysUpWithinItsAmount) {
  // minY starts at 1, above the expected sway, so that the first frame replaces it.
  float minX = 0, maxX = 0, minY = 1;
  for (int i = 0; i < 240; ++i) {
    Run(1, 1.0f, 1.0f, 0.0f);
    minX = std::min(minX, WeaponBob::vBobPos.x);
    maxX = std::max(maxX, WeaponBob::vBobPos.x);
    minY = std::min(minY, WeaponBob::vBobPos.y);
    // The timer must wrap at a full turn; the small margin is for float rounding.
    EXPECT_LE(WeaponBob::timer, 2.0f * 3.14159265f + 1e-4f);
  }
  EXPECT_NEAR(maxX, WeaponBob::bobbingAmount, 2e-4f) << "both sticks at once count no more than one";
  EXPECT_NEAR(minX, -WeaponBob::bobbingAmount, 2e-4f);
  EXPECT_GE(minY, 0.0f);
  WeaponBob::Reset();
  float scopedMax = 0;
  for (int i = 0; i < 240; ++i) {
    Run(1, 1.0f, 0.0f, 0.0f, true);
    scopedMax = std::max(scopedMax, WeaponBob::vBobPos.x);
  }
  EXPECT_NEAR(scopedMax, WeaponBob::bobbingAmount * 0.1f, 2e-5f) << "scoped, a tenth";
}
