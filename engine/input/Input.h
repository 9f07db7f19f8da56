// Input of one frame: touches, mouse, keys, axes and typed text, fed by the platform's events or
// by tests through InputInject.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Keys the game and the GUI read. The platform maps its own key codes onto these.
enum class KeyCode : int {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, KeypadEnter, Escape, Backspace, Tab, Delete, Insert,
  UpArrow, DownArrow, LeftArrow, RightArrow, Home, End, PageUp, PageDown,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  LeftCommand, RightCommand,  // the Command (macOS) or Windows key
  Minus, Equals, BackQuote, Comma, Period, Slash, Semicolon, Quote, LeftBracket, RightBracket, Backslash,
  KeypadMinus, KeypadPlus,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// Game-controller buttons and axes, in SDL's order (so SDL's names and numbers apply).
enum class PadButton : int {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DPadUp, DPadDown, DPadLeft, DPadRight,
  Count
};
enum class PadAxis : int { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };

/// One finger on the screen. Positions are screen pixels with the origin at the BOTTOM LEFT.
struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};
  glm::vec2 deltaPosition{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

/// The input state of the current frame. Events arrive in a queue (from the platform or from
/// InputInject) and BeginFrame applies them; one frame sees at most one change of each key,
/// button and finger, so a press and its release always fall into different frames and a press
/// is never lost, however quickly it was released.
class Input {
 public:
  // Touches of this frame, in the order the fingers went down.
  static int touchCount() { return static_cast<int>(touches_.size()); }
  static const Touch& GetTouch(int i) { return touches_.at(static_cast<size_t>(i)); }
  static const std::vector<Touch>& touches() { return touches_; }
  /// A finger has touched the screen since the start (or the last Reset).
  static bool touchSeen() { return touchSeen_; }
  /// The platform has a touch screen (set by the platform layer).
  static inline bool touchDevice = false;

  /// Mouse position in screen pixels, origin at the bottom left (z is 0). On touch screens the
  /// first finger (down while no other was) moves it and holds the left button, so the mouse is
  /// the primary pointer everywhere.
  static glm::vec3 mousePosition() { return {mouse_, 0.0f}; }
  /// Scroll wheel movement of this frame (y > 0: away from the user).
  static glm::vec2 mouseScrollDelta() { return scroll_; }
  /// Mouse movement of this frame in pixels (x right, y up), also in relative (locked) mode.
  static glm::vec2 mouseDelta() { return mouseDelta_; }
  /// The pointer is a finger's (the last press came from a touch, not from a mouse).
  static bool pointerFromTouch() { return pointerFromTouch_; }
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);

  static bool GetKey(KeyCode k);
  static bool GetKeyDown(KeyCode k);
  static bool GetKeyUp(KeyCode k);
  /// True when a held key auto-repeats in this frame (text editing repeats Backspace and arrows).
  static bool GetKeyRepeat(KeyCode k);
  static bool anyKeyDown();

  /// "Horizontal" (A/D, arrows), "Vertical" (W/S, arrows): -1..1, moving towards the keys' value
  /// at 3 units per second and snapping to 0 on a reversal; "Mouse X", "Mouse Y": mouse movement
  /// of this frame x 0.1; "Mouse ScrollWheel": wheel steps x 0.1. Unknown names give 0.
  static float GetAxis(std::string_view name);
  /// The same without smoothing (keys give -1, 0 or 1).
  static float GetAxisRaw(std::string_view name);

  /// Game controller: a button held, pressed or released in this frame; an axis -1..1 (the
  /// triggers 0..1). Fed by the platform's controller events and by input scripts.
  static bool GetPadButton(PadButton b);
  static bool GetPadButtonDown(PadButton b);
  static bool GetPadButtonUp(PadButton b);
  static float GetPadAxis(PadAxis a);

  /// UTF-8 text typed in this frame.
  static const std::string& inputString() { return text_; }
  /// The player put the on-screen keyboard away in this frame (its hide or back key), while a
  /// text field still wanted it.
  static bool screenKeyboardHidden() { return keyboardHidden_; }

  /// Applies the queued events of this frame; DT (seconds) drives the axis smoothing.
  static void BeginFrame(float dt);
  /// Clears every state and the queue (tests).
  static void Reset();

  // The event queue (platform layer and InputInject).
  static void QueueKey(KeyCode k, bool down);
  static void QueueKeyRepeat(KeyCode k);
  static void QueueText(std::string_view utf8);
  /// Absolute mouse position, origin bottom left.
  static void QueueMouseMove(glm::vec2 pos);
  /// Relative mouse movement (x right, y up) without a position change (locked cursor).
  static void QueueMouseMotion(glm::vec2 delta);
  /// Relative mouse movement that also moves the pointer by DELTA (x right, y up).
  static void QueueMouseMoveBy(glm::vec2 delta);
  static void QueueMouseButton(int button, bool down);
  static void QueueScroll(glm::vec2 delta);
  /// A finger event; Began adds the finger, Moved moves it, Ended/Canceled lift it.
  static void QueueTouch(int fingerId, TouchPhase phase, glm::vec2 pos);
  static void QueuePadButton(PadButton b, bool down);
  static void QueuePadAxis(PadAxis a, float value);
  static void QueueScreenKeyboardHidden();

  /// Log every event as it is applied, with the frame it falls into (the setting input.trace).
  static inline bool trace = false;

  struct Event;

 private:
  static bool Apply(const Event& e);
  static bool ApplyEvent(const Event& e);

  static inline std::vector<Touch> touches_;
  static inline bool touchSeen_ = false;
  static inline glm::vec2 mouse_{0.0f};
  static inline glm::vec2 mouseDelta_{0.0f};
  static inline glm::vec2 scroll_{0.0f};
  static inline std::string text_;
  static inline bool keyboardHidden_ = false;
  static inline int primaryFinger_ = -1;
  static inline bool pointerFromTouch_ = false;
};

/// The platform's on-screen keyboard (phones); a no-op where there is none.
struct TouchScreenKeyboard {
  /// Set by the platform when it has an on-screen keyboard.
  static inline bool isSupported = false;
  /// True while a text field wants text input; the platform shows or hides its keyboard by it.
  static inline bool wanted = false;
};

/// Whether the pointer is locked to the window (relative mouse movement, hidden cursor).
struct Cursor {
  static inline bool locked = false;
};

/// Feeds input to the next frame as if it came from the devices (tests and tools). Pointer
/// helpers take GUI coordinates (origin TOP left, y down), the coordinates draw commands use.
struct InputInject {
  static void KeyDown(KeyCode k) { Input::QueueKey(k, true); }
  static void KeyUp(KeyCode k) { Input::QueueKey(k, false); }
  /// A key pressed and released (the release lands in the following frame).
  static void KeyPress(KeyCode k) {
    KeyDown(k);
    KeyUp(k);
  }
  static void Type(std::string_view utf8) { Input::QueueText(utf8); }
  static void PointerMove(float guiX, float guiY);
  static void PointerDown(float guiX, float guiY);
  static void PointerUp(float guiX, float guiY);
  /// Press at A (seen in one frame), then move to B and release there (the next frame).
  static void Drag(glm::vec2 guiA, glm::vec2 guiB);
  static void Scroll(float steps) { Input::QueueScroll({0.0f, steps}); }
  /// A finger at a GUI position (converted to the bottom-left origin of touches).
  static void Finger(int fingerId, TouchPhase phase, float guiX, float guiY);
};

}  // namespace engine
