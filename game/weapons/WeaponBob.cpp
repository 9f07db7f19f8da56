/*
 * Turns movement and look input into a small offset and rotation of the held weapon's model. Step
 * gathers the input and passes it to Advance, which updates the static phase, position and
 * rotation, and then writes both vectors to the model. That state carries over between frames, so
 * a change of weapon keeps the current sway until Reset clears it.
 */
#include "game/weapons/WeaponBob.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/player/Controll.h"
#include "game/weapons/Shooter.h"

namespace {

// V moved toward 0 by STEP, and exactly 0 once it would cross it.
float Ease(float v, float step) {
  if (v > 0.0f) return std::max(0.0f, v - step);
  if (v < 0.0f) return std::min(0.0f, v + step);
  return 0.0f;
}

// The desktop's stand-ins for the stick and the look: the move keys and the mouse's motion.
glm::vec3 KeyboardInput() {
  using engine::Input;
  using engine::KeyCode;
  auto key = [](KeyCode a, KeyCode b) { return Input::GetKey(a) || Input::GetKey(b) ? 1.0f : 0.0f; };
  float x = key(KeyCode::D, KeyCode::RightArrow) - key(KeyCode::A, KeyCode::LeftArrow);
  float z = key(KeyCode::W, KeyCode::UpArrow) - key(KeyCode::S, KeyCode::DownArrow);
  return {x, z, Input::mouseDelta().x};
}

}  // namespace

void WeaponBob::Advance(float dt, float movex, float movez, float tx, bool scoped, float speed) {
  const float cut = scoped ? 0.1f : 1.0f;
  float h = movex * cut, v = movez * cut;
  float waveslice = 0.0f;
  if (h != 0.0f || v != 0.0f) {
    // The sine is taken before the phase moves on, so the first moving frame starts at 0 without a
    // jump.
    waveslice = std::sin(timer);
    // At SPEED 1 this is 0.045 * 200 = 9 radians a second, one full cycle in about 0.7 s.
    timer += bobbingSpeed * dt * 200.0f * speed;
    if (timer > 2.0f * std::numbers::pi_v<float>) timer -= 2.0f * std::numbers::pi_v<float>;
  } else {
    timer = 0.0f;
  }
  // The cap at 1 keeps a diagonal, |1| + |1|, from doubling the bob.
  float c = waveslice * bobbingAmount * std::min(std::abs(h) + std::abs(v), 1.0f);
  vBobPos = glm::vec3(c, std::abs(c), vBobPos.z);
  float m = movez * cut;
  if (m != 0.0f)
    vBobRot.z = std::clamp(vBobRot.z + m * dt * -15.0f, -maxanglez, maxanglez);
  else
    vBobRot.z = Ease(vBobRot.z, 15.0f * dt);
  float a = tx * 0.1f * cut;
  if (a != 0.0f)
    vBobRot.y = std::clamp(vBobRot.y + a * dt * 15.0f, -maxangley, maxangley);
  else
    vBobRot.y = Ease(vBobRot.y, 5.0f * dt);
}

void WeaponBob::Step() {
  Weapon* w = Shooter::Current();
  engine::GameObject* go = w ? w->model() : nullptr;
  if (!go) return;
  glm::vec3 in = Shooter::rig.moveInput ? Shooter::rig.moveInput() : KeyboardInput();
  Advance(engine::Time::deltaTime, in.x, in.y, in.z, Shooter::inZoom, Controll::speed_factor);
  go->transform.localPosition = vBobPos;
  go->transform.SetLocalEulerAngles(vBobRot);
}

void WeaponBob::Reset() {
  timer = 0.0f;
  vBobPos = glm::vec3(0.0f);
  vBobRot = glm::vec3(0.0f);
}
