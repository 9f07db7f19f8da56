// Mouse look of the spectator camera: yaw and pitch accumulated from the mouse, held at the
// viewpoint while the spectator is frozen.
#pragma once
#include <deque>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Component.h"

class SpectatorLook : public engine::Component {
 public:
  enum class RotationAxes { MouseXAndY = 0, MouseX = 1, MouseY = 2 };
  RotationAxes axes = RotationAxes::MouseXAndY;
  float sensitivityX = 5.0f, sensitivityY = 5.0f;
  float minimumX = -360.0f, maximumX = 360.0f;
  float minimumY = -90.0f, maximumY = 90.0f;
  float rotationX = 0.0f, rotationY = 0.0f;
  std::deque<float> rotArrayX, rotArrayY;
  float rotAverageX = 0.0f, rotAverageY = 0.0f;
  int frameCounter = 2;
  glm::quat originalRotation{1, 0, 0, 0};

  void Start() override;
  void Update() override;
  /// One frame with mouse movement MX, MY (the "Mouse X"/"Mouse Y" axes).
  void Step(float mx, float my);

  /// ANGLE wrapped into (-360, 360) by the remainder of division by 360, then clamped.
  static float ClampAngle(float angle, float min, float max);

 private:
  bool wasFrozen_ = false;
};
