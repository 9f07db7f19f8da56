// Where the HUD's widgets sit and the sums behind their sizes, frames and fractions.
#include <gtest/gtest.h>

#include <cmath>

#include "game/hud/HUDLayout.h"

using engine::Rect;

TEST(HUDLayout, WidgetsScaleWithTheScreenHeightAndStayCentred) {
  struct Case {
    float w, h;
    float hpTopFromBottom, crosshairSmallest, timerX, skillX;
  };
  const Case cases[] = {
      {1280, 720, 127, 64, 640 - 36, 640 - 38},
      {2560, 1440, 254, 128, 1280 - 72, 1280 - 76},
      {1920, 1080, 190.5f, 96, 960 - 54, 960 - 57},
      {3440, 1440, 254, 128, 1720 - 72, 1720 - 76},  // wider than 16:9: the panels stay around the centre
  };
  for (const Case& c : cases) {
    HUDLayout l = HUDLayout::Make(c.w, c.h);
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_FLOAT_EQ(c.h - l.rHud_hp.y, c.hpTopFromBottom);
    EXPECT_FLOAT_EQ(l.rCrosshair[0].width, c.crosshairSmallest);
    EXPECT_FLOAT_EQ(l.rCrosshair[0].center().x, c.w / 2);
    EXPECT_FLOAT_EQ(l.rCrosshair[0].center().y, c.h / 2);
    EXPECT_FLOAT_EQ(l.rTimer.x, c.timerX);
    EXPECT_FLOAT_EQ(l.rSkillEmpty.x, c.skillX);
    // Each spread step widens the crosshair by at least two pixels.
    for (int i = 1; i < 7; ++i) EXPECT_GE(l.rCrosshair[i].width - l.rCrosshair[i - 1].width, 2.0f);
    // The weapon slot is drawn mirrored: it covers the same pixels as the plain slot.
    EXPECT_FLOAT_EQ(l.rWeaponInvert.x + l.rWeaponInvert.width, l.rWeapon.x);
    EXPECT_FLOAT_EQ(-l.rWeaponInvert.width, l.rWeapon.width);
  }
}

TEST(HUDLayout, HealthBarSegmentsAndCuts) {
  struct Case {
    int maxhealth, health;
    bool drawn;
    float width, fill, backCut, fillCut;
  };
  const float seg = 42;
  const Case cases[] = {
      {100, 50, true, 5 * seg, 2.5f * seg, 100 / 320.0f, 50 / 320.0f},
      {100, 100, true, 5 * seg, 5 * seg, 100 / 320.0f, 100 / 320.0f},
      {150, 0, true, 7 * seg, 0, 150 / 320.0f, 0},
      {100, 130, true, 5 * seg, 5 * seg, 100 / 320.0f, 100 / 320.0f},  // more health than the maximum: full
      {100, -5, true, 5 * seg, 0, 100 / 320.0f, 0},
      {0, 0, false, 0, 0, 0, 0},     // a record not yet described divides by nothing
      {19, 10, false, 0, 0, 0, 0},   // below one segment: no bar
      {-40, 10, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maxhealth << "/" << c.health);
    auto bar = HUDLayout::HealthBar(10, 20, seg, 32, c.maxhealth, c.health);
    ASSERT_EQ(bar.has_value(), c.drawn);
    if (!bar) continue;
    EXPECT_FLOAT_EQ(bar->back.width, c.width);
    EXPECT_FLOAT_EQ(bar->fill.width, c.fill);
    EXPECT_FLOAT_EQ(bar->backUV.width, c.backCut);
    EXPECT_FLOAT_EQ(bar->fillUV.width, c.fillCut);
    EXPECT_FLOAT_EQ(bar->fill.x, 10);
    EXPECT_FALSE(std::isnan(bar->fill.width));
  }
}

TEST(HUDLayout, CaptureBarsAreNeverEmptyAndNeverOverfull) {
  struct Case {
    int p;
    float fraction;
  };
  const Case cases[] = {{0, 0.07421875f}, {100, 0.92578125f}, {50, 0.5f}, {-20, 0.07421875f}, {250, 0.92578125f}};
  HUDLayout l = HUDLayout::Make(1280, 720);
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(HUDLayout::ProgressFraction(c.p), c.fraction) << c.p;
    EXPECT_FLOAT_EQ(l.ProgressLine(1, c.p).width, c.fraction * l.rProgressBar[1].width) << c.p;
    EXPECT_FLOAT_EQ(l.ProgressLine(1, c.p).x, l.rProgressBar[1].x);
  }
}

TEST(HUDLayout, ReloadRingFramesAndSize) {
  struct Case {
    float t, d;
    int frame;
    float side;  // in units of Y(80)
  };
  const Case cases[] = {
      {0.0f, 2.0f, 0, 0.0f},   {0.05f, 2.0f, 0, 0.5f}, {1.0f, 2.0f, 3, 1.0f},  {1.95f, 2.0f, 7, 0.5f},
      {2.0f, 2.0f, 7, 0.0f},   {0.5f, 0.0f, 0, 0.0f},  // a reload of no length: first frame, no ring
  };
  HUDLayout l = HUDLayout::Make(2560, 1440);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t << " of " << c.d);
    EXPECT_EQ(HUDLayout::ReloadFrame(c.t, c.d), c.frame);
    EXPECT_NEAR(l.ReloadSide(c.t, c.d), c.side * l.Y(80), 0.01f);
  }
  // The sheet is read from the top left: the first frames on the bottom row, the last one up.
  EXPECT_EQ(HUDLayout::ReloadCell(0), Rect(0.25f, 0.75f, 0.25f, 0.25f));
  EXPECT_EQ(HUDLayout::ReloadCell(3), Rect(0.0f, 0.5f, 0.25f, 0.25f));
  EXPECT_EQ(HUDLayout::ReloadCell(7), Rect(0.0f, 0.25f, 0.25f, 0.25f));
  EXPECT_EQ(HUDLayout::ReloadCell(99), HUDLayout::ReloadCell(7));
}

TEST(HUDLayout, SkillGaugeSteps) {
  struct Case {
    float timeskill, now, cooldown;
    int step;
  };
  const Case cases[] = {
      {0, 5, 30, 20},     // never used: ready
      {35, 5, 30, 0},     // just used
      {20, 5, 30, 10},    // half way
      {35, 34.9f, 30, 19},
      {35, 5, 0, 20},     // no cooldown: ready, not a division by zero
      {35, 5, -3, 20},
      {100, 5, 30, 0},    // longer than the cooldown (a server's cooldown changed): empty, not negative
  };
  for (const Case& c : cases)
    EXPECT_EQ(HUDLayout::SkillStep(c.timeskill, c.now, c.cooldown), c.step)
        << c.timeskill << " " << c.now << " " << c.cooldown;
}

TEST(HUDLayout, DamageNumbersDriftUpRightAndShrink) {
  HUDLayout l = HUDLayout::Make(1280, 720);
  auto first = l.DamageNumber(10.0f, 10.75f);
  auto later = l.DamageNumber(10.5f, 10.75f);
  auto last = l.DamageNumber(10.74f, 10.75f);
  ASSERT_TRUE(first && later && last);
  EXPECT_EQ(first->size, 37);
  EXPECT_LT(later->size, first->size);
  EXPECT_EQ(last->size, 4);  // never smaller than a readable minimum
  EXPECT_GT(later->r.x, first->r.x);
  EXPECT_LT(later->r.y, first->r.y);
  EXPECT_FALSE(l.DamageNumber(10.76f, 10.75f));
}

TEST(HUDLayout, BannersGrowInTheirFirstTenthOfASecond) {
  EXPECT_FLOAT_EQ(HUDLayout::BannerSize(5.0f, 5.0f), 0.0f);
  EXPECT_NEAR(HUDLayout::BannerSize(5.05f, 5.0f), 18.0f, 0.01f);
  EXPECT_FLOAT_EQ(HUDLayout::BannerSize(5.2f, 5.0f), 36.0f);
  EXPECT_FLOAT_EQ(HUDLayout::BannerSize(4.0f, 5.0f), 0.0f);
}
