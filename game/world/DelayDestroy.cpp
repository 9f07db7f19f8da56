/*
 * Awake turns the delay into an absolute deadline, which Update checks each frame.
 */
#include "game/world/DelayDestroy.h"

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

void DelayDestroy::Awake() { timer += engine::Time::time; }

void DelayDestroy::Update() {
  if (engine::Time::time >= timer) engine::GameObject::Destroy(gameObject());
}
