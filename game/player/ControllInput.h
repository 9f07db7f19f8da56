// What the player asks of the soldier this frame, from every device alike: the move vector, the
// look turn and the actions. Touch and the game controller feed it (the keyboard and mouse keep
// their own keys in the weapon and movement code, which end in the same operations), so the
// rules of a match are written once. Refreshed first thing each frame.
#pragma once
#include <array>
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/scene/Component.h"

class ControllInput : public engine::Component {
 public:
  static inline ControllInput* cs = nullptr;

  /// The actions. The first eleven are the touch keys, in their numbers.
  enum class Action : int {
    SwapWeapon = 0, Skill, Special, Reload, ZoomOrFire, Menu, ChangeClass, Scoreboard, Jump, Knife, Chat,
    NextWeapon, PrevWeapon, Count
  };

  /// The move vector: x sideways (right +), y forward, length at most 1.
  static inline glm::vec2 move{0.0f};
  /// The look turn of this frame in the touch look area's units (x turn right, y look up); the
  /// input bridge scales it by the look sensitivity.
  static inline glm::vec2 look{0.0f};
  /// The scoreboard is held open (the controller's Back button).
  static inline bool scoreboardHeld = false;

  /// Runs action A once (what a touch key or a controller button does).
  static void Press(Action a);
  /// Whether A was pressed in this frame, by any device.
  static bool Pressed(Action a);
  /// A match is on (the HUD is shown).
  static bool InMatch();
  /// The pause menu or the settings are open over the match.
  static bool MenuOpen();

  void Awake() override { cs = this; }
  void OnDestroy() override;
  /// Touch controls, then the controller, then the sum of both.
  void EarlyUpdate() override;

  static void ResetStatics();

 private:
  /// Hands this frame's values to the input bridge.
  static void Feed();
  // The frame number + 1 of each action's last press (0: never).
  static inline std::array<int64_t, static_cast<size_t>(Action::Count)> pressedFrame_{};
};
