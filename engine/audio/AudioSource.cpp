/*
 * Play, Stop and PlayOneShot only record requests and a start time. The device acts on them later,
 * finding sources through the registry that construction and destruction maintain. Play and Stop
 * each clear the other's request, so the last call wins.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
std::vector<AudioSource*>& Registry() {
  static std::vector<AudioSource*> all;
  return all;
}
}  // namespace

AudioSource::AudioSource() { Registry().push_back(this); }

AudioSource::~AudioSource() {
  std::erase(Registry(), this);
  Audio::Forget(this);
}

const std::vector<AudioSource*>& AudioSource::All() { return Registry(); }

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

void AudioSource::OnDisable() {
  // A source on an object that goes inactive falls silent, as its object disappears.
  if (startedAt >= 0 || playRequested) Stop();
  pendingOneShots.clear();
}

void AudioSource::PlayOneShot(const AudioClipPtr& c, float volumeScale) {
  if (c) pendingOneShots.push_back({c, volumeScale, pitch});
}

bool AudioSource::isPlaying() const {
  if (!clip || startedAt < 0) return false;
  if (int s = Audio::SourceState(this); s >= 0) return s == 1;
  if (loop) return true;
  // With no answer from the device the clock decides: length 3 at pitch 2 lasts 1.5 game seconds,
  // and a pitch of 0 or less counts as 1.
  return Time::time - startedAt < clip->length() / (pitch > 0 ? pitch : 1.0f);
}

}  // namespace engine
