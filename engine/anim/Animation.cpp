/*
 * Samples keyframe channels and plays one clip at a time on the transforms below an object. Play
 * binds the clip's channel paths to transforms, rewinds and applies the first pose; Update then
 * advances the time, maps it through the wrap mode and hands it to Sample, which writes the local
 * transforms. The bound list runs parallel to the clip's channels, so it is rebuilt whenever the
 * current clip differs from the one it was made for.
 */
#include "engine/anim/Animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace engine {

glm::vec4 SampleChannel(const AnimationClip::Channel& ch, float t) {
  size_t n = std::min(ch.times.size(), ch.values.size());
  if (n == 0) return glm::vec4(0.0f);
  if (n == 1 || t <= ch.times[0]) return ch.values[0];
  if (t >= ch.times[n - 1]) return ch.values[n - 1];
  // Needs ascending key times. The ends were handled above, so a key lies on both sides of t: with
  // keys at 0 and 2, t = 0.5 gives i = 1 and u = 0.25.
  auto it = std::upper_bound(ch.times.begin(), ch.times.begin() + static_cast<long>(n), t);
  size_t i = static_cast<size_t>(it - ch.times.begin());  // 1..n-1
  float t0 = ch.times[i - 1], t1 = ch.times[i];
  float u = t1 > t0 ? (t - t0) / (t1 - t0) : 0.0f;
  const glm::vec4& a = ch.values[i - 1];
  const glm::vec4& b = ch.values[i];
  if (ch.target == AnimationClip::Target::Rotation) {
    glm::quat qa(a.w, a.x, a.y, a.z), qb(b.w, b.x, b.y, b.z);
    glm::quat q = glm::slerp(qa, qb, u);
    return {q.x, q.y, q.z, q.w};
  }
  return a + (b - a) * u;
}

void Animation::AddClip(AnimationClipPtr c) {
  if (!c) return;
  for (auto& existing : clips_)
    if (existing->name == c->name) {
      // A clip of the same name is replaced in place, so names stay unique in the list; `clip`
      // still holds the old one if it was current.
      existing = c;
      return;
    }
  clips_.push_back(std::move(c));
}

AnimationClipPtr Animation::GetClip(const std::string& name) const {
  for (const auto& c : clips_)
    if (c->name == name) return c;
  return nullptr;
}

void Animation::Bind() {
  boundClip_ = clip.get();
  bound_.clear();
  if (!clip || !gameObject()) return;
  for (const auto& ch : clip->channels)
    bound_.push_back(ch.path.empty() ? transform() : transform()->Find(ch.path));
}

bool Animation::Play() {
  if (!clip) return false;
  Bind();
  time_ = 0.0f;
  playing_ = true;
  Sample(0.0f);
  return true;
}

bool Animation::Play(const std::string& name) {
  AnimationClipPtr c = GetClip(name);
  if (!c) return false;
  clip = std::move(c);
  return Play();
}

void Animation::Stop() { playing_ = false; }

bool Animation::IsPlaying(const std::string& name) const { return playing_ && clip && clip->name == name; }

void Animation::Sample(float t) {
  if (!clip) return;
  // `clip` is public and may have been assigned without Play, which would leave the bound
  // transforms belonging to another clip.
  if (boundClip_ != clip.get()) Bind();
  for (size_t i = 0; i < clip->channels.size() && i < bound_.size(); ++i) {
    Transform* tr = bound_[i];
    if (!tr) continue;
    const auto& ch = clip->channels[i];
    glm::vec4 v = SampleChannel(ch, t);
    switch (ch.target) {
      case AnimationClip::Target::Translation: tr->localPosition = glm::vec3(v); break;
      case AnimationClip::Target::Scale: tr->localScale = glm::vec3(v); break;
      case AnimationClip::Target::Rotation: tr->localRotation = glm::normalize(glm::quat(v.w, v.x, v.y, v.z)); break;
    }
  }
}

void Animation::OnEnable() {
  if (playAutomatically && clip) Play();
}

void Animation::Update() {
  if (!playing_ || !clip) return;
  time_ += Time::deltaTime;
  float len = clip->length;
  switch (clip->wrapMode) {
    case AnimationClip::WrapMode::Loop:
      // time_ itself is not wrapped: with a length of 2 and time_ at 5 the pose is taken at 1,
      // while time() reports 5.
      Sample(len > 0 ? std::fmod(time_, len) : 0.0f);
      break;
    case AnimationClip::WrapMode::ClampForever:
      Sample(std::min(time_, len));
      break;
    case AnimationClip::WrapMode::Once:
      if (time_ >= len) {
        Sample(len);  // end in the clip's last pose (a drawn weapon stays raised)
        playing_ = false;
      } else {
        Sample(time_);
      }
      break;
  }
}

}  // namespace engine
