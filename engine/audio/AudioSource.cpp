#include "engine/audio/AudioSource.h"

#include "engine/core/Time.h"

namespace engine {

void AudioSource::Play() {
  playRequested = true;
  stopRequested = false;
  startedAt = Time::time;
}

void AudioSource::Stop() {
  stopRequested = true;
  playRequested = false;
  startedAt = -1.0;
}

void AudioSource::PlayOneShot(const AudioClipPtr& c, float volumeScale) {
  if (c) pendingOneShots.push_back({c, volumeScale});
}

bool AudioSource::isPlaying() const {
  if (!clip || startedAt < 0) return false;
  if (loop) return true;
  return Time::time - startedAt < clip->length() / (pitch > 0 ? pitch : 1.0f);
}

}  // namespace engine
