// The clip player of object templates (weapon models, the shield): named clips that move the
// transforms below the object, addressed by path.
#pragma once
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/scene/Component.h"

namespace engine {

/// Plays one clip at a time on the object's hierarchy. `clip` is the current clip; Play()
/// starts it from the beginning. With playAutomatically the current clip starts whenever the
/// object becomes active (a weapon model plays its draw clip when shown).
class Animation : public Component {
 public:
  AnimationClipPtr clip;
  bool playAutomatically = true;

  void AddClip(AnimationClipPtr c);
  /// The clip named NAME, or null.
  AnimationClipPtr GetClip(const std::string& name) const;
  const std::vector<AnimationClipPtr>& clips() const { return clips_; }

  /// Starts `clip` from its beginning; false when there is none.
  bool Play();
  /// Makes the clip NAME current and starts it; false (nothing changes) when there is none.
  bool Play(const std::string& name);
  /// Stops playback where it is (the pose stays).
  void Stop();
  bool isPlaying() const { return playing_; }
  /// True while the clip NAME is the one playing.
  bool IsPlaying(const std::string& name) const;
  /// Seconds into the playing clip.
  float time() const { return time_; }

  /// Poses the hierarchy at time T of the current clip (no change to the playing state).
  void Sample(float t);

  void OnEnable() override;
  void Update() override;

 private:
  void Bind();
  std::vector<AnimationClipPtr> clips_;
  std::vector<Transform*> bound_;  // per channel of the playing clip, null when the path is missing
  const AnimationClip* boundClip_ = nullptr;
  float time_ = 0.0f;
  bool playing_ = false;
};

/// Value of channel CH at time T (clamped to its key range; rotations are slerped).
glm::vec4 SampleChannel(const AnimationClip::Channel& ch, float t);

}  // namespace engine
