// A simple particle emitter: bursts and streams of textured quads with colour and size over
// life, gravity, drag and streaks, for explosions, sparks, smoke, scans and splashes. It
// restarts every time its object becomes active, so a pooled effect plays again on reuse.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "engine/assets/ObjectTemplate.h"
#include "engine/scene/Component.h"

namespace engine {

class ParticleSystem : public Component {
 public:
  struct Particle {
    glm::vec3 position{0.0f};  // world space, or the object's space when desc.worldSpace is false
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float angle = 0.0f;  // radians on the quad
    float scale = 1.0f;  // the object's scale when the particle was born
  };

  ParticlesDesc desc;
  /// Play() whenever the object becomes active.
  bool playOnEnable = true;

  /// Starts over: clears the particles, emits the burst and runs for the duration.
  void Play();
  /// Stops emitting; particles alive finish their lives.
  void Stop();
  void Clear();
  /// Advances DT seconds: ages, moves and emits particles.
  void Simulate(float dt);
  /// True while the emitter still emits.
  bool isEmitting() const { return emitting_; }
  /// True while it emits or has particles alive.
  bool isAlive() const { return emitting_ || !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }

  /// Colour and width of a particle at FRACTION (0 birth .. 1 death) of its life.
  glm::vec4 ColorAt(float fraction) const;
  float SizeAt(float fraction) const;

  /// Seeds the emitter's own random numbers (tests repeat exactly).
  void Seed(uint32_t seed) { rng_.seed(seed); }

  void OnEnable() override;
  void Update() override;

 private:
  void Emit(int n);
  float Uniform(float lo, float hi);
  std::vector<Particle> particles_;
  std::minstd_rand rng_{12345u};
  float time_ = 0.0f;       // seconds into the current run
  float owed_ = 0.0f;       // fraction of a particle the rate has accrued
  bool emitting_ = false;
};

/// Average of the absolute scales of a transform's axes in world space.
float WorldScale(const Transform& t);

}  // namespace engine
