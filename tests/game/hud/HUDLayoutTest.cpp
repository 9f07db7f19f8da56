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

TEST(HUDLayout, OnlyPointsInFrontOfTheCameraLandOnTheScreen) {
  const HUDLayout l = HUDLayout::Make(1280, 720);
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    glm::vec3 screen;
    float cosOff;
    bool in;
  };
  const Case cases[] = {
      {"ahead", {640, 500, 10}, 1.0f, true},
      {"behind", {640, 500, -10}, -1.0f, false},
      {"behind, projected as if ahead", {640, 500, -10}, 0.5f, false},
      {"on the camera plane", {640, 500, 0}, 0.5f, false},
      {"ahead but at right angles from the body", {640, 500, 10}, 0.0f, false},
      {"no angle", {640, 500, 10}, nan, false},
      {"no projection", {nan, 500, 10}, 1.0f, false},
  };
  for (const Case& c : cases) {
    auto p = l.InView(c.screen, c.cosOff);
    EXPECT_EQ(p.has_value(), c.in) << c.what;
    if (p) {
      EXPECT_EQ(*p, glm::vec2(640, 220)) << "y runs down the GUI";
    }
  }
}

TEST(HUDLayout, NameTagsOffTheScreenAreSkippedAndPartlyOnScreenOnesKept) {
  for (float h : {720.0f, 1440.0f}) {
    const HUDLayout l = HUDLayout::Make(h * 16 / 9, h);
    const float k = h / 720;
    SCOPED_TRACE(h);
    struct Case {
      glm::vec2 p;
      bool drawn;
    };
    const Case cases[] = {
        {{l.W / 2, l.H / 2}, true},
        {{-99 * k, 300 * k}, true},           // the name's right half still shows
        {{-101 * k, 300 * k}, false},         // wholly left of the screen
        {{l.W + 101 * k, 300 * k}, false},    // wholly right
        {{l.W / 2, -12.5f * k}, false},       // above: the bar's bottom is off the top
        {{l.W / 2, l.H + 40.5f * k}, false},  // below: the arrow's top is off the bottom
        {{l.W / 2, l.H + 39 * k}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(l.NameTagAt(c.p, 100, 100).has_value(), c.drawn) << c.p.x << " " << c.p.y;
  }
  const HUDLayout l = HUDLayout::Make(2560, 1440);
  auto t = l.NameTagAt({1000, 600}, 100, 50);
  ASSERT_TRUE(t && t->bar);
  // trunc(Y(15)) = 30 pixels a segment, five segments, centred under the name; half filled.
  EXPECT_FLOAT_EQ(t->bar->back.width, 150);
  EXPECT_FLOAT_EQ(t->bar->back.x, 1000 - 75);
  EXPECT_FLOAT_EQ(t->bar->back.y, 600);
  EXPECT_FLOAT_EQ(t->bar->back.height, 24);
  EXPECT_FLOAT_EQ(t->bar->fill.width, 75);
  EXPECT_EQ(t->name, Rect(1000 - 200, 600 - 40, 400, 40));
  EXPECT_EQ(t->arrow, Rect(1000 - 20, 600 - 80, 40, 40));
  // No health limit: the name without a bar, nothing divided by zero.
  auto none = l.NameTagAt({1000, 600}, 0, 50);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->bar);
}

TEST(HUDLayout, TheCaptureMarkerFollowsTheZoneAndSticksToTheEdges) {
  const HUDLayout l = HUDLayout::Make(1280, 720);
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    float distance;
    glm::vec3 screen;
    glm::vec2 centre;
    bool text;
  };
  const Case cases[] = {
      {"close: under the top bar", 5.9f, {100, 100, 5}, {640, 196}, false},
      {"ahead", 30, {700, 400, 30}, {700, 320}, true},
      {"behind: mirrored, on the bottom edge", 30, {300, 400, -30}, {980, 720 - 140}, true},
      {"far left and high", 30, {-500, 2000, 30}, {160, 140}, true},
      {"far right and low", 30, {5000, -900, 30}, {1280 - 160, 720 - 140}, true},
      {"no projection", 30, {nan, nan, nan}, {640, 720 - 140}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HUDLayout::Marker m = l.CaptureMarker(c.distance, c.screen);
    EXPECT_FLOAT_EQ(m.icon.width, 32);
    EXPECT_FLOAT_EQ(m.icon.center().x, c.centre.x);
    EXPECT_FLOAT_EQ(m.icon.center().y, c.centre.y);
    ASSERT_EQ(m.text.has_value(), c.text);
    if (m.text) {
      EXPECT_FLOAT_EQ(m.text->yMax(), m.icon.y) << "the distance sits on the icon";
    }
  }
}

TEST(HUDLayout, APlacedObjectsBarFillsByItsHealth) {
  const HUDLayout l = HUDLayout::Make(2560, 1440);
  struct Case {
    float hp, maxhp, fill;
  };
  const Case cases[] = {{100, 100, 160}, {50, 100, 80}, {0, 100, 0}, {250, 100, 160}, {-5, 100, 0},
                        {50, 0, 0},      {50, -1, 0},   {std::nanf(""), 100, 0}};
  for (const Case& c : cases) {
    const HUDLayout::EntityBar b = l.EntityBarAt({1000, 500}, c.hp, c.maxhp);
    EXPECT_EQ(b.back, Rect(1000 - 80, 500, 160, 16));
    EXPECT_FLOAT_EQ(b.fill.width, c.fill) << c.hp << " of " << c.maxhp;
    EXPECT_EQ(b.fill.x, b.back.x);
  }
}
