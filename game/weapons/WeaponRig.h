// What the weapon code drives on the local player: its two cameras, its body, its sound source,
// and the controller's operations it calls. The local player controller fills it when it builds
// the body at spawn and empties it when the match is left; every part may be missing.
#pragma once
#include <cstdint>
#include <functional>

#include <glm/vec3.hpp>

#include "engine/scene/GameObject.h"

namespace engine {
class AudioSource;
class Camera;
}  // namespace engine

struct WeaponRig {
  /// The main camera's object (its Camera draws the world; shots start at it).
  engine::ObjectHandle camera;
  /// The object of the camera that draws the first-person weapon on top of the world.
  engine::ObjectHandle weaponCamera;
  /// The body root; its local position goes with every attack.
  engine::ObjectHandle controller;
  /// The object carrying the local sound source of shots, draws and reloads.
  engine::ObjectHandle audio;
  /// The local player is dead (or not spawned).
  bool inDeath = true;
  /// Recoil: the camera rig's shake.
  std::function<void(float x, float y, float amount)> addShake;
  /// The server clock, sent with each attack.
  std::function<int32_t()> serverTime;
  /// The movement stick (x, z, each -1..1) and the look delta of the frame; on desktop, when
  /// nothing fills it, the keyboard's move keys and the mouse's motion.
  std::function<glm::vec3()> moveInput;

  engine::Camera* mainCamera() const;
  engine::Camera* weaponCam() const;
  engine::AudioSource* source() const;
};
