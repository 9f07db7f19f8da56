// A thrown grenade: it bounces freely and clinks on every bounce; the pool arms it and the
// server's detonation explodes it.
#pragma once
#include "engine/assets/Assets.h"
#include "engine/scene/Component.h"

namespace engine {
class AudioSource;
}

class Grenade : public engine::Component {
 public:
  static inline engine::AudioClipPtr clip;  // the pin's clink, loaded once
  engine::AudioSource* audio = nullptr;

  void Start() override;
  void OnCollisionEnter(const engine::Collision& c) override;
  static void ResetStatics() { clip.reset(); }
};
