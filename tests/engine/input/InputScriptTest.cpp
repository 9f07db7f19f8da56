/*
 * Checks that the text of an input script parses into timed steps, that malformed lines are
 * refused with a line number and a message, and that playing a script drives Input. In playback
 * each frame first advances the script, which queues the events due by then, and then begins an
 * input frame, which applies them. Times and frame numbers are passed in by hand, so the results
 * do not depend on a real clock. Input and Screen are global state, so the fixture sets the screen
 * height and resets Input after each test.
 */
#include "engine/input/InputScript.h"

#include <gtest/gtest.h>

#include "engine/core/Platform.h"
#include "engine/input/KeyNames.h"

using namespace engine;
using Kind = InputScript::Step::Kind;

namespace {

// A failed parse is reported with the parser's own line and message, and an empty script is
// returned so that the test goes on without dereferencing an empty result.
InputScript Parsed(std::string_view text) {
  InputScript::Error e;
  auto s = InputScript::Parse(text, &e);
  EXPECT_TRUE(s) << "line " << e.line << ": " << e.message;
  return s ? *s : InputScript{};
}

TEST(InputScriptParse, EveryKindOfLine) {
  InputScript s = Parsed(
      "# a comment line\n"
      "\n"
      "0 key down W\n"
      "0.5 key up left shift   # key names in any case, blanks inside\n"
      "0.5 mouse move 10 -5\n"
      "1 mouse at 100 20\n"
      "1 mouse down right\n"
      "1.25 wheel -2\n"
      "1.5 touch down 3 40 50\n"
      "1.5 touch move 3 45 55\n"
      "2 touch up 3\n"
      "2 text hello # not a comment\r\n"
      "2 pad a 1\n"
      "2 pad leftx -0.5\n"
      "2 wait log Server #1 ready\n"
      "0 wait frames 4\n");
  const auto& st = s.steps();
  // An ASSERT, because the indexed reads below would run past the end if steps were missing. The
  // script has 16 lines; the comment and the blank line give no step, which leaves 14.
  ASSERT_EQ(st.size(), 14u);
  EXPECT_EQ(st[0].kind, Kind::Key);
  EXPECT_EQ(st[0].key, KeyCode::W);
  EXPECT_TRUE(st[0].down);
  EXPECT_EQ(st[0].line, 3);
  EXPECT_EQ(st[1].key, KeyCode::LeftShift);
  EXPECT_FALSE(st[1].down);
  EXPECT_EQ(st[1].time, 0.5);
  EXPECT_EQ(st[2].kind, Kind::MouseMove);
  EXPECT_EQ(st[2].v, glm::vec2(10, -5));
  EXPECT_EQ(st[4].kind, Kind::MouseButton);
  EXPECT_EQ(st[4].index, 1);
  EXPECT_EQ(st[5].v.y, -2.0f);
  EXPECT_EQ(st[8].kind, Kind::TouchUp);
  // A touch up line names no position; (45, 55) comes from finger 3's touch move on the line
  // before, so the parser has to remember where a finger is.
  EXPECT_EQ(st[8].v, glm::vec2(45, 55)) << "a finger is lifted where it last was";
  EXPECT_EQ(st[9].text, "hello # not a comment") << "typed text runs to the end of the line";
  EXPECT_EQ(st[10].kind, Kind::PadButton);
  EXPECT_EQ(st[10].index, static_cast<int>(PadButton::A));
  EXPECT_EQ(st[11].kind, Kind::PadAxis);
  EXPECT_EQ(st[11].index, static_cast<int>(PadAxis::LeftX));
  EXPECT_EQ(st[11].value, -0.5f);
  EXPECT_EQ(st[12].text, "Server #1 ready");
  EXPECT_EQ(st[13].kind, Kind::WaitFrames);
  EXPECT_EQ(st[13].frames, 4);
  // A time of 0 after one of 2 is accepted here because a wait stands between them.
  EXPECT_EQ(st[13].time, 0.0) << "times after a wait count from its end";
}

TEST(InputScriptParse, MalformedLinesAreRefusedWithTheirNumber) {
  struct Case {
    const char* script;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"key down W\n", 1, "time"},
      {"-1 key down W\n", 1, "time"},
      {"nan key down W\n", 1, "time"},
      {"0 key down W\n1 jump\n", 2, "unknown event 'jump'"},
      {"0 key press W\n", 1, "key down or key up"},
      {"0 key down Wubble\n", 1, "unknown key 'Wubble'"},
      {"0 key down\n", 1, "missing the key name"},
      {"# c\n\n0 mouse at 10\n", 3, "missing y"},
      {"0 mouse at 10 x\n", 1, "must be a number"},
      {"0 mouse down thumb\n", 1, "unknown mouse button"},
      {"0 mouse at 1 2 3\n", 1, "unexpected '3'"},
      {"0 wheel\n", 1, "missing the wheel steps"},
      {"0 touch up 1\n", 1, "finger 1 is not down"},
      {"0 touch down 1 5 5\n0 touch down 1 6 6\n", 2, "already down"},
      {"0 touch down 1 5 5\n1 touch up 1\n2 touch move 1 3 3\n", 3, "not down"},
      {"0 touch down -1 5 5\n", 1, "whole number"},
      {"0 text\n", 1, "missing the text"},
      {"0 pad jump 1\n", 1, "unknown game-controller"},
      {"0 pad a 0.5\n", 1, "0 or 1"},
      {"0 pad lefty 2\n", 1, "-1..1"},
      {"0 wait log   \n", 1, "missing the log text"},
      {"0 wait frames -3\n", 1, "whole number"},
      {"0 wait seconds 3\n", 1, "wait log TEXT or wait frames N"},
      {"0 key down W\n0\n", 2, "missing the event"},
      {"0 keyboard show\n", 1, "expected keyboard hide"},
      {"0 keyboard hide now\n", 1, "unexpected 'now'"},
  };
  for (const Case& c : cases) {
    InputScript::Error e;
    EXPECT_FALSE(InputScript::Parse(c.script, &e)) << c.script;
    EXPECT_EQ(e.line, c.line) << c.script;
    EXPECT_NE(e.message.find(c.says), std::string::npos) << c.script << " said: " << e.message;
  }
}

TEST(KeyNames, SdlNamesRoundTripAndScancodesMap) {
  // Walks the numeric values from A up to Count, so a key code added in that range without a name
  // stops the test here.
  for (int k = static_cast<int>(KeyCode::A); k < static_cast<int>(KeyCode::Count); ++k) {
    auto key = static_cast<KeyCode>(k);
    std::string_view name = KeyName(key);
    ASSERT_FALSE(name.empty()) << "key code " << k << " has an SDL name";
    EXPECT_EQ(KeyFromName(name), key) << name;
  }
  EXPECT_EQ(KeyFromName("escape"), KeyCode::Escape);
  EXPECT_EQ(KeyFromName("1"), KeyCode::Alpha1);
  EXPECT_EQ(KeyFromName("F10"), KeyCode::F10);
  EXPECT_EQ(KeyFromName("Keypad 5"), std::nullopt) << "a key the engine does not read";
}

struct ScriptPlay : ::testing::Test {
  // Window y counts from the top and engine y from the bottom, so this height fixes the expected
  // positions: window y 20 becomes 720 - 20 = 700.
  void SetUp() override { Screen::height = 720; }
  void TearDown() override { Input::Reset(); }
  // Numbers the frames from 0, one for each call of Frame, and goes to Advance together with the
  // time.
  int64_t frame = 0;
  // One frame at real time NOW: the script queues what is due, then input applies it.
  bool Frame(InputScript& s, double now, const std::vector<InputScript::LogLine>& lines = {}) {
    // Has to come before BeginFrame, or a due event would show one frame late. The result is
    // handed back after BeginFrame, so when it is false the last events can already be checked.
    bool running = s.Advance(now, frame++, lines);
    Input::BeginFrame(0.016f);
    return running;
  }
};

TEST_F(ScriptPlay, EventsComeInTheFirstFrameAtOrAfterTheirTime) {
  InputScript s = Parsed("0 mouse at 100 20\n0.5 key down W\n0.5 mouse move 10 5\n1 key up W\n");
  // Script times count from this origin: 0.5 falls due at 10.5, so the frame at 10.49 does not see
  // it and the one at 10.6 does.
  s.Start(10.0, 0);
  EXPECT_TRUE(Frame(s, 10.0));
  EXPECT_EQ(Input::mousePosition(), glm::vec3(100, 700, 0)) << "top-left window pixels, bottom-left engine";
  EXPECT_TRUE(Frame(s, 10.49));
  EXPECT_FALSE(Input::GetKey(KeyCode::W));
  EXPECT_TRUE(Frame(s, 10.6));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
  EXPECT_EQ(Input::mouseDelta(), glm::vec2(10, -5)) << "down in the window is down on the screen";
  // The move adds to the position set by the first event: x is 100 + 10 = 110, and 5 pixels down
  // take y from 700 to 695.
  EXPECT_EQ(Input::mousePosition(), glm::vec3(110, 695, 0)) << "a relative move moves the pointer too";
  EXPECT_FALSE(Frame(s, 11.0)) << "the last event is out: the script has ended";
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
}

TEST_F(ScriptPlay, AScriptWithoutAnOriginStartsWithItsFirstFrame) {
  InputScript s = Parsed("1 key down A\n");
  // Start is not called, so this frame's time becomes the origin: the event at 1 is due at 51.0,
  // and 50.9 is still too early.
  EXPECT_TRUE(Frame(s, 50.0));
  EXPECT_TRUE(Frame(s, 50.9));
  EXPECT_FALSE(Input::GetKey(KeyCode::A));
  EXPECT_FALSE(Frame(s, 51.0));
  EXPECT_TRUE(Input::GetKey(KeyCode::A));
}

TEST_F(ScriptPlay, WaitsPauseUntilTheirLineOrFrameCountAndRestartTheClock) {
  InputScript s = Parsed(
      "0.5 wait log ready\n"
      "0.25 key down A\n"
      "0 wait frames 3\n"
      "0 key down B\n");
  s.Start(0.0, 5);
  // The wait begins at 0.5, and the three lines fail for different reasons: the first has number
  // 4, below the 5 given to Start; the second has time 0.4, before the wait; the third lacks the
  // text.
  EXPECT_TRUE(Frame(s, 0.6, {{4, 0.7, "ready (too old a line)"}, {6, 0.4, "ready before the wait"}, {7, 0.7, "not it"}}));
  // Part of a line is enough to match. The clock restarts at the time of this frame, 2.0, and not
  // at the line's own 1.9: A is due at 2.25, so the frame at 2.2 must not press it yet.
  EXPECT_TRUE(Frame(s, 2.0, {{8, 1.9, "we are ready"}})) << "the wait ends at 2.0";
  EXPECT_TRUE(Frame(s, 2.2));
  EXPECT_FALSE(Input::GetKey(KeyCode::A));
  // This is frame 3 in the fixture's count. The frames at 2.26 and 2.27 are 4 and 5, and the wait
  // for three frames ends in frame 6, at 2.28.
  EXPECT_TRUE(Frame(s, 2.25)) << "then A is pressed and the frame wait starts in this frame";
  EXPECT_TRUE(Input::GetKey(KeyCode::A));
  EXPECT_TRUE(Frame(s, 2.26));
  EXPECT_TRUE(Frame(s, 2.27));
  EXPECT_FALSE(Input::GetKey(KeyCode::B));
  EXPECT_FALSE(Frame(s, 2.28)) << "three frames later";
  EXPECT_TRUE(Input::GetKey(KeyCode::B));
}

TEST_F(ScriptPlay, FingersAndPadReachInput) {
  InputScript s = Parsed(
      "0 touch down 4 100 20\n"
      "0.1 touch move 4 120 40\n"
      "0.2 touch up 4\n"
      "0.2 pad start 1\n"
      "0.2 pad righttrigger 0.75\n"
      "0.2 wheel 3\n"
      "0.3 keyboard hide\n");
  s.Start(0.0, 0);
  Frame(s, 0.0);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 4);
  EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(100, 700));
  Frame(s, 0.1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // Window y goes from 20 to 40, engine y from 700 to 680, so the sign of the vertical delta turns
  // over.
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(20, -20));
  Frame(s, 0.2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(120, 680));
  EXPECT_TRUE(Input::GetPadButtonDown(PadButton::Start));
  EXPECT_EQ(Input::GetPadAxis(PadAxis::TriggerRight), 0.75f);
  EXPECT_EQ(Input::mouseScrollDelta(), glm::vec2(0, 3));
  EXPECT_FALSE(Input::screenKeyboardHidden());
  Frame(s, 0.3);
  EXPECT_TRUE(Input::screenKeyboardHidden()) << "the on-screen keyboard put away, for one frame";
  // The lifted finger was still listed in the frame at 0.2 with phase Ended, and is gone one frame
  // later.
  EXPECT_EQ(Input::touchCount(), 0);
  // The script never releases the button, so it stays held, while the down edge lasted for one
  // frame.
  EXPECT_TRUE(Input::GetPadButton(PadButton::Start));
  EXPECT_FALSE(Input::GetPadButtonDown(PadButton::Start));
  Frame(s, 0.4);
  EXPECT_FALSE(Input::screenKeyboardHidden());
}

}  // namespace
