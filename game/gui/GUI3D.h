// Renders one 3D object into a GUI rectangle with a private camera (the weapon preview).
#pragma once
#include <glm/glm.hpp>

#include "engine/gui/Rect.h"
#include "engine/scene/Component.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

class GUI3D : public engine::Component {
 public:
  /// Scene layer the previewed objects are put on, and the camera's mask (1 << 9).
  static constexpr int kLayer = 9;

  static inline engine::Camera* csCam = nullptr;

  /// Adds the camera: disabled (renders only on request), depth-only clear, layer 9, 20 degrees.
  void Awake() override;
  void OnDestroy() override;

  /// Renders GO, placed at world position POS with Euler angles ROT (degrees), into R (content
  /// coordinates inside an open scroll view). GO stays active and where it was put.
  static void Draw(const engine::Rect& r, engine::GameObject* go, glm::vec3 pos, glm::vec3 rot);

  static void ResetStatics();
};
