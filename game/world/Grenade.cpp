/*
 * Start finds the audio source and loads the shared clip if none is loaded; each collision then
 * restarts it, cutting off one still sounding.
 */
#include "game/world/Grenade.h"

#include "engine/assets/Builtin.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"

void Grenade::Start() {
  audio = gameObject()->GetComponent<engine::AudioSource>();
  if (!clip) clip = engine::BuiltinAssets::Audio("Sounds/grenade_pin");
}

void Grenade::OnCollisionEnter(const engine::Collision&) {
  if (!audio || !clip) return;
  audio->Stop();
  audio->clip = clip;
  audio->Play();
}
