/*
 * A world collision and a player trigger both end in an effect created through GOP. The body's
 * isKinematic flag links them: the first collision sets it, and the trigger handler then ignores
 * players.
 */
#include "game/world/Tomahawk.h"

#include "engine/physics/Components.h"
#include "engine/scene/GameObject.h"
#include "game/net/Client.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"

void Tomahawk::Awake() { rb = gameObject()->GetComponent<engine::Rigidbody>(); }

void Tomahawk::OnCollisionEnter(const engine::Collision& c) {
  if (!rb) return;
  rb->isKinematic = true;
  glm::vec3 n = c.contacts.empty() ? glm::vec3(0.0f) : c.contacts[0].normal;
  GOP::Create(GOP::kDecal, transform()->position(), n, glm::vec3(0.0f), {0, 0, 0, 1}, 0, 0);
}

void Tomahawk::OnTriggerEnter(engine::Collider* other) {
  if (!rb || rb->isKinematic) return;  // already stuck in the world
  const Player* p = PLC::GetPlayer(other);
  PullObject* o = GOP::Get(gameObject());
  // Past this line only the owner's client continues, so one strike is not reported by every
  // client.
  if (!p || !o || !PLC::IsLocal(o->ownerid)) return;
  if (Client::cs) Client::cs->send_entattack(o->uid, p->index);
  o->t = 0.0f;
  GOP::Create(GOP::kBurst, transform()->position(), glm::vec3(0.0f), glm::vec3(0.0f), {0, 0, 0, 1}, 0, 0);
}
