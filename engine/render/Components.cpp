/*
 * Derives a mesh's world-space box and a camera's view, projection and screen mapping from the
 * current transform and settings on each call, caching nothing.
 */
#include "engine/render/Components.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Platform.h"
#include "engine/scene/GameObject.h"

namespace engine {

Bounds MeshRenderer::worldBounds() const {
  Bounds out;
  if (!mesh || mesh->bounds.empty) return out;
  glm::mat4 m = transform()->localToWorldMatrix();
  const Bounds& b = mesh->bounds;
  // Bits of i pick max or min per axis, so 5 gives max.x, min.y, max.z; rotation can make any
  // corner the extreme.
  for (int i = 0; i < 8; ++i) {
    glm::vec3 c((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
    out.Encapsulate(glm::vec3(m * glm::vec4(c, 1.0f)));
  }
  return out;
}

glm::mat4 Camera::ViewMatrix() const {
  // Left-handed: the camera looks along its +Z.
  const Transform* t = transform();
  glm::vec3 eye = t->position();
  return glm::lookAtLH(eye, eye + t->forward(), t->up());
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  float w = rect.z * Screen::width, h = rect.w * Screen::height;
  float aspect = h > 0 ? w / h : 1.0f;
  glm::vec4 view = ViewMatrix() * glm::vec4(world, 1.0f);
  glm::vec4 clip = ProjectionMatrix(aspect) * view;
  // A point level with the eye has w 0 and cannot be divided.
  if (clip.w == 0.0f) return {0, 0, view.z};
  glm::vec3 ndc = glm::vec3(clip) / clip.w;
  // With rect.x and rect.z 0.5 and width 1000, ndc.x 0 gives 500 + 250 = 750; z is view depth,
  // negative behind the camera.
  return {rect.x * Screen::width + (ndc.x * 0.5f + 0.5f) * w, rect.y * Screen::height + (ndc.y * 0.5f + 0.5f) * h,
          view.z};
}

}  // namespace engine
