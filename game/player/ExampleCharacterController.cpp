/*
 * Turns a wanted direction and facing into the body's rotation and velocity, then reports the
 * resulting pose through the client. SetInputs and Jump only store what is wanted, and the motor's
 * callbacks use it until it is replaced. Velocity is built in a fixed order: ground or air motion,
 * then the jump, then added impulses. AfterCharacterUpdate closes the step with the jump
 * bookkeeping and the report; it relies on the jump flags and timer that UpdateVelocity has just
 * set, so it has to run second.
 */
#include "game/player/ExampleCharacterController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/scene/Transform.h"
#include "game/net/Client.h"
#include "game/player/Controll.h"
#include "game/player/ExamplePlayer.h"
#include "game/player/OrbitCamera.h"
#include "game/world/PLC.h"
#include "game/world/Player.h"

using engine::MotorMath;

void ExampleCharacterController::SetInputs(const glm::vec3& moveInput, const glm::vec3& lookInput) {
  const glm::vec3 up = Motor ? Motor->characterUp() : glm::vec3(0, 1, 0);
  // Throttle is measured before the projection, so a tilted input loses no speed. A length that is
  // not finite counts as no throttle.
  const float throttle = std::isfinite(glm::length(moveInput)) ? glm::length(moveInput) : 0.0f;
  _moveInputVector = MotorMath::SafeNormalize(MotorMath::ProjectOnPlane(moveInput, up)) * throttle;
  _lookInputVector = MotorMath::SafeNormalize(MotorMath::ProjectOnPlane(lookInput, up));
}

void ExampleCharacterController::Jump() {
  _timeSinceJumpRequested = 0.0f;
  _jumpRequested = true;
}

glm::quat ExampleCharacterController::LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  glm::vec3 f = MotorMath::SafeNormalize(forward);
  if (f == glm::vec3(0.0f)) return glm::quat(1, 0, 0, 0);
  glm::vec3 r = MotorMath::SafeNormalize(glm::cross(up, f));
  // Looking straight along the up axis leaves no sideways direction, so world Z stands in for up.
  if (r == glm::vec3(0.0f)) r = MotorMath::SafeNormalize(glm::cross(glm::vec3(0, 0, 1), f));
  const glm::vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

void ExampleCharacterController::UpdateRotation(glm::quat& rotation, float dt) {
  if (_lookInputVector == glm::vec3(0.0f) || OrientationSharpness <= 0.0f || !Motor) return;
  // The share of the remaining angle covered in this step, independent of step length: sharpness
  // 10 and dt 0.02 give 1 - e^-0.2, about 0.18.
  const float t = 1.0f - std::exp(-OrientationSharpness * dt);
  // Spherical interpolation of the two directions (both horizontal, unit length).
  glm::vec3 from = MotorMath::SafeNormalize(_smoothedLookInputDirection);
  if (from == glm::vec3(0.0f)) from = _lookInputVector;
  const float cosA = std::clamp(glm::dot(from, _lookInputVector), -1.0f, 1.0f);
  const float a = std::acos(cosA);
  glm::vec3 d;
  // The general formula divides by sin(a), which vanishes at both 0 and pi, hence the two special
  // cases.
  if (a < 1e-4f) {
    d = _lookInputVector;
  } else if (std::abs(a - glm::pi<float>()) < 1e-4f) {
    // Opposite directions: turn about the up axis.
    d = glm::angleAxis(a * t, Motor->characterUp()) * from;
  } else {
    d = (std::sin((1.0f - t) * a) * from + std::sin(t * a) * _lookInputVector) / std::sin(a);
  }
  _smoothedLookInputDirection = MotorMath::SafeNormalize(d);
  rotation = LookRotation(_smoothedLookInputDirection, Motor->characterUp());
}

bool ExampleCharacterController::OnJumpableGround() const {
  const auto& g = Motor->grounding();
  return AllowJumpingWhenSliding ? g.foundAnyGround : g.isStableOnGround;
}

void ExampleCharacterController::UpdateVelocity(glm::vec3& v, float dt) {
  if (!Motor) return;
  const auto& g = Motor->grounding();
  const glm::vec3 up = Motor->characterUp();
  if (g.isStableOnGround) {
    // Speed is kept while the direction bends along the slope, so crossing a ramp's edge costs no
    // momentum.
    v = MotorMath::TangentToSurface(v, g.groundNormal, up) * glm::length(v);
    const glm::vec3 r = glm::cross(_moveInputVector, up);
    // The input is tilted onto the ground plane at its full length, so the target speed is the
    // same uphill as on the flat.
    const glm::vec3 q = MotorMath::SafeNormalize(glm::cross(g.groundNormal, r)) * glm::length(_moveInputVector);
    const glm::vec3 target = q * MaxStableMoveSpeed;
    v = glm::mix(v, target, 1.0f - std::exp(-StableMovementSharpness * dt));
  } else {
    if (glm::length(_moveInputVector) > 0.0f) {
      const glm::vec3 target = _moveInputVector * MaxAirMoveSpeed;
      // Only the part across gravity is steered, so air control cannot slow or hasten a fall.
      const glm::vec3 d = MotorMath::ProjectOnPlane(target - v, MotorMath::SafeNormalize(Gravity));
      v += d * AirAccelerationSpeed * dt;
    }
    v += Gravity * dt;
    v *= 1.0f / (1.0f + Drag * dt);
  }
  _jumpedThisFrame = false;
  _timeSinceJumpRequested += dt;
  if (_jumpRequested && !_jumpConsumed &&
      (OnJumpableGround() ||
       (JumpPostGroundingGraceTime > 0.0f && _timeSinceLastAbleToJump <= JumpPostGroundingGraceTime))) {
    glm::vec3 dir = up;
    if (g.foundAnyGround && !g.isStableOnGround) dir = g.groundNormal;
    Motor->ForceUnground();
    // Current vertical speed is cancelled first: falling at 3 with JumpSpeed 10 and dir up still
    // leaves at 10.
    v += dir * JumpSpeed - glm::dot(v, up) * up;
    _jumpRequested = false;
    _jumpConsumed = true;
    _jumpedThisFrame = true;
  }
  if (_internalVelocityAdd != glm::vec3(0.0f)) {
    // Added after the jump, whose cancelling would otherwise swallow an upward impulse.
    v += _internalVelocityAdd;
    _internalVelocityAdd = glm::vec3(0.0f);
  }
}

void ExampleCharacterController::AfterCharacterUpdate(float dt) {
  // With a grace time of 0 a request lasts one step, as UpdateVelocity has already added dt to its
  // age.
  if (_jumpRequested && _timeSinceJumpRequested > JumpPreGroundingGraceTime) _jumpRequested = false;
  if (Motor && OnJumpableGround()) {
    // Grounding may still read as ground in the step that jumped; clearing the flag then would
    // allow a second jump.
    if (!_jumpedThisFrame) _jumpConsumed = false;
    _timeSinceLastAbleToJump = 0.0f;
  } else {
    _timeSinceLastAbleToJump += dt;
  }
  UpdateSendPosition();
}

bool ExampleCharacterController::IsColliderValidForCollisions(const engine::Collider* c) {
  return std::find(IgnoredColliders.begin(), IgnoredColliders.end(), c) == IgnoredColliders.end();
}

// ---------------------------------------------------------------- position sender

float ExampleCharacterController::RoundCoord(float v) {
  // nearbyint rounds halves to even in the default rounding mode.
  const float scaled = v * 100.0f;
  return static_cast<float>(std::nearbyint(scaled)) / 100.0f;
}

bool ExampleCharacterController::NextReport(float now, const glm::vec3& pos, const glm::quat& rot, float pitch,
                                            const glm::vec3& move, PosReport* out, float* walked) {
  if (walked) *walked = 0.0f;
  if (now < lastsend) return false;
  // The slot is used up even when nothing changed, so a later change can wait up to 0.03 s.
  lastsend = now + 0.03f;
  const std::array<float, 3> p = {RoundCoord(pos.x), RoundCoord(pos.y), RoundCoord(pos.z)};
  const float yaw = engine::Transform::ToEuler(rot).y;
  // Both sides are rounded, so exact comparison works and drift below the rounding step sends
  // nothing.
  const bool changed = p != sendpos;
  // The move flags are not compared: a key change alone sends no report.
  if (!changed && yaw == sendrot[1] && pitch == sendrot[0]) return false;
  // Has to precede the update of sendpos, which still holds the previous report. Height is left
  // out.
  if (changed && walked) *walked = std::hypot(p[0] - sendpos[0], p[2] - sendpos[2]);
  sendpos = p;
  sendrot[0] = pitch;
  sendrot[1] = yaw;
  // One bit per direction, so positive x with positive z gives 1 + 4 = 5.
  int flags = 0;
  if (move.x > 0) flags |= 1;
  if (move.x < 0) flags |= 2;
  if (move.z > 0) flags |= 4;
  if (move.z < 0) flags |= 8;
  *out = {sendpos[0], sendpos[1], sendpos[2], sendrot[0], sendrot[1], flags};
  return true;
}

void ExampleCharacterController::UpdateSendPosition() {
  if (!Motor) return;
  const OrbitCamera* oc = Controll::oc();
  const float pitch = oc ? oc->ViewPitch() : 0.0f;
  PosReport r;
  float walked = 0.0f;
  if (!NextReport(engine::Time::realtimeSinceStartup, Motor->transientPosition(), Motor->transientRotation(), pitch,
                  ExamplePlayer::_moveInputVector, &r, &walked))
    return;
  // Distance is credited before the connection check, so it also counts while offline.
  if (walked > 0.0f)
    if (Player* local = PLC::GetLocalPlayer()) local->dist += walked;
  if (Client::cs && Client::isConnected()) Client::cs->send_pos(r.x, r.y, r.z, r.pitch, r.yaw, r.flags);
}
