// A sound source on a scene object: flat (2D) or positional (3D), with one-shot playback.
#pragma once
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/scene/Component.h"

namespace engine {

/// Playback state lives here; the audio device (OpenAL, or silence when headless) plays what
/// the sources ask for and reports back through `isPlaying`.
class AudioSource : public Component {
 public:
  AudioClipPtr clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool playOnAwake = false;
  float spatialBlend = 0.0f;  // 0 flat, 1 positional
  float minDistance = 1.0f;
  float maxDistance = 500.0f;

  void Play();
  void Stop();
  void PlayOneShot(const AudioClipPtr& c, float volumeScale = 1.0f);
  bool isPlaying() const;

  /// What the device has to start: the looping/main clip request and pending one-shots.
  struct OneShot {
    AudioClipPtr clip;
    float volume;
  };
  bool playRequested = false;
  bool stopRequested = false;
  std::vector<OneShot> pendingOneShots;
  /// Game time at which the main clip started (set by Play) for isPlaying without a device.
  double startedAt = -1.0;

  void Awake() override {
    if (playOnAwake) Play();
  }
};

}  // namespace engine
