/*
 * Turns look and zoom input into a heading, a pitch and a distance, then eases a camera around a
 * followed object towards them. SetInputs turns the heading and pitch, and Step, run after it in a
 * frame, builds rotation and position from them. Whether the view was blocked carries over to the
 * next Step, where it affects zooming. Without a follow target the camera stays where it is.
 */
#include "game/player/OrbitCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/motor/KinematicMotor.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Transform.h"
#include "game/player/Controll.h"
#include "game/player/ExampleCharacterController.h"

using engine::MotorMath;

void OrbitCamera::SetFirstperson(bool v) {
  // Only the target changes; currentDistance slides there in Step. At sharpness 10, going from 6
  // to 0 leaves about 2.2 after 0.1 s.
  targetDistance = v ? 0.0f : DefaultDistance;
  firstperson = v;
  RotationSharpness = 30.0f;
}

void OrbitCamera::SetFollowTransform(engine::Transform* t) {
  follow_ = t ? t->gameObject->handle() : engine::ObjectHandle();
  if (!t) return;
  planarDirection = MotorMath::SafeNormalize(MotorMath::ProjectOnPlane(t->forward(), t->up()));
  if (planarDirection == glm::vec3(0.0f)) planarDirection = {0, 0, 1};
  followPosition = t->position();
}

void OrbitCamera::SetInputs(float zoom, const glm::vec3& rotation) {
  // A NaN must not get in: targetPitch carries over from frame to frame, and clamp would pass it
  // on.
  zoomInput = std::isfinite(zoom) ? zoom : 0.0f;
  rotationInput = MotorMath::Finite(rotation) ? rotation : glm::vec3(0.0f);
  if (InvertX) rotationInput.x = -rotationInput.x;
  if (InvertY) rotationInput.y = -rotationInput.y;
  engine::GameObject* target = follow_.get();
  if (!target) return;
  // 1-2: heading and pitch from the look input.
  const glm::vec3 up = target->transform.up();
  planarDirection = glm::angleAxis(glm::radians(rotationInput.x * RotationSpeed), up) * planarDirection;
  planarDirection = MotorMath::SafeNormalize(MotorMath::ProjectOnPlane(planarDirection, up));
  if (planarDirection == glm::vec3(0.0f)) planarDirection = {0, 0, 1};
  // Positive y lowers the pitch, which looks up. At speed 10, a pitch of 78 and y = -0.5 give 83,
  // held at 80.
  targetPitch = std::clamp(targetPitch - rotationInput.y * RotationSpeed, MinVerticalAngle, MaxVerticalAngle);
}

void OrbitCamera::LateUpdate() { Step(engine::Time::deltaTime); }

void OrbitCamera::Step(float dt) {
  engine::GameObject* target = follow_.get();
  if (!target) return;
  engine::Transform& tr = gameObject()->transform;
  const glm::vec3 up = target->transform.up();

  // 2: a spawn levels the view (the heading and pitch have turned in SetInputs).
  if (Controll::spawnrotation) {
    targetPitch = 0.0f;
    Controll::spawnrotation = false;
  }
  // 3: distance.
  if (obstructed && zoomInput != 0.0f) targetDistance = currentDistance;
  // While blocked, zooming starts from the distance in view: held at 1.4 with a target of 6, a
  // zoom of 0.1 gives 2.4, not 7.
  targetDistance = std::clamp(targetDistance + zoomInput * DistanceMovementSpeed, MinDistance, MaxDistance);
  // 4: follow the head point.
  followPosition = glm::mix(followPosition, target->transform.position(), 1.0f - std::exp(-FollowingSharpness * dt));
  // 5: turn towards the wanted rotation.
  const glm::quat wanted = ExampleCharacterController::LookRotation(planarDirection, up) *
                           glm::angleAxis(glm::radians(targetPitch), glm::vec3(1, 0, 0));
  // The blend starts from last frame's final rotation, kick included, so the kick is pulled back
  // towards targetPitch, which it never alters.
  glm::quat rot = glm::slerp(tr.rotation(), wanted, 1.0f - std::exp(-RotationSharpness * dt));
  // 6: the recoil kick raises the view, the weapon animation moves it.
  glm::vec3 e = engine::Transform::ToEuler(rot);
  e.x -= Controll::shake_x;
  e.x += -weaponCameraPitch;
  Controll::UpdateShake();
  tr.SetRotation(engine::Transform::Euler(e));

  // 7: keep the distance short of anything behind the head point.
  const glm::vec3 back = -tr.forward();
  obstructed = false;
  float hitDistance = 0.0f;
  if (targetDistance > 0.0f) {
    engine::RaycastHit hits[kMaxObstructions];
    engine::QueryFilter f = engine::QueryFilter::Layers(engine::PhysicsLayers::kAll, false);
    f.ignore = target->transform.parent() ? target->transform.parent()->gameObject : target;
    const int n = engine::PhysicsWorld::Current().SphereCastAll(followPosition, ObstructionCheckRadius, back, targetDistance,
                                                                hits, kMaxObstructions, f);
    // The hits may come in any order. One at distance 0 is skipped, as it would pull the camera
    // onto the head point: 0, 3.2 and 1.4 give 1.4.
    float best = 1e30f;
    for (int i = 0; i < n; ++i)
      if (hits[i].distance > 0.0f && hits[i].distance < best) best = hits[i].distance;
    if (best < 1e30f) obstructed = true, hitDistance = best;
  }
  // Sharpness 10000 pulls the camera in within a frame; 10 lets it drift back out, about 15 % of
  // the gap per frame at 60 frames a second.
  if (obstructed)
    currentDistance = glm::mix(currentDistance, hitDistance, 1.0f - std::exp(-ObstructionSharpness * dt));
  else
    currentDistance = glm::mix(currentDistance, targetDistance, 1.0f - std::exp(-DistanceMovementSharpness * dt));
  // 8: place the camera.
  tr.SetPosition(followPosition - tr.forward() * currentDistance);
}
