// The game controller in a match: left stick moves, right stick looks, the right trigger fires
// and the left one scopes while held, the shoulder buttons step through the weapons, A jumps,
// B reloads, X takes the special weapon, Y uses the class skill, Start opens the pause menu and
// Back holds the scoreboard open. Menus are walked with the d-pad by the GUI itself.
#pragma once
#include <glm/glm.hpp>

struct ControllPad {
  /// Stick travel that counts as rest.
  static constexpr float kDeadZone = 0.2f;
  /// Look turn per second at full deflection, per unit of sensitivity (the touch look's units).
  static constexpr float kLookRate = 7.2f;

  /// This frame's move vector (x right, y forward) and look turn (x right, y up).
  static inline glm::vec2 move{0.0f};
  static inline glm::vec2 look{0.0f};
  /// The triggers as buttons (past half way).
  static inline bool firing = false, scoping = false;

  /// A stick at (X, Y) in SDL's axes (y down) as a vector with y up: no travel inside the dead
  /// zone, then rising from 0 to 1 at the rim, never longer than 1.
  static glm::vec2 Stick(float x, float y);
  /// The look turn of the right stick at (X, Y) over DT seconds at sensitivity SENS; the
  /// response is squared for fine aim near the centre, pitch runs at half the rate of turning.
  static glm::vec2 Look(float x, float y, float sens, float dt, bool invert);

  /// One frame: reads the controller, runs the actions of the buttons pressed (only while the
  /// soldier takes input, but Start and Back whenever a match is on).
  static void Update(float dt);
  /// Lets go of everything held (the match ended or is paused).
  static void Release();
  static void ResetStatics();
};
