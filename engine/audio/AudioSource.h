// A sound source on a scene object: flat (2D) or positional (3D), with one-shot playback.
#pragma once
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/scene/Component.h"

namespace engine {

/// Playback state lives here; the audio device (engine::Audio: OpenAL, or silence when headless)
/// plays what the sources ask for once per frame and reports back through `isPlaying`.
class AudioSource : public Component {
 public:
  AudioClipPtr clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool playOnAwake = false;
  /// 0 flat (heard the same everywhere), 1 positional; half or more counts as positional.
  float spatialBlend = 0.0f;
  /// Positional sources are at full volume within minDistance, fall off as minDistance /
  /// distance beyond it and stay at the level of maxDistance past that.
  float minDistance = 1.0f;
  float maxDistance = 500.0f;

  AudioSource();
  ~AudioSource() override;

  /// Starts `clip` from its beginning (restarts it when playing).
  void Play();
  void Stop();
  /// Plays C once over whatever else plays, at `volume` x VOLUMESCALE and the current pitch.
  void PlayOneShot(const AudioClipPtr& c, float volumeScale = 1.0f);
  /// The main clip is playing (one-shots do not count).
  bool isPlaying() const;

  /// What the device has to start: the main clip request and pending one-shots.
  struct OneShot {
    AudioClipPtr clip;
    float volume;
    float pitch;
  };
  bool playRequested = false;
  bool stopRequested = false;
  std::vector<OneShot> pendingOneShots;
  /// Game time at which the main clip started (set by Play) for isPlaying without a device.
  double startedAt = -1.0;

  /// Every live source, in creation order (the device walks them each frame).
  static const std::vector<AudioSource*>& All();

  /// With playOnAwake the clip starts every time the object becomes active (a pooled
  /// explosion sounds again when it is reused).
  void OnEnable() override {
    if (playOnAwake) Play();
  }
  void OnDisable() override;
};

/// Where the ears are: the first enabled listener on an active object. Without one the
/// scene's lowest-depth active camera hears.
class AudioListener : public Component {};

}  // namespace engine
