/*
 * Turns the polled state of the game controller into movement, look, held triggers and button
 * presses. Update() handles Start and Back first, then either releases everything because the
 * soldier takes no input, or reads the sticks, sends new button presses to ControllInput::Press()
 * and drives Shooter's fire and zoom flags. The firing and scoping fields remember the last
 * trigger state, so that only changes made here are undone.
 */
#include "game/player/ControllPad.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "game/player/Controll.h"
#include "game/player/ControllInput.h"
#include "game/player/GUIOptions.h"
#include "game/weapons/Shooter.h"

using engine::Input;
using engine::PadAxis;
using engine::PadButton;
using Action = ControllInput::Action;

// Travel beyond the dead zone is stretched to the full range: 0.6 to the right gives (0.6 - 0.2) /
// 0.8 = 0.5. An axis that is not finite counts as centred.
glm::vec2 ControllPad::Stick(float x, float y) {
  glm::vec2 v{std::isfinite(x) ? x : 0.0f, std::isfinite(y) ? -y : 0.0f};
  const float len = glm::length(v);
  if (len <= kDeadZone) return {0.0f, 0.0f};
  const float k = std::min((len - kDeadZone) / (1.0f - kDeadZone), 1.0f);
  return v / len * k;
}

glm::vec2 ControllPad::Look(float x, float y, float sens, float dt, bool invert) {
  glm::vec2 s = Stick(x, y);
  const float len = glm::length(s);
  if (len <= 0.0f || !(dt > 0.0f)) return {0.0f, 0.0f};
  s *= len;  // squared response
  glm::vec2 l{s.x * sens * kLookRate * dt, s.y * sens * kLookRate * 0.5f * dt};
  if (invert) l.y = -l.y;
  return l;
}

// Clears Shooter's flags only if a trigger set them, so fire or zoom from another device survives.
void ControllPad::Release() {
  if (firing) Shooter::forceattack = false;
  if (scoping) Shooter::HoldZoom = false;
  move = look = glm::vec2(0.0f);
  firing = scoping = false;
  ControllInput::scoreboardHeld = false;
}

void ControllPad::Update(float dt) {
  if (Input::GetPadButtonDown(PadButton::Start)) ControllInput::Press(Action::Menu);
  ControllInput::scoreboardHeld = Input::GetPadButton(PadButton::Back);
  // Read after the Start press, so a menu state changed by it counts in this same frame.
  const bool live = Controll::lockcursor && !ControllInput::MenuOpen();
  if (!live) {
    // Release() also clears the scoreboard flag, which must keep working while input is off.
    const bool held = ControllInput::scoreboardHeld;
    Release();
    ControllInput::scoreboardHeld = held;
    return;
  }
  move = Stick(Input::GetPadAxis(PadAxis::LeftX), Input::GetPadAxis(PadAxis::LeftY));
  look = Look(Input::GetPadAxis(PadAxis::RightX), Input::GetPadAxis(PadAxis::RightY), Controll::sens, dt,
              GUIOptions::invertmouse != 0);

  struct Bind {
    PadButton b;
    Action a;
  };
  static constexpr Bind kBinds[] = {{PadButton::A, Action::Jump},           {PadButton::B, Action::Reload},
                                    {PadButton::X, Action::Special},        {PadButton::Y, Action::Skill},
                                    {PadButton::RightShoulder, Action::NextWeapon},
                                    {PadButton::LeftShoulder, Action::PrevWeapon}};
  for (const Bind& k : kBinds)
    if (Input::GetPadButtonDown(k.b)) ControllInput::Press(k.a);

  // The triggers are held like the mouse buttons: fire while pressed, scoped while pressed.
  const bool fire = Input::GetPadAxis(PadAxis::TriggerRight) > 0.5f;
  // Set again in every frame the trigger is down, but cleared only in the frame it is let go, so
  // an idle trigger does not cancel another device's shot.
  if (fire) Shooter::forceattack = true;
  else if (firing) Shooter::forceattack = false;
  firing = fire;
  const bool scope = Input::GetPadAxis(PadAxis::TriggerLeft) > 0.5f;
  // Acts only when the trigger changes; writing it each frame would undo a zoom toggled by the
  // touch key.
  if (scope != scoping && Shooter::Scoped(Shooter::cw)) Shooter::HoldZoom = scope;
  scoping = scope;
}

void ControllPad::ResetStatics() {
  move = look = glm::vec2(0.0f);
  firing = scoping = false;
}
