// The sway of the first-person weapon: a small bob while moving, a roll with the forward stick
// and a yaw with the look, each easing back when the input stops.
#pragma once
#include <glm/vec3.hpp>

struct WeaponBob {
  static inline float timer = 0.0f;  // phase of the bob, 0..2 pi
  static constexpr float bobbingSpeed = 0.045f;
  static constexpr float bobbingAmount = 0.0025f;
  static constexpr float maxanglez = 3.0f;
  static constexpr float maxangley = 3.0f;
  static inline glm::vec3 vBobPos{0.0f};
  static inline glm::vec3 vBobRot{0.0f};  // Euler degrees

  /// One frame of DT seconds with the movement stick (MOVEX, MOVEZ) and look delta TX; SCOPED
  /// cuts every input to a tenth; SPEED scales the bob's pace.
  static void Advance(float dt, float movex, float movez, float tx, bool scoped, float speed);
  /// The frame's step on the weapon in hand (none without one), with the rig's or the
  /// keyboard's and mouse's input.
  static void Step();
  static void Reset();
};
