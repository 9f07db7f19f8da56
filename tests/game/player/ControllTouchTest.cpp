// The touch controls' finger roles on a 1280 x 720 screen: the stick, the keys and the look area,
// each finger in one role while it stays down, and the key layout at every screen shape.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/player/Controll.h"
#include "game/player/ControllTouch.h"

using engine::Rect;
using engine::Touch;
using engine::TouchPhase;

namespace {

constexpr float W = 1280, H = 720;

// A finger at GUI position (X, Y) (origin top left), in the touches' bottom-left coordinates.
Touch F(int id, float x, float y, TouchPhase ph = TouchPhase::Stationary) { return {id, {x, H - y}, {0, 0}, ph}; }

struct Touching : ::testing::Test {
  ControllTouch c;
  std::vector<int> pressed;
  void SetUp() override {
    Controll::sens = 5.0f;
    ControllTouch::rSkill = ControllTouch::Layout(W, H);
  }
  void TearDown() override { ControllTouch::ResetStatics(); }
  void Frame(const std::vector<Touch>& t) {
    pressed.clear();
    c.UpdateTouch(t, W, H, &pressed);
  }
  static glm::vec2 Mid(int key) { return ControllTouch::rSkill[static_cast<size_t>(key)].center(); }
};

}  // namespace

TEST_F(Touching, AKeyActsOnceForAFingerThatStaysDown) {
  const glm::vec2 jump = Mid(ControllTouch::kJump);
  Frame({F(3, jump.x, jump.y, TouchPhase::Began)});
  EXPECT_EQ(pressed, std::vector<int>{ControllTouch::kJump});
  EXPECT_EQ(c.fingerKeys[ControllTouch::kJump], 3);
  for (int i = 0; i < 3; ++i) {
    Frame({F(3, jump.x, jump.y)});
    EXPECT_TRUE(pressed.empty());
  }
  // Still held while it slides off the key; gone when lifted; a new press acts again.
  Frame({F(3, jump.x - 300, jump.y - 200)});
  EXPECT_EQ(c.fingerKeys[ControllTouch::kJump], 3);
  EXPECT_EQ(c.fingerLook, -1) << "a finger holding a key does not look";
  Frame({});
  EXPECT_EQ(c.fingerKeys[ControllTouch::kJump], -1);
  Frame({F(4, jump.x, jump.y, TouchPhase::Began)});
  EXPECT_EQ(pressed, std::vector<int>{ControllTouch::kJump});
}

TEST_F(Touching, TheStickIsMeasuredFromItsFixedCentreAndSaturates) {
  // The centre: Y(192) from the left, Y(164) from the bottom.
  struct Case {
    float x, y;  // GUI position
    float movex, movez;
  } cases[] = {
      {192, H - 164, 0, 0},              // exactly on the centre: at rest, not NaN
      {192, H - 164 - 64, 0.5f, 0},      // half way up: half forward
      {192 + 64, H - 164, 0, 0.5f},      // half way right
      {192, H - 164 + 64, -0.5f, 0},     // half way down: half back
      {192 + 350, H - 164, 0, 1},        // far to the right (outside every key): full right
      {192 - 150, H - 164 - 150, 0.7071f, -0.7071f},  // up-left, beyond the rim
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << ", " << k.y);
    c.Release();
    Frame({F(1, k.x, k.y, TouchPhase::Began)});
    EXPECT_EQ(c.fingerMove, 1);
    EXPECT_FALSE(std::isnan(ControllTouch::movex) || std::isnan(ControllTouch::movez));
    EXPECT_NEAR(ControllTouch::movex, k.movex, 1e-4);
    EXPECT_NEAR(ControllTouch::movez, k.movez, 1e-4);
    EXPECT_TRUE(pressed.empty());
  }
  // The knob follows the value; the base stays.
  EXPECT_NEAR(c.rJoyMoveImg.center().x - c.rJoyImg.center().x, -0.7071f * 40, 1e-3);
  EXPECT_NEAR(c.rJoyMoveImg.center().y - c.rJoyImg.center().y, -0.7071f * 40, 1e-3);
  Frame({});
  EXPECT_EQ(c.fingerMove, -1);
  EXPECT_EQ(ControllTouch::movex, 0.0f);
}

TEST_F(Touching, OnlyTheFirstLookFingerTurnsAndTheSecondCanTakeAKey) {
  Frame({F(1, 900, 300, TouchPhase::Began)});
  EXPECT_EQ(c.fingerLook, 1);
  EXPECT_EQ(ControllTouch::tx, 0.0f) << "no turn in the frame the finger goes down";
  Frame({F(1, 1000, 300), F(2, 800, 350, TouchPhase::Began)});
  EXPECT_EQ(c.fingerLook, 1);
  EXPECT_FLOAT_EQ(ControllTouch::tx, 5.0f) << "100 pixels at sensitivity 5";
  Frame({F(1, 1000, 250), F(2, 700, 350)});
  EXPECT_FLOAT_EQ(ControllTouch::tx, 0.0f) << "the second finger's movement turns nothing";
  EXPECT_FLOAT_EQ(ControllTouch::ty, 50 * 5 * 0.004f);
  // The second finger slides onto the reload key and takes it.
  const glm::vec2 reload = Mid(ControllTouch::kReload);
  Frame({F(1, 1000, 250), F(2, reload.x, reload.y)});
  EXPECT_EQ(pressed, std::vector<int>{ControllTouch::kReload});
  EXPECT_EQ(c.fingerKeys[ControllTouch::kReload], 2);
  // The look finger lifts: the one still down holds its key and does not start looking.
  Frame({F(2, reload.x, reload.y)});
  EXPECT_EQ(c.fingerLook, -1);
  EXPECT_EQ(ControllTouch::tx, 0.0f);
}

TEST_F(Touching, TheTopStripNeitherMovesNorLooksButItsKeysWork) {
  Frame({F(1, 300, 50, TouchPhase::Began), F(2, 1000, 90, TouchPhase::Began)});
  EXPECT_EQ(c.fingerMove, -1);
  EXPECT_EQ(c.fingerLook, -1);
  Frame({F(1, 320, 60), F(2, 1100, 90)});
  EXPECT_EQ(ControllTouch::tx, 0.0f);
  EXPECT_EQ(ControllTouch::movex, 0.0f);
  for (int key : {ControllTouch::kMenu, ControllTouch::kClass, ControllTouch::kScore, ControllTouch::kChat}) {
    SCOPED_TRACE(key);
    c.Release();
    Frame({F(7, Mid(key).x, Mid(key).y, TouchPhase::Began)});
    EXPECT_EQ(pressed, std::vector<int>{key});
  }
}

TEST_F(Touching, EachFingerKeepsItsOneRole) {
  // Stick, look and a key at once; then the stick finger wanders onto a key and over to the
  // right: it stays the stick and takes nothing else.
  const glm::vec2 knife = Mid(ControllTouch::kKnife);
  Frame({F(1, 200, 500, TouchPhase::Began), F(2, 900, 300, TouchPhase::Began),
         F(3, knife.x, knife.y, TouchPhase::Began)});
  EXPECT_EQ(c.fingerMove, 1);
  EXPECT_EQ(c.fingerLook, 2);
  EXPECT_EQ(pressed, std::vector<int>{ControllTouch::kKnife});
  const glm::vec2 skill = Mid(ControllTouch::kSkill);
  Frame({F(1, skill.x, skill.y), F(2, 900, 300), F(3, knife.x, knife.y)});
  EXPECT_TRUE(pressed.empty());
  EXPECT_EQ(c.fingerMove, 1);
  EXPECT_EQ(c.fingerKeys[ControllTouch::kSkill], -1);
  EXPECT_GT(ControllTouch::movez, 0.95f);
}

TEST(TouchLayout, NoTwoKeysOverlapOnAnyScreenShape) {
  const glm::vec2 sizes[] = {{1280, 720}, {2560, 1440}, {1920, 1080}, {2400, 1080}, {960, 720}, {900, 720},
                             {1024, 768}, {1280, 1024}};
  for (glm::vec2 s : sizes) {
    SCOPED_TRACE(testing::Message() << s.x << " x " << s.y);
    auto r = ControllTouch::Layout(s.x, s.y);
    for (int a = 0; a < ControllTouch::kKeyCount; ++a) {
      const Rect& ra = r[static_cast<size_t>(a)];
      EXPECT_GE(ra.x, 0);
      EXPECT_LE(ra.xMax(), s.x);
      EXPECT_GE(ra.y, 0);
      EXPECT_LE(ra.yMax(), s.y);
      for (int b = a + 1; b < ControllTouch::kKeyCount; ++b)
        EXPECT_EQ(Rect::Intersect(ra, r[static_cast<size_t>(b)]).width * Rect::Intersect(ra, r[static_cast<size_t>(b)]).height, 0)
            << "keys " << a << " and " << b;
    }
  }
  // At 16:9 the keys sit exactly where the layout puts them.
  auto r = ControllTouch::Layout(1280, 720);
  EXPECT_EQ(r[ControllTouch::kSwap], Rect(840, 600, 180, 90));
  EXPECT_EQ(r[ControllTouch::kJump], Rect(1160, 600, 115, 115));
  EXPECT_EQ(r[ControllTouch::kScore], Rect(600, 0, 80, 80));
  EXPECT_EQ(r[ControllTouch::kKnife], Rect(720, 600, 100, 90));
}
