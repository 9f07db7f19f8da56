/*
 * Start fixes a deadline in game time, and Update destroys the owning object once it passes.
 */
#include "game/world/SelfDestruct.h"

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

void SelfDestruct::Start() { at_ = engine::Time::time + selfdestruct_in; }

void SelfDestruct::Update() {
  if (at_ >= 0.0f && engine::Time::time >= at_) engine::GameObject::Destroy(gameObject());
}
