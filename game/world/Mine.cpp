/*
 * Contact first freezes sideways movement and turning; once it lasts below the rest speed, the
 * thrower's client sends the position and the body turns kinematic.
 */
#include "game/world/Mine.h"

#include <glm/glm.hpp>

#include "engine/physics/Components.h"
#include "engine/scene/GameObject.h"
#include "game/net/Client.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"

void Mine::Awake() { rb = gameObject()->GetComponent<engine::Rigidbody>(); }

void Mine::OnCollisionEnter(const engine::Collision&) {
  if (rb) rb->FreezeHorizontalAndRotation();
}

void Mine::OnCollisionStay(const engine::Collision&) {
  if (!rb || updatepos || glm::length(rb->velocity) >= kRestSpeed) return;
  // Set before the sending, so later contact steps return early.
  updatepos = true;
  const PullObject* o = GOP::Get(gameObject());
  if (o && PLC::IsLocal(o->ownerid) && Client::cs) Client::cs->send_entpos(o->uid, transform()->position());
  rb->isKinematic = true;
}
