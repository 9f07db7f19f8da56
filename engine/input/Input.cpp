/*
 * Turns queued device events into the input state of one frame. The Queue functions, and the
 * InputInject helpers on top of them, append to a single queue; BeginFrame clears what lasted one
 * frame, applies the queue in order and then moves the smoothed axes. ApplyEvent can refuse an
 * event, which stops the queue there until the next frame. The state is split between the file's
 * State object and the static members of Input, and the getters only read it, so their answers
 * stay the same until the next BeginFrame or Reset. Nothing here takes a lock.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <deque>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/input/KeyNames.h"

namespace engine {

// One struct serves every kind of event, and the kind decides which fields count: v is a position,
// a movement, wheel steps or, in v.x, an axis value, and pad is a button or an axis number. The
// kind must stay the first member, because the Queue functions build events as Event{Kind} and
// leave the rest at their defaults.
struct Input::Event {
  enum class Kind {
    Key, KeyRepeat, Text, MouseMove, MouseMotion, MouseMoveBy, MouseButton, Scroll, Touch, PadButton, PadAxis, KeyboardHidden
  };
  Kind kind;
  KeyCode key = KeyCode::None;
  bool down = false;
  int button = 0;
  glm::vec2 v{0.0f};
  std::string text;
  int finger = 0;
  TouchPhase phase = TouchPhase::Began;
  int pad = 0;
};

namespace {

constexpr int kButtons = 3;
constexpr size_t kPadButtons = static_cast<size_t>(PadButton::Count);
constexpr size_t kPadAxes = static_cast<size_t>(PadAxis::Count);
constexpr size_t kKeys = static_cast<size_t>(KeyCode::Count);

// The queue is built on first use. Events enter at the back and leave at the front, so their order
// of arrival is kept across frames.
std::deque<Input::Event>& Queue() {
  static std::deque<Input::Event> q;
  return q;
}

struct State {
  // held lasts until the opposite event, while the other four are cleared by every BeginFrame.
  // changed marks a key that has used up its one change of this frame.
  std::array<bool, kKeys> held{}, down{}, up{}, changed{}, repeat{};
  std::array<bool, kButtons> bHeld{}, bDown{}, bUp{}, bChanged{};
  // Ids of the fingers that went down or lifted in this frame, doing for fingers what changed does
  // for keys.
  std::vector<int> fingersChanged;
  std::array<bool, kPadButtons> pHeld{}, pDown{}, pUp{}, pChanged{};
  // An axis keeps its last value until another event for it arrives; BeginFrame does not clear it.
  std::array<float, kPadAxes> axes{};
  // The smoothed keyboard axes, which carry over from frame to frame because Smooth continues from
  // the previous value.
  float horizontal = 0.0f, vertical = 0.0f;
};
State& S() {
  static State s;
  return s;
}

size_t K(KeyCode k) { return static_cast<size_t>(k); }
// This must hold before K() is used as an index: None and Count are both refused.
bool ValidKey(KeyCode k) { return k > KeyCode::None && k < KeyCode::Count; }
bool ValidButton(int b) { return b >= 0 && b < kButtons; }

// Opposite directions cancel out: A and D held together give 1 - 1 = 0. Two keys of the same
// direction count once, so A with LeftArrow is still -1.
float KeyAxis(KeyCode negA, KeyCode negB, KeyCode posA, KeyCode posB) {
  const State& s = S();
  float v = 0.0f;
  if (s.held[K(posA)] || s.held[K(posB)]) v += 1.0f;
  if (s.held[K(negA)] || s.held[K(negB)]) v -= 1.0f;
  return v;
}
float RawHorizontal() { return KeyAxis(KeyCode::A, KeyCode::LeftArrow, KeyCode::D, KeyCode::RightArrow); }
float RawVertical() { return KeyAxis(KeyCode::S, KeyCode::DownArrow, KeyCode::W, KeyCode::UpArrow); }

// Moves an axis value towards its keys' target at 3 units per second, snapping through zero
// when the direction reverses (the usual feel of keyboard axes).
float Smooth(float value, float target, float dt) {
  constexpr float kRate = 3.0f;
  // With value 0.6, target -1 and dt 0.1 the value drops to 0 here and ends at -0.3, instead of
  // first sliding back from 0.6.
  if (target != 0.0f && value != 0.0f && (target > 0) != (value > 0)) value = 0.0f;
  float step = kRate * dt;
  // The min here and the max below stop at the target, so a long frame cannot overshoot it.
  if (value < target) return std::min(value + step, target);
  return std::max(value - step, target);
}


// Indexed by the numeric value of TouchPhase, so the order must match that enum.
constexpr std::string_view kPhaseNames[] = {"down", "move", "still", "up", "cancel"};

// One line of the input trace: the event as it took effect, in the engine's coordinates.
void TraceEvent(const Input::Event& e) {
  using K = Input::Event::Kind;
  auto frame = Time::frameCount + 1;
  switch (e.kind) {
    case K::Key: Log("Input - frame {} key {} {}", frame, e.down ? "down" : "up", KeyName(e.key)); break;
    case K::KeyRepeat: break;
    case K::Text: Log("Input - frame {} text {}", frame, e.text); break;
    case K::MouseMove:
    case K::MouseMoveBy:
    case K::MouseMotion: {
      // Position and movement are read back after the event was applied, so the line shows the
      // frame's total movement so far and not just this event's share.
      glm::vec3 m = Input::mousePosition();
      Log("Input - frame {} mouse at {} {} moved by {} {}", frame, m.x, m.y, Input::mouseDelta().x, Input::mouseDelta().y);
      break;
    }
    case K::MouseButton: Log("Input - frame {} mouse {} {}", frame, e.button, e.down ? "down" : "up"); break;
    case K::Scroll: Log("Input - frame {} wheel {}", frame, e.v.y); break;
    case K::Touch:
      Log("Input - frame {} touch {} {} at {} {}", frame, e.finger, kPhaseNames[static_cast<size_t>(e.phase)], e.v.x, e.v.y);
      break;
    case K::PadButton:
      Log("Input - frame {} pad {} {}", frame, PadButtonName(static_cast<PadButton>(e.pad)), e.down ? 1 : 0);
      break;
    case K::PadAxis: Log("Input - frame {} pad {} {}", frame, PadAxisName(static_cast<PadAxis>(e.pad)), e.v.x); break;
    case K::KeyboardHidden: Log("Input - frame {} keyboard hidden", frame); break;
  }
}

}  // namespace

// A refused event is not traced, so one that waits for a later frame is logged once, when it gets
// through. True also covers events that changed nothing.
bool Input::Apply(const Event& e) {
  bool applied = ApplyEvent(e);
  if (applied && trace) TraceEvent(e);
  return applied;
}

// Applies one event; false when it would be the second change of the same key, button or
// finger in this frame (it then waits for the next frame, with everything queued after it).
bool Input::ApplyEvent(const Event& e) {
  State& s = S();
  switch (e.kind) {
    case Event::Kind::Key: {
      // An unknown key counts as handled. Returning false would leave it at the front of the queue
      // and block everything behind it.
      if (!ValidKey(e.key)) return true;
      size_t k = K(e.key);
      // This test comes before the one for a second change, so a repeated press of a held key is
      // dropped without holding up the queue.
      if (s.held[k] == e.down) return true;
      // With down, up, down queued at once, the first press lands in this frame, the release in
      // the next and the second press in the one after.
      if (s.changed[k]) return false;
      s.changed[k] = true;
      s.held[k] = e.down;
      (e.down ? s.down : s.up)[k] = true;
      return true;
    }
    case Event::Kind::KeyRepeat:
      // A repeat that arrives when the key is no longer held is dropped.
      if (ValidKey(e.key) && s.held[K(e.key)]) s.repeat[K(e.key)] = true;
      return true;
    case Event::Kind::Text:
      text_ += e.text;
      return true;
    case Event::Kind::MouseMove:
      // A move after a button change waits a frame, so a press is seen where it happened.
      if (std::any_of(s.bChanged.begin(), s.bChanged.end(), [](bool b) { return b; })) return false;
      // Must run before mouse_ is overwritten. Moves add up: from x 10 to 14 and then to 20 gives
      // 4 + 6 = 10.
      mouseDelta_ += e.v - mouse_;
      mouse_ = e.v;
      return true;
    case Event::Kind::MouseMotion:
      // Leaves the position alone, so it need not wait for a button change as the other two kinds
      // of move do.
      mouseDelta_ += e.v;
      return true;
    case Event::Kind::MouseMoveBy:
      if (std::any_of(s.bChanged.begin(), s.bChanged.end(), [](bool b) { return b; })) return false;
      mouseDelta_ += e.v;
      mouse_ += e.v;
      return true;
    case Event::Kind::MouseButton: {
      if (!ValidButton(e.button)) return true;
      // Set ahead of the checks below, so a mouse button event hands the pointer back to the mouse
      // even when the button's state stays the same.
      pointerFromTouch_ = false;
      size_t b = static_cast<size_t>(e.button);
      if (s.bHeld[b] == e.down) return true;
      if (s.bChanged[b]) return false;
      s.bChanged[b] = true;
      s.bHeld[b] = e.down;
      (e.down ? s.bDown : s.bUp)[b] = true;
      return true;
    }
    case Event::Kind::Scroll:
      scroll_ += e.v;
      return true;
    case Event::Kind::Touch: {
      auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == e.finger; });
      bool lifting = e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled;
      bool changedNow = std::count(s.fingersChanged.begin(), s.fingersChanged.end(), e.finger) > 0;
      // The first finger down while no other is down is also the pointer: its position and the
      // left button, as a mouse would give them (the GUI follows one pointer everywhere).
      const bool primary = e.finger == primaryFinger_;
      // Any phase other than a lift adds an unknown finger, so even a Moved event starts a touch
      // with phase Began. A lift of an unknown finger is ignored.
      if (it == touches_.end()) {
        if (lifting) return true;
        if (changedNow) return false;
        const bool takes = primaryFinger_ < 0;
        // Taking the pointer also presses the left button. If that button has already changed in
        // this frame, say because the previous pointer finger just lifted, the new finger waits.
        if (takes && s.bChanged[0]) return false;
        touches_.push_back({e.finger, e.v, {0.0f, 0.0f}, TouchPhase::Began});
        touchSeen_ = true;
        s.fingersChanged.push_back(e.finger);
        if (takes) {
          primaryFinger_ = e.finger;
          pointerFromTouch_ = true;
          // The pointer jumps to the finger without adding to mouseDelta_; no touch event counts
          // as mouse movement.
          mouse_ = e.v;
          s.bChanged[0] = s.bHeld[0] = s.bDown[0] = true;
        }
        return true;
      }
      // A lifted finger stays listed until the next BeginFrame. Further events with its id wait
      // for that, so putting it down again makes a new touch.
      if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) return false;
      if (lifting) {
        // The pointer finger's lift is a change of the finger and of the left button, so both must
        // still be free in this frame.
        if (changedNow || (primary && s.bChanged[0])) return false;
        it->deltaPosition += e.v - it->position;
        it->position = e.v;
        it->phase = e.phase;
        s.fingersChanged.push_back(e.finger);
        if (primary) {
          // The next finger to go down becomes the pointer; fingers already down do not take over.
          primaryFinger_ = -1;
          mouse_ = e.v;
          s.bHeld[0] = false;
          s.bChanged[0] = s.bUp[0] = true;
        }
        return true;
      }
      // An event at the same position changes nothing, so the phase stays Stationary.
      if (it->position != e.v) {
        if (changedNow) return false;  // a finger is seen where it went down first
        it->deltaPosition += e.v - it->position;
        it->position = e.v;
        if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
        if (primary) mouse_ = e.v;
      }
      return true;
    }
    case Event::Kind::PadButton: {
      if (e.pad < 0 || e.pad >= static_cast<int>(kPadButtons)) return true;
      size_t b = static_cast<size_t>(e.pad);
      // Controller buttons follow the same rules as keys: no change is dropped, a second change
      // waits.
      if (s.pHeld[b] == e.down) return true;
      if (s.pChanged[b]) return false;
      s.pChanged[b] = true;
      s.pHeld[b] = e.down;
      (e.down ? s.pDown : s.pUp)[b] = true;
      return true;
    }
    case Event::Kind::PadAxis:
      // Axes have no limit per frame; the last value queued wins.
      if (e.pad >= 0 && e.pad < static_cast<int>(kPadAxes)) s.axes[static_cast<size_t>(e.pad)] = e.v.x;
      return true;
    case Event::Kind::KeyboardHidden:
      keyboardHidden_ = true;
      return true;
  }
  return true;
}

// The order matters: clear the last frame's changes, apply the queue, then smooth the axes with
// the keys as they now stand. Held keys and buttons are left alone.
void Input::BeginFrame(float dt) {
  State& s = S();
  s.down.fill(false);
  s.up.fill(false);
  s.changed.fill(false);
  s.repeat.fill(false);
  s.bDown.fill(false);
  s.bUp.fill(false);
  s.bChanged.fill(false);
  s.fingersChanged.clear();
  s.pDown.fill(false);
  s.pUp.fill(false);
  s.pChanged.fill(false);
  mouseDelta_ = {0.0f, 0.0f};
  scroll_ = {0.0f, 0.0f};
  text_.clear();
  keyboardHidden_ = false;
  // Lifted fingers have been visible for one whole frame by now. Removing them before the queue
  // runs lets their ids be used again at once.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (Touch& t : touches_) {
    // Fingers without an event in this frame keep this phase and a zero movement.
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {0.0f, 0.0f};
  }
  auto& q = Queue();
  while (!q.empty()) {
    // The refused event stays at the front and everything behind it waits too, which keeps the
    // order. Since the change marks were just cleared, the first event always gets through and the
    // queue cannot get stuck.
    if (!Apply(q.front())) break;
    q.pop_front();
  }
  s.horizontal = Smooth(s.horizontal, RawHorizontal(), dt);
  s.vertical = Smooth(s.vertical, RawVertical(), dt);
}

// Also releases the cursor lock and the wish for an on-screen keyboard, but leaves trace and
// touchDevice as they are.
void Input::Reset() {
  Queue().clear();
  S() = State{};
  touches_.clear();
  touchSeen_ = false;
  primaryFinger_ = -1;
  pointerFromTouch_ = false;
  mouse_ = mouseDelta_ = scroll_ = {0.0f, 0.0f};
  text_.clear();
  keyboardHidden_ = false;
  Cursor::locked = false;
  TouchScreenKeyboard::wanted = false;
}

// The range check comes first in these getters because the number is used as an array index;
// anything outside the range reads as not pressed.
bool Input::GetMouseButton(int b) { return ValidButton(b) && S().bHeld[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && S().bDown[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && S().bUp[static_cast<size_t>(b)]; }
bool Input::GetPadButton(PadButton b) { return b >= PadButton::A && b < PadButton::Count && S().pHeld[static_cast<size_t>(b)]; }
bool Input::GetPadButtonDown(PadButton b) { return b >= PadButton::A && b < PadButton::Count && S().pDown[static_cast<size_t>(b)]; }
bool Input::GetPadButtonUp(PadButton b) { return b >= PadButton::A && b < PadButton::Count && S().pUp[static_cast<size_t>(b)]; }
float Input::GetPadAxis(PadAxis a) { return a >= PadAxis::LeftX && a < PadAxis::Count ? S().axes[static_cast<size_t>(a)] : 0.0f; }
bool Input::GetKey(KeyCode k) { return ValidKey(k) && S().held[K(k)]; }
bool Input::GetKeyDown(KeyCode k) { return ValidKey(k) && S().down[K(k)]; }
bool Input::GetKeyUp(KeyCode k) { return ValidKey(k) && S().up[K(k)]; }
bool Input::GetKeyRepeat(KeyCode k) { return ValidKey(k) && S().repeat[K(k)]; }
// Mouse buttons count, and with them the pointer finger, but controller buttons do not.
bool Input::anyKeyDown() {
  const State& s = S();
  return std::any_of(s.down.begin(), s.down.end(), [](bool b) { return b; }) ||
         std::any_of(s.bDown.begin(), s.bDown.end(), [](bool b) { return b; });
}

float Input::GetAxis(std::string_view name) {
  if (name == "Horizontal") return S().horizontal;
  if (name == "Vertical") return S().vertical;
  // Only the two keyboard axes are smoothed; every other name gives its raw value.
  return GetAxisRaw(name);
}

float Input::GetAxisRaw(std::string_view name) {
  if (name == "Horizontal") return RawHorizontal();
  if (name == "Vertical") return RawVertical();
  // A movement of 25 pixels reads as 2.5, so mouse axes are not limited to -1..1.
  if (name == "Mouse X") return mouseDelta_.x * 0.1f;
  if (name == "Mouse Y") return mouseDelta_.y * 0.1f;
  if (name == "Mouse ScrollWheel") return scroll_.y * 0.1f;
  return 0.0f;
}

void Input::QueueKey(KeyCode k, bool down) {
  Event e{Event::Kind::Key};
  e.key = k;
  e.down = down;
  Queue().push_back(std::move(e));
}
void Input::QueueKeyRepeat(KeyCode k) {
  Event e{Event::Kind::KeyRepeat};
  e.key = k;
  Queue().push_back(std::move(e));
}
void Input::QueueText(std::string_view utf8) {
  Event e{Event::Kind::Text};
  e.text = std::string(utf8);
  Queue().push_back(std::move(e));
}
void Input::QueueMouseMove(glm::vec2 pos) {
  Event e{Event::Kind::MouseMove};
  e.v = pos;
  Queue().push_back(std::move(e));
}
void Input::QueueMouseMotion(glm::vec2 delta) {
  Event e{Event::Kind::MouseMotion};
  e.v = delta;
  Queue().push_back(std::move(e));
}
void Input::QueueMouseMoveBy(glm::vec2 delta) {
  Event e{Event::Kind::MouseMoveBy};
  e.v = delta;
  Queue().push_back(std::move(e));
}
void Input::QueuePadButton(PadButton b, bool down) {
  Event e{Event::Kind::PadButton};
  e.pad = static_cast<int>(b);
  e.down = down;
  Queue().push_back(std::move(e));
}
void Input::QueuePadAxis(PadAxis a, float value) {
  Event e{Event::Kind::PadAxis};
  e.pad = static_cast<int>(a);
  // Clamped on entry, so GetPadAxis needs no check of its own.
  e.v.x = std::clamp(value, -1.0f, 1.0f);
  Queue().push_back(std::move(e));
}
void Input::QueueScreenKeyboardHidden() { Queue().push_back(Event{Event::Kind::KeyboardHidden}); }
void Input::QueueMouseButton(int button, bool down) {
  Event e{Event::Kind::MouseButton};
  e.button = button;
  e.down = down;
  Queue().push_back(std::move(e));
}
void Input::QueueScroll(glm::vec2 delta) {
  Event e{Event::Kind::Scroll};
  e.v = delta;
  Queue().push_back(std::move(e));
}
void Input::QueueTouch(int fingerId, TouchPhase phase, glm::vec2 pos) {
  Event e{Event::Kind::Touch};
  e.finger = fingerId;
  e.phase = phase;
  e.v = pos;
  Queue().push_back(std::move(e));
}

namespace {
// Flips y between the two origins: on a screen 720 high, GUI y 100 becomes 620. The height is the
// one at the time of queueing.
glm::vec2 FromGui(float x, float y) { return {x, static_cast<float>(Screen::height) - y}; }
}  // namespace

void InputInject::PointerMove(float x, float y) { Input::QueueMouseMove(FromGui(x, y)); }
void InputInject::PointerDown(float x, float y) {
  // The move is queued first, so the press happens at the new place. Queued after the press, it
  // would wait a frame.
  PointerMove(x, y);
  Input::QueueMouseButton(0, true);
}
void InputInject::PointerUp(float x, float y) {
  PointerMove(x, y);
  Input::QueueMouseButton(0, false);
}
// The move to B is refused in the frame of the press, so it and the release behind it land
// together in the next frame.
void InputInject::Drag(glm::vec2 a, glm::vec2 b) {
  PointerDown(a.x, a.y);
  PointerMove(b.x, b.y);
  Input::QueueMouseButton(0, false);
}
void InputInject::Finger(int fingerId, TouchPhase phase, float x, float y) {
  Input::QueueTouch(fingerId, phase, FromGui(x, y));
}

}  // namespace engine
