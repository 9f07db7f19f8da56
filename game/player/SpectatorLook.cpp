/*
 * Turns mouse movement into the spectator's rotation. Raw angles add up in rotationX and
 * rotationY, pass through a short averaging window and a clamp, and are applied on top of
 * originalRotation. A frozen spectator takes its rotation from Spectator::rot instead, and the
 * first step after release makes that the new base.
 */
#include "game/player/SpectatorLook.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/player/Spectator.h"

float SpectatorLook::ClampAngle(float angle, float min, float max) {
  // The remainder keeps its sign: 450 becomes 90, while -100 within -90..90 becomes -90.
  return std::clamp(std::fmod(angle, 360.0f), min, max);
}

void SpectatorLook::Start() { originalRotation = gameObject()->transform.localRotation; }

void SpectatorLook::Update() { Step(engine::Input::GetAxis("Mouse X"), engine::Input::GetAxis("Mouse Y")); }

void SpectatorLook::Step(float mx, float my) {
  engine::Transform& tr = gameObject()->transform;
  if (Spectator::freeze) {
    tr.localRotation = engine::Transform::Euler(Spectator::rot);
    wasFrozen_ = true;
    return;
  }
  if (wasFrozen_) {
    // Freed from a viewpoint: free look starts from where the viewpoint looked.
    wasFrozen_ = false;
    originalRotation = tr.localRotation;
    rotationX = rotationY = 0.0f;
    rotArrayX.clear();
    rotArrayY.clear();
  }
  // A NaN added to the running angles would stay in them for good.
  if (!std::isfinite(mx) || !std::isfinite(my)) return;
  // Average the recent accumulated angles over a window of frameCounter - 1 samples.
  auto average = [this](std::deque<float>& window, float value) {
    // With frameCounter at 2 one sample remains, so the average is the newest angle; 4 would
    // average three.
    window.push_back(value);
    while (!window.empty() && static_cast<int>(window.size()) >= frameCounter) window.pop_front();
    if (window.empty()) return value;
    float sum = 0.0f;
    for (float v : window) sum += v;
    return sum / static_cast<float>(window.size());
  };
  const glm::vec3 upAxis(0, 1, 0);
  // Mouse up looks up: a negative pitch about the right axis.
  const glm::vec3 leftAxis(-1, 0, 0);
  // Identity rotations, so an axis that is switched off adds nothing.
  glm::quat yaw(1, 0, 0, 0), pitch(1, 0, 0, 0);
  if (axes != RotationAxes::MouseY) {
    rotationX += mx * sensitivityX;
    rotAverageX = ClampAngle(average(rotArrayX, rotationX), minimumX, maximumX);
    yaw = glm::angleAxis(glm::radians(rotAverageX), upAxis);
  }
  if (axes != RotationAxes::MouseX) {
    rotationY += my * sensitivityY;
    rotAverageY = ClampAngle(average(rotArrayY, rotationY), minimumY, maximumY);
    pitch = glm::angleAxis(glm::radians(rotAverageY), leftAxis);
  }
  // Yaw stands before pitch, so the pitch turns about the axis already yawed and the view does not
  // roll.
  tr.localRotation = originalRotation * yaw * pitch;
}
