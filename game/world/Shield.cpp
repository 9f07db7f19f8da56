/*
 * Carries a thrown shield from flight to a fixed obstacle and then to its removal. OnEnable resets
 * the flags and timer, so an object enabled again starts over. Update plays "draw" after 0.25 s
 * and fixes the shield in place once it is grounded and clear of the local player's body.
 * SetDestroy starts the closing animation, and Update later hands the uid to GOP.
 */
#include "game/world/Shield.h"

#include <glm/glm.hpp>

#include "engine/anim/Animation.h"
#include "engine/core/Time.h"
#include "engine/physics/Components.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "game/weapons/Shooter.h"
#include "game/world/GOP.h"

using engine::Time;

void Shield::Awake() {
  rb = gameObject()->GetComponent<engine::Rigidbody>();
  ani = gameObject()->GetComponent<engine::Animation>();
  if (ani) ani->playAutomatically = false;
}

void Shield::OnEnable() {
  updatepos = destroy = updateanim = false;
  updateanimtime = Time::time + 0.25f;
  if (ani) {
    ani->Stop();
    ani->Play("base");
  }
}

void Shield::OnCollisionEnter(const engine::Collision&) {
  if (rb) rb->FreezeHorizontalAndRotation();
}

void Shield::Update() {
  if (destroy && Time::time > destroytime) {
    GOP::KillbyUID(destroyuid);
    // Cleared so that the kill is requested once, not on every later frame.
    destroy = false;
    return;
  }
  if (!updateanim && Time::time > updateanimtime) {
    if (ani) {
      ani->Stop();
      ani->Play("draw");
    }
    updateanim = true;
  }
  engine::GameObject* body = Shooter::rig.controller.get();
  if (updatepos || !body) return;
  const glm::vec3 pos = transform()->position();
  // Too close to the local body, the shield stays dynamic on its present layer and is tested again
  // next frame.
  if (glm::distance(body->transform.position(), pos) < kClearance) return;
  // Grounded: something within the probe's length below its foot. The probe starts as far
  // above, since a body resting on the ground sinks into it by a hair.
  engine::QueryFilter f;
  // The probe starts at the shield itself, so its own colliders must not count as ground.
  f.ignore = gameObject();
  engine::RaycastHit hit;
  if (!engine::PhysicsWorld::Current().Raycast(pos + glm::vec3(0.0f, kGroundProbe, 0.0f), {0.0f, -1.0f, 0.0f},
                                               2.0f * kGroundProbe, &hit, f))
    return;
  updatepos = true;
  if (rb) rb->isKinematic = true;
  gameObject()->SetLayerRecursively(engine::PhysicsLayers::kShields);
}

void Shield::SetDestroy(int uid) {
  destroy = true;
  destroytime = Time::time + 0.25f;
  destroyuid = uid;
  if (ani) {
    ani->Stop();
    ani->Play("destroy");
  }
}
