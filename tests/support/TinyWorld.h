// A tiny world of static boxes for physics and motor tests: a floor, a wall, steps and a slope,
// each one line.
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/physics/Components.h"
#include "engine/scene/GameObject.h"

namespace tiny {

/// A static box: centre, full size, yaw then pitch in degrees (about Y, then the box's own X).
inline engine::GameObject* Box(const std::string& name, glm::vec3 center, glm::vec3 size, float yaw = 0, float pitch = 0,
                               int layer = 0) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->layer = layer;
  go->transform.localPosition = center;
  go->transform.SetLocalEulerAngles({pitch, yaw, 0});
  go->AddComponent<engine::BoxCollider>()->size = size;
  return go;
}

/// A floor 60 x 60 m whose top is at Y.
inline engine::GameObject* Floor(float y = 0) { return Box("floor", {0, y - 0.5f, 0}, {60, 1, 60}); }

/// A wall across X at Z (its near face), 30 m wide, 4 m high, THICK m thick.
inline engine::GameObject* Wall(float z, float thick = 0.2f) { return Box("wall", {0, 2, z + thick * 0.5f}, {30, 4, thick}); }

/// A step of HEIGHT whose front face is at Z, 4 m wide and 2 m deep, standing on the floor.
inline engine::GameObject* Step(float z, float height, float x = 0) {
  return Box("step", {x, height * 0.5f, z + 1.0f}, {4, height, 2});
}

/// A slope of ANGLE degrees rising along +Z from the floor at Z0, 4 m wide, X centred on X.
inline engine::GameObject* Slope(float z0, float angle, float x = 0) {
  float len = 6.0f, thick = 0.5f, a = glm::radians(angle);
  // The slab's top face passes through (x, 0, z0) and rises along +Z.
  glm::vec3 along(0, std::sin(a), std::cos(a));
  glm::vec3 up(0, std::cos(a), -std::sin(a));
  glm::vec3 c = glm::vec3(x, 0, z0) + along * (len * 0.5f) - up * (thick * 0.5f);
  return Box("slope", c, {4, thick, len}, 0, -angle);
}

}  // namespace tiny
