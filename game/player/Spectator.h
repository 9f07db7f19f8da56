// The view between loading a map and the first spawn: a camera at the map's viewpoint, or, once
// freed ("spec"), flying with the keys.
#pragma once
#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace engine {
class Camera;
}

class Spectator : public engine::Component {
 public:
  /// Held at the viewpoint pos/rot.
  static inline bool freeze = false;
  static inline glm::vec3 pos{0.0f};
  /// Euler degrees (pitch, yaw, roll).
  static inline glm::vec3 rot{0.0f};
  /// Free-flight speed, m/s.
  int speed = 5;

  /// Builds the root "Spectator" with its camera "SpecCamera" (a new one replaces the old).
  static void Create();
  static void Destroy();
  static bool isActive() { return root_.get() != nullptr; }
  static engine::GameObject* goControll() { return root_.get(); }
  static engine::Camera* csCam();

  void Update() override;
  /// One frame of DT seconds.
  void Step(float dt);

  static void ResetStatics();

 private:
  static inline engine::ObjectHandle root_;
};
