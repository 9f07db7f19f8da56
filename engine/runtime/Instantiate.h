// Builds scene objects from an object template: the one place that knows the components of every
// subsystem (render, physics, animation, audio) a template's nodes may carry.
#pragma once
#include "engine/assets/ObjectTemplate.h"

namespace engine {

class GameObject;

/// Builds the scene objects of T below PARENT (or as a new root): every node with its
/// transform, layer and activity, MeshRenderer or SkinnedMeshRenderer (bones resolved to the
/// new transforms), colliders, Rigidbody, Joints (connected to the new objects), AudioSource,
/// Light, Animation or Animator, Billboard, ParticleSystem and SceneEnvironment. Components wake once the whole
/// hierarchy exists. Returns the root object.
GameObject* Instantiate(const ObjectTemplate& t, GameObject* parent = nullptr);

}  // namespace engine
