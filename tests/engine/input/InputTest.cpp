/*
 * Checks how Input turns queued events into the state that a frame sees. Events are queued first
 * and take effect when BeginFrame runs; the queries after it describe that frame. A press and a
 * release queued together are spread over two frames, so that both can be seen. Input is global,
 * so the fixture resets it after each test.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include "engine/core/Platform.h"

using namespace engine;

namespace {

struct InputFixture : ::testing::Test {
  void TearDown() override { Input::Reset(); }
  void Frame(float dt = 0.02f) { Input::BeginFrame(dt); }
};

TEST_F(InputFixture, QuickPressAndReleaseFallIntoSeparateFrames) {
  // Queues the press and the release at once, so the three frames below see the down edge, then
  // the up edge, then neither.
  InputInject::KeyPress(KeyCode::F10);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::F10));
  EXPECT_TRUE(Input::GetKey(KeyCode::F10));
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::F10));
  Frame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::F10));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::F10));
  EXPECT_FALSE(Input::GetKey(KeyCode::F10));
  Frame();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::F10));
}

TEST_F(InputFixture, PressIsSeenWhereItHappenedBeforeTheDrag) {
  Screen::height = 720;
  // Press, motion and release are queued together. The press gets a frame of its own at x = 10; if
  // the motion were applied in the same frame, the click would be seen at 110. Motion and release
  // then share the second frame.
  InputInject::Drag({10, 20}, {110, 20});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), glm::vec3(10, 700, 0)) << "origin at the bottom left";
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition().x, 110);
  EXPECT_EQ(Input::mouseDelta(), glm::vec2(100, 0));
  // The axis is the motion scaled by 0.1: 100 pixels give 10.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 10.0f);
}

TEST_F(InputFixture, TouchPhasesAndIds) {
  Input::QueueTouch(3, TouchPhase::Began, {100, 100});
  Input::QueueTouch(7, TouchPhase::Began, {500, 100});
  Input::QueueTouch(3, TouchPhase::Moved, {120, 90});
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(100, 100)) << "a finger's first frame is where it went down";
  // The move queued earlier was held back from the first frame and now falls together with the
  // lift. The phase is Ended, yet the delta from (100, 100) to (120, 90) is kept.
  Input::QueueTouch(3, TouchPhase::Ended, {120, 90});
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended) << "moved and lifted in one frame";
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(20, -10));
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  // Finger 7 has moved from index 1 to index 0, so an index does not identify a finger across
  // frames; fingerId does.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
}

// The first finger down while no other is down is the pointer: it presses, drags and releases
// the left button where it is; a second finger is not; a mouse click makes the mouse the pointer.
TEST_F(InputFixture, TheFirstFingerIsThePointer) {
  Input::QueueTouch(3, TouchPhase::Began, {100, 100});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::pointerFromTouch());
  EXPECT_EQ(Input::mousePosition(), glm::vec3(100, 100, 0));
  EXPECT_EQ(Input::mouseDelta(), glm::vec2(0, 0)) << "a finger's press is no mouse motion";
  Input::QueueTouch(7, TouchPhase::Began, {500, 100});
  Input::QueueTouch(3, TouchPhase::Moved, {150, 90});
  Frame();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), glm::vec3(150, 90, 0)) << "the first finger drags, the second is no pointer";
  Input::QueueTouch(3, TouchPhase::Ended, {150, 90});
  // The second finger moves in the very frame in which the first lifts, and must still not pull
  // the pointer away from (150, 90).
  Input::QueueTouch(7, TouchPhase::Moved, {600, 100});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), glm::vec3(150, 90, 0));
  Input::QueueTouch(7, TouchPhase::Ended, {600, 100});
  Frame();
  EXPECT_FALSE(Input::GetMouseButtonDown(0) || Input::GetMouseButtonUp(0)) << "the second finger never pressed";
  // A quick tap: press and release in frames of their own.
  Input::QueueTouch(4, TouchPhase::Began, {20, 30});
  Input::QueueTouch(4, TouchPhase::Ended, {20, 30});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  Input::QueueMouseButton(0, true);
  Frame();
  EXPECT_FALSE(Input::pointerFromTouch());
}

TEST_F(InputFixture, KeyboardAxesMoveTowardsTheKeysAndSnapOnReversal) {
  InputInject::KeyDown(KeyCode::D);
  Frame(0.1f);
  // The smoothed axis moves at 3 per second: 0.1 s gives 0.3. Another 0.5 s would bring it to 1.8,
  // which is clamped to 1. The raw axis is at 1 at once.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-5);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
  Frame(0.5f);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
  InputInject::KeyUp(KeyCode::D);
  InputInject::KeyDown(KeyCode::LeftArrow);
  Frame(0.1f);
  // The value drops from 1 to zero first and then moves 0.1 * 3 to the other side. Without the
  // snap it would be 1 - 0.3 = 0.7, still pointing right.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-5) << "reversing passes zero at once";
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
  Input::QueueScroll({0, 2});
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.2f);
  // An unknown axis name reads as zero.
  EXPECT_EQ(Input::GetAxis("Nope"), 0.0f);
}

TEST_F(InputFixture, TypedTextLastsOneFrame) {
  InputInject::Type("ab");
  // Takes two bytes in UTF-8 and has to follow the text queued before it in the same frame
  // unbroken.
  InputInject::Type("в");
  Frame();
  EXPECT_EQ(Input::inputString(), "abв");
  Frame();
  EXPECT_EQ(Input::inputString(), "");
}

}  // namespace
