#include "game/world/Contact.h"

#include "engine/physics/Components.h"
#include "engine/scene/GameObject.h"
#include "game/net/Client.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"

void Contact::Awake() {
  rb = gameObject()->GetComponent<engine::Rigidbody>();
  if (rb) rb->continuous = true;
  trObj = transform()->childCount() > 0 ? transform()->GetChild(0) : nullptr;
}

void Contact::Stick(const glm::vec3* normal, bool report) {
  if (!rb || rb->isKinematic) return;
  rb->isKinematic = true;
  PullObject* o = GOP::Get(gameObject());
  if (!report || !o || !PLC::IsLocal(o->ownerid)) return;
  o->status = true;
  // The decal joins the same object list and may move it: O is not used after it.
  const int uid = o->uid;
  const glm::vec3 pos = transform()->position();
  GOP::Create(GOP::kDecal, pos, normal ? *normal : glm::vec3(0.0f), glm::vec3(0.0f), {0, 0, 0, 1}, 0, 0);
  if (Client::cs) Client::cs->send_entpos(uid, pos);
}

void Contact::OnCollisionEnter(const engine::Collision& c) {
  const PullObject* o = GOP::Get(gameObject());
  glm::vec3 n = c.contacts.empty() ? glm::vec3(0.0f) : c.contacts[0].normal;
  Stick(&n, o && !o->status);
}

void Contact::OnTriggerEnter(engine::Collider* other) {
  // Any trigger stops the charge; only a player's hit box is reported.
  Stick(nullptr, PLC::GetPlayer(other) != nullptr);
}
