// What the player asks of the soldier this frame, from every device alike: the move vector, the
// look turn and the actions. Touch, the game controller, the keyboard and the mouse feed it (the
// weapon keys of the keyboard end in the same operations), so the rules of a match are written
// once. Gathered in EarlyUpdate and handed to the input bridge there, before the fixed steps, so
// the motor moves the body by the input of the frame it arrived in.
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

  /// The move vector: x sideways (right +), y forward, length at most 1; the movement keys are a
  /// stick pushed all the way.
  static inline glm::vec2 move{0.0f};
  /// The look turn of this frame in the touch look area's units (x turn right, y look up), the
  /// locked mouse's axis values counted alike; the input bridge scales it by the look sensitivity.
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
  /// Touch controls, the controller, the keyboard and the mouse, summed, then handed to the
  /// input bridge.
  void EarlyUpdate() override;

  static void ResetStatics();

 private:
  // The frame number + 1 of each action's last press (0: never).
  static inline std::array<int64_t, static_cast<size_t>(Action::Count)> pressedFrame_{};
};
