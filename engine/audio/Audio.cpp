#include "engine/audio/Audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/render/Components.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

constexpr int kVoices = 32;  // one-shots playing at once; the oldest gives way to a new one

// State::buffers keys these by the clip's raw address, so the weak handle is what tells a living
// clip from a freed one without keeping it alive. An id of 0 means that copy has not been
// uploaded.
struct Buffer {
  std::weak_ptr<AudioClip> clip;
  ALuint id = 0;
  ALuint mono = 0;  // a downmix of a two-channel clip, for positional sources (OpenAL places only mono)
};

// A pooled source whose id lives as long as the context. A set clip marks the voice as taken until
// Update() finds it finished, and a null owner lets the sound play out where it is.
struct Voice {
  ALuint id = 0;
  const AudioSource* owner = nullptr;  // followed while it lives
  AudioClipPtr clip;                   // held while attached
  uint64_t started = 0;
};

// The source for an AudioSource's own clip, made on its first play. Stopping clears the clip but
// keeps the id for the next play.
struct Main {
  ALuint id = 0;
  AudioClipPtr clip;  // held while attached
};

struct State {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  // Set only by OpenLoopback(), so Render() returns false on an ordinary output device.
  LPALCRENDERSAMPLESSOFT render = nullptr;
  std::string name;
  float volume = 1.0f;
  uint64_t serial = 0;
  int frame = 0;
  std::unordered_map<const AudioClip*, Buffer> buffers;
  std::vector<Voice> voices;
  std::unordered_map<const AudioSource*, Main> mains;
};

State& S() {
  static State s;
  return s;
}

// The engine's space is left-handed (Z forward); OpenAL's is right-handed. Mirroring Z maps
// one onto the other and keeps distances and left and right.
void Vec(ALuint src, ALenum what, const glm::vec3& v) { alSource3f(src, what, v.x, v.y, -v.z); }

void FreeBuffer(Buffer& b) {
  if (b.id) alDeleteBuffers(1, &b.id);
  if (b.mono) alDeleteBuffers(1, &b.mono);
  b.id = b.mono = 0;
}

// SAMPLES counts the values of both channels, not frames: one second of stereo at 44100 Hz is
// 88200 samples, or 176400 bytes. A failure returns 0, which BufferOf() stores as "not uploaded",
// so the next play tries again.
ALuint Upload(const AudioClip& clip, const int16_t* data, size_t samples, bool stereo) {
  ALuint id = 0;
  alGetError();  // what an earlier call left is not this upload's
  alGenBuffers(1, &id);
  alBufferData(id, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, data, static_cast<ALsizei>(samples * sizeof(int16_t)),
               clip.sampleRate);
  if (alGetError() != AL_NO_ERROR) {
    Log("Audio - clip {} could not be loaded", clip.name);
    alDeleteBuffers(1, &id);
    return 0;
  }
  return id;
}

// The device's copy of CLIP, made on first use; POSITIONAL asks for one channel.
ALuint BufferOf(const AudioClipPtr& clip, bool positional) {
  State& s = S();
  Buffer& b = s.buffers[clip.get()];
  if (b.clip.lock() != clip) FreeBuffer(b);  // a freed clip whose address came round again
  b.clip = clip;
  if (clip->channels < 1 || clip->channels > 2 || clip->sampleRate <= 0 || clip->size() < 2) return 0;
  bool stereo = clip->channels == 2;
  // Only a positional two-channel clip needs the downmix; a mono clip shares one buffer for both
  // uses. A stereo clip played both ways ends up with two buffers.
  ALuint& id = positional && stereo ? b.mono : b.id;
  if (id || !clip->LoadSamples()) return id;
  if (positional && stereo) {
    std::vector<int16_t> mono(clip->samples.size() / 2);
    // The sum is computed as int, so loud samples do not overflow: 30000 and 32000 add up to 62000
    // and give 31000, which fits 16 bits again.
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = static_cast<int16_t>((clip->samples[2 * i] + clip->samples[2 * i + 1]) / 2);
    id = Upload(*clip, mono.data(), mono.size(), false);
  } else {
    id = Upload(*clip, clip->samples.data(), clip->samples.size(), stereo);
  }
  // The device has its copy; a clip read from a file decodes again should it need another.
  clip->DropSamples();
  return id;
}

// Treats spatialBlend as a switch at 0.5. Below it the source sits at the listener with no
// rolloff, so distance does not matter. Values that are not finite are replaced first, because
// std::clamp would let a NaN through.
void Apply(ALuint id, const AudioSource& a, float volumeScale, float pitch) {
  bool spatial = a.spatialBlend >= 0.5f;
  alSourcei(id, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
  Vec(id, AL_POSITION, spatial && a.transform() ? a.transform()->position() : glm::vec3(0.0f));
  float gain = a.volume * volumeScale;
  alSourcef(id, AL_GAIN, std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 0.0f);
  alSourcef(id, AL_PITCH, std::isfinite(pitch) ? std::clamp(pitch, 0.01f, 8.0f) : 1.0f);
  // Under the inverse clamped model, a minDistance of 1 and a maxDistance of 500 give full gain up
  // to 1, a quarter at 4, and 1/500 from 500 outwards. The far limit is kept from falling below
  // the near one.
  float ref = std::isfinite(a.minDistance) ? std::max(a.minDistance, 0.01f) : 1.0f;
  float far = std::isfinite(a.maxDistance) ? std::max(a.maxDistance, ref) : ref;
  alSourcef(id, AL_REFERENCE_DISTANCE, ref);
  alSourcef(id, AL_MAX_DISTANCE, far);
  alSourcef(id, AL_ROLLOFF_FACTOR, spatial ? 1.0f : 0.0f);
}

bool Playing(ALuint id) {
  ALint st = AL_STOPPED;
  alGetSourcei(id, AL_SOURCE_STATE, &st);
  return st == AL_PLAYING;
}

// The stop has to come first, since OpenAL refuses to change the buffer of a playing source.
// Letting go of the buffer also allows it to be deleted later.
void Detach(ALuint id) {
  alSourceStop(id);
  alSourcei(id, AL_BUFFER, 0);
}

// The first enabled AudioListener wins, then the main camera, then the enabled camera with the
// lowest depth. Null when there is none of these, in which case Update() leaves the listener where
// it was.
const Transform* ListenerTransform() {
  for (const auto& o : Scene::Objects()) {
    if (o->IsDestroyed() || !o->activeInHierarchy()) continue;
    if (auto* l = o->GetComponent<AudioListener>(); l && l->enabled()) return &o->transform;
  }
  if (Camera::main && Camera::main->isActiveAndEnabled()) return Camera::main->transform();
  const Camera* best = nullptr;
  for (const auto& o : Scene::Objects()) {
    if (o->IsDestroyed() || !o->activeInHierarchy()) continue;
    if (auto* c = o->GetComponent<Camera>(); c && c->enabled() && (!best || c->depth < best->depth)) best = c;
  }
  return best ? best->transform() : nullptr;
}

// Takes DEV over: on failure it is closed again, unless KEEPDEVICE when the device refused the
// context (the caller tries other attributes).
bool MakeContext(ALCdevice* dev, const ALCint* attrs, const std::string& name, bool keepDevice = false) {
  State& s = S();
  ALCcontext* ctx = alcCreateContext(dev, attrs);
  if (!ctx || !alcMakeContextCurrent(ctx)) {
    if (ctx) alcDestroyContext(ctx);
    if (!keepDevice) alcCloseDevice(dev);
    return false;
  }
  s.device = dev;
  s.context = ctx;
  s.name = name;
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alDopplerFactor(0.0f);
  s.voices.resize(kVoices);
  for (Voice& v : s.voices) alGenSources(1, &v.id);
  alListenerf(AL_GAIN, s.volume);
  if (alGetError() == AL_NO_ERROR) return true;
  Audio::Close();
  return false;
}

}  // namespace

void Audio::Open(bool wantDevice) {
  Close();
  if (!wantDevice) {
    Log("Audio - no window: sound is off");
    return;
  }
  ALCdevice* dev = alcOpenDevice(nullptr);
  if (!dev) {
    Log("Audio - no output device could be opened; sound is off");
    return;
  }
  const ALCchar* n = alcGetString(dev, ALC_DEVICE_SPECIFIER);
  // No effect sends: nothing here uses effect slots, and each of the context's voices keeps the
  // state of every send (about 0.7 MB).
  const ALCint attrs[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
  // A device that knows no effect sends (the browser's) refuses the attribute: it has none anyway.
  if (!MakeContext(dev, attrs, n ? n : "", /*keepDevice=*/true) && !MakeContext(dev, nullptr, n ? n : "")) {
    Log("Audio - the output device refused a context; sound is off");
    return;
  }
  Log("Audio - playing on {}", S().name);
}

bool Audio::OpenLoopback(int rate) {
  Close();
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !render) return false;
  ALCdevice* dev = open(nullptr);
  if (!dev) return false;
  // Plain stereo panning and no limiter, so that levels come out as the gains say.
  const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                          ALC_FREQUENCY,            rate,            ALC_HRTF_SOFT,        ALC_FALSE,
                          ALC_OUTPUT_LIMITER_SOFT,  ALC_FALSE,       ALC_MAX_AUXILIARY_SENDS, 0, 0};
  if (!MakeContext(dev, attrs, "loopback")) return false;
  // Set last, since a refused context must leave no render function behind.
  S().render = render;
  return true;
}

// Does nothing harmful when nothing is open, so both open functions start with it. Sources go
// before buffers because OpenAL will not delete a buffer that is still attached. The volume
// outlives the reset, and MakeContext() applies it to the next context.
void Audio::Close() {
  State& s = S();
  if (s.context) {
    for (Voice& v : s.voices) alDeleteSources(1, &v.id);
    for (auto& [k, m] : s.mains) alDeleteSources(1, &m.id);
    for (auto& [k, b] : s.buffers) FreeBuffer(b);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
  }
  if (s.device) alcCloseDevice(s.device);
  float vol = s.volume;
  s = State{};
  s.volume = vol;
}

bool Audio::active() { return S().context != nullptr; }
std::string Audio::deviceName() { return S().name; }

// Also works while sound is off; the value then takes effect on opening. A value that is not
// finite leaves the volume unchanged.
void Audio::SetVolume(float v) {
  State& s = S();
  s.volume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : s.volume;
  if (s.context) alListenerf(AL_GAIN, s.volume);
}

float Audio::volume() { return S().volume; }

int Audio::playingOneShots() {
  int n = 0;
  for (const Voice& v : S().voices)
    if (v.clip && Playing(v.id)) ++n;
  return n;
}

// Returns -1 without a context, 1 for playing and 0 for not playing. A play request that Update()
// has yet to carry out already counts as playing.
int Audio::SourceState(const AudioSource* a) {
  State& s = S();
  if (!s.context) return -1;
  if (a->playRequested) return 1;
  auto it = s.mains.find(a);
  return it != s.mains.end() && Playing(it->second.id) ? 1 : 0;
}

// Has to run before A is freed: the voices and the map hold its raw pointer, and Update() reads
// through it. The main sound is cut off with its source.
void Audio::Forget(const AudioSource* a) {
  State& s = S();
  for (Voice& v : s.voices)
    if (v.owner == a) v.owner = nullptr;  // a one-shot finishes where its source last was
  auto it = s.mains.find(a);
  if (it == s.mains.end()) return;
  if (s.context) alDeleteSources(1, &it->second.id);
  s.mains.erase(it);
}

void Audio::Update() {
  State& s = S();
  if (!s.context) {
    // Silent: nothing to start; the sources' clocks say what would be playing.
    for (AudioSource* a : AudioSource::All()) {
      // Dropped rather than kept, or they would all sound at once when a device is opened later.
      a->playRequested = a->stopRequested = false;
      a->pendingOneShots.clear();
    }
    return;
  }
  if (const Transform* l = ListenerTransform()) {
    glm::vec3 p = l->position(), f = l->forward(), u = l->up();
    alListener3f(AL_POSITION, p.x, p.y, -p.z);
    const ALfloat orient[6] = {f.x, f.y, -f.z, u.x, u.y, -u.z};
    alListenerfv(AL_ORIENTATION, orient);
  }
  for (AudioSource* a : AudioSource::All()) {
    bool live = a->isActiveAndEnabled();
    auto it = s.mains.find(a);
    // A change of clip detaches the old one here, before the upload, so the old sound stops even
    // if the new clip cannot be loaded.
    if (it != s.mains.end() && (a->stopRequested || !live || (a->playRequested && a->clip != it->second.clip))) {
      Detach(it->second.id);
      it->second.clip.reset();
    }
    a->stopRequested = false;
    if (a->playRequested && live && a->clip) {
      if (ALuint buf = BufferOf(a->clip, a->spatialBlend >= 0.5f)) {
        if (it == s.mains.end()) {
          it = s.mains.emplace(a, Main{}).first;
          alGenSources(1, &it->second.id);
        }
        Main& m = it->second;
        // Replaying the same clip skips the detach above, so the source may still be running here
        // and must stop before it takes a buffer.
        alSourceStop(m.id);
        alSourcei(m.id, AL_BUFFER, static_cast<ALint>(buf));
        m.clip = a->clip;
        alSourcei(m.id, AL_LOOPING, a->loop ? AL_TRUE : AL_FALSE);
        Apply(m.id, *a, 1.0f, a->pitch);
        alSourcePlay(m.id);
      }
    } else if (it != s.mains.end() && it->second.clip) {
      // A sound already started follows changes to loop, volume, pitch and position on each
      // update.
      alSourcei(it->second.id, AL_LOOPING, a->loop ? AL_TRUE : AL_FALSE);
      Apply(it->second.id, *a, 1.0f, a->pitch);
    }
    a->playRequested = false;
    for (const AudioSource::OneShot& o : a->pendingOneShots) {
      if (!live) break;
      ALuint buf = BufferOf(o.clip, a->spatialBlend >= 0.5f);
      if (!buf) continue;
      // Takes the first idle voice, else the one with the lowest start number. With 32 voices
      // still playing one-shots 1 to 32, the 33rd cuts off number 1.
      Voice* v = nullptr;
      for (Voice& c : s.voices)
        if (!c.clip || !Playing(c.id)) {
          v = &c;
          break;
        }
      if (!v)
        v = &*std::min_element(s.voices.begin(), s.voices.end(), [](const Voice& x, const Voice& y) { return x.started < y.started; });
      Detach(v->id);
      alSourcei(v->id, AL_BUFFER, static_cast<ALint>(buf));
      alSourcei(v->id, AL_LOOPING, AL_FALSE);
      // Volume and pitch are fixed here for the whole one-shot; the loop over the voices below
      // updates only its position.
      Apply(v->id, *a, o.volume, o.pitch);
      alSourcePlay(v->id);
      v->clip = o.clip;
      v->owner = a;
      v->started = ++s.serial;
    }
    a->pendingOneShots.clear();
  }
  // One-shots follow their sources while they play, stop with them when their object goes
  // inactive, and let go of their clips when done.
  for (Voice& v : s.voices) {
    if (!v.clip) continue;
    if (!Playing(v.id) || (v.owner && !v.owner->isActiveAndEnabled())) {
      Detach(v.id);
      v.clip.reset();
      v.owner = nullptr;
    } else if (v.owner && v.owner->spatialBlend >= 0.5f && v.owner->transform()) {
      Vec(v.id, AL_POSITION, v.owner->transform()->position());
    }
  }
  // Buffers of clips nobody holds any more (their pack was released).
  if (++s.frame % 120 == 0)
    for (auto it = s.buffers.begin(); it != s.buffers.end();) {
      // An expired clip cannot still be attached, since voices and mains hold strong handles to
      // theirs, so its buffers are free to be deleted.
      if (!it->second.clip.expired()) {
        ++it;
        continue;
      }
      FreeBuffer(it->second);
      it = s.buffers.erase(it);
    }
}

// Mixes the next FRAMES frames of the loopback device. OUT needs room for two values per frame, as
// the format is 16-bit stereo: 480 frames fill 960 values.
bool Audio::Render(int16_t* out, int frames) {
  State& s = S();
  if (!s.render || !s.device || frames <= 0) return false;
  s.render(s.device, out, frames);
  return true;
}

}  // namespace engine
