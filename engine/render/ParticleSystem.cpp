/*
 * Runs one emitter's particles from birth to removal. Play resets the run and emits a burst;
 * Simulate, driven by Update, moves and retires the living particles before it emits what the
 * elapsed time has earned, so newborn ones start at age zero. With desc.worldSpace the object's
 * rotation and scale are applied at birth; without it they are left to drawing, and gravity is
 * converted into the object's space instead.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace engine {

float WorldScale(const Transform& t) {
  glm::mat4 m = t.localToWorldMatrix();
  return (glm::length(glm::vec3(m[0])) + glm::length(glm::vec3(m[1])) + glm::length(glm::vec3(m[2]))) / 3.0f;
}

float ParticleSystem::Uniform(float lo, float hi) {
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  return lo + (hi - lo) * d(rng_);
}

void ParticleSystem::Play() {
  particles_.clear();
  time_ = 0.0f;
  owed_ = 0.0f;
  emitting_ = true;
  Emit(desc.count);
}

void ParticleSystem::Stop() { emitting_ = false; }

void ParticleSystem::Clear() {
  particles_.clear();
  emitting_ = false;
}

void ParticleSystem::Emit(int n) {
  Transform* tr = transform();
  if (!tr) return;
  // The limit counts living particles: with a maximum of 100 and 90 alive, a burst of 30 gives 10,
  // and the other 20 are not made up later.
  int room = std::max(0, desc.max - static_cast<int>(particles_.size()));
  n = std::min(n, room);
  float scale = WorldScale(*tr);
  float cosSpread = std::cos(glm::radians(std::clamp(desc.spread, 0.0f, 180.0f)));
  for (int i = 0; i < n; ++i) {
    Particle p;
    // Uniform over the spherical cap around +Z.
    float c = 1.0f - Uniform(0.0f, 1.0f) * (1.0f - cosSpread);
    // Rounding can push c * c slightly above 1, and the square root of a negative number would
    // give NaN.
    float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    float phi = Uniform(0.0f, 6.2831853f);
    glm::vec3 dir(s * std::cos(phi), s * std::sin(phi), c);
    glm::vec3 offset(0.0f);
    if (desc.radius > 0.0f) {
      // Points are drawn in a cube until one falls inside the unit ball, which fills the ball
      // evenly; about half the tries succeed.
      glm::vec3 q;
      do q = glm::vec3(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
      while (glm::dot(q, q) > 1.0f);
      offset = q * desc.radius;
    }
    float speed = Uniform(desc.speed.x, desc.speed.y);
    if (desc.worldSpace) {
      p.position = tr->TransformPoint(offset);
      p.velocity = tr->rotation() * dir * speed * scale;
      p.scale = scale;
    } else {
      p.position = offset;
      p.velocity = dir * speed;
      p.scale = 1.0f;  // drawn through the object's transform, which carries its scale
    }
    // The floor keeps the lifetime above zero, since age is later divided by it.
    p.lifetime = std::max(Uniform(desc.lifetime.x, desc.lifetime.y), 1e-3f);
    p.angle = desc.spin ? Uniform(0.0f, 6.2831853f) : 0.0f;
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  // Written as a negated comparison so that NaN is rejected along with zero and negative steps.
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  dt = std::min(dt, 0.25f);  // a long hitch must not fling particles through walls
  // Exponential decay makes drag independent of the frame rate: two half steps multiply to the
  // same factor as one whole step.
  float keep = std::exp(-std::max(desc.drag, 0.0f) * dt);
  glm::vec3 g(0.0f, -9.81f * desc.gravity * dt, 0.0f);
  // Velocities are in the object's space here, so world gravity is turned back by the rotation and
  // divided by the scale that drawing will multiply in again.
  if (!desc.worldSpace && transform()) {
    float sc = WorldScale(*transform());
    g = glm::inverse(transform()->rotation()) * g / (sc > 1e-6f ? sc : 1.0f);
  }
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity = p.velocity * keep + (desc.worldSpace ? g * p.scale : g);
    p.position += p.velocity * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
  if (!emitting_) return;
  float duration = std::max(desc.duration, 1e-3f);
  float before = time_;
  time_ += dt;
  // Time past the end of the run earns nothing: with a duration of 1, a step from 0.9 to 1.1 pays
  // for 0.1 seconds.
  float emitEnd = std::min(time_, duration);
  if (emitEnd > before) {
    // The fraction is carried over: a rate of 50 over 0.03 seconds owes 1.5, so one particle is
    // emitted and 0.5 waits for the next step.
    owed_ += desc.rate * (emitEnd - before);
    int n = static_cast<int>(owed_ + 1e-4f);  // sums of frame times fall a hair short of whole particles
    owed_ -= static_cast<float>(n);
    Emit(n);
  }
  if (time_ >= duration) {
    if (desc.loop) {
      time_ = std::fmod(time_, duration);
      Emit(desc.count);
    } else {
      emitting_ = false;
    }
  }
}

glm::vec4 ParticleSystem::ColorAt(float fraction) const {
  const auto& c = desc.colors;
  if (c.empty()) return glm::vec4(1.0f);
  if (c.size() == 1) return c[0];
  float f = std::clamp(fraction, 0.0f, 1.0f) * static_cast<float>(c.size() - 1);
  // Stopping at the last pair keeps c[i + 1] in range: with three colours and fraction 1, f is 2,
  // i is 1 and the blend of 1 gives the last colour.
  size_t i = std::min(static_cast<size_t>(f), c.size() - 2);
  return c[i] + (c[i + 1] - c[i]) * (f - static_cast<float>(i));
}

float ParticleSystem::SizeAt(float fraction) const {
  float f = std::clamp(fraction, 0.0f, 1.0f);
  return desc.size.x + (desc.size.y - desc.size.x) * f;
}

void ParticleSystem::OnEnable() {
  if (playOnEnable) Play();
}

void ParticleSystem::Update() { Simulate(Time::deltaTime); }

}  // namespace engine
