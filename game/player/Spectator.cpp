/*
 * Builds and moves a spectator camera made of a root object, which carries the movement and look
 * components, and a child that holds the camera and so follows the root. While freeze is set, Step
 * pins the root to pos; otherwise the keys move it along its own axes. The statics are shared with
 * SpectatorLook, which reads freeze and rot.
 */
#include "game/player/Spectator.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Components.h"
#include "engine/scene/Transform.h"
#include "game/player/SpectatorLook.h"

using engine::Input;
using engine::KeyCode;

void Spectator::Create() {
  // Without this the handle below would be overwritten and the earlier root could no longer be
  // destroyed from here.
  Destroy();
  engine::GameObject* root = engine::GameObject::Create("Spectator");
  root->AddComponent<Spectator>();
  root->AddComponent<SpectatorLook>();
  engine::GameObject* cam = engine::GameObject::Create("SpecCamera", root);
  auto* c = cam->AddComponent<engine::Camera>();
  c->nearClipPlane = 0.01f;
  c->cullingMask = 257;
  c->fieldOfView = 65.0f;
  c->clearFlags = engine::Camera::ClearFlags::Sky;
  root_ = root->handle();
}

void Spectator::Destroy() {
  if (engine::GameObject* root = root_.get()) engine::GameObject::Destroy(root);
  root_ = {};
}

engine::Camera* Spectator::csCam() {
  engine::GameObject* root = root_.get();
  if (!root) return nullptr;
  engine::Transform* t = root->transform.Find("SpecCamera");
  return t ? t->gameObject->GetComponent<engine::Camera>() : nullptr;
}

void Spectator::Update() { Step(engine::Time::deltaTime); }

void Spectator::Step(float dt) {
  engine::Transform& tr = gameObject()->transform;
  if (freeze) {
    tr.localPosition = pos;
    return;
  }
  // Set again in each unfrozen step, so a speed written from outside does not last. With Shift
  // held, a frame of 0.02 s moves 10 x 0.02 = 0.2 m along an axis.
  speed = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift) ? 10 : 5;
  const float d = static_cast<float>(speed) * dt;
  glm::vec3 move(0.0f);
  if (Input::GetKey(KeyCode::A)) move -= tr.right();
  if (Input::GetKey(KeyCode::D)) move += tr.right();
  if (Input::GetKey(KeyCode::W)) move += tr.forward();
  if (Input::GetKey(KeyCode::S)) move -= tr.forward();
  if (Input::GetKey(KeyCode::Space)) move += tr.up();
  if (Input::GetKey(KeyCode::LeftControl)) move -= tr.up();
  tr.localPosition += move * d;
}

// Forgets the root without destroying it; Destroy is the call that removes the object.
void Spectator::ResetStatics() {
  freeze = false;
  pos = rot = glm::vec3(0.0f);
  root_ = {};
}
