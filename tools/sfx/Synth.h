// The building blocks of our synthesised sounds: a mono clip of float samples, seeded noise,
// oscillators, envelopes, gliding filters and the whole-clip effects (echo, room, level).
#pragma once
#include <cstdint>
#include <vector>

namespace sfx {

/// A deterministic generator (xorshift64*): the same seed gives the same sound everywhere.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t Next();
  /// Uniform in [0, 1).
  float Uniform();
  /// Uniform in [lo, hi).
  float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
  /// Uniform in [-1, 1).
  float Noise() { return Uniform() * 2.0f - 1.0f; }

 private:
  uint64_t s_;
};

/// A value that glides exponentially from FROM towards TO with time constant TIME (seconds).
struct Glide {
  float from = 1000, to = 1000, time = 1;
  float At(float t) const;
};

/// Linear attack, a hold at full level, then exponential decay with time constant DECAY.
struct Env {
  float attack = 0.0005f, hold = 0, decay = 0.05f;
  float At(float t) const;
};

enum class Source { Noise, Sine, Triangle, Saw };
enum class Filter { None, LowPass, HighPass, BandPass };

/// One layer of a sound: a source through a (gliding) filter, shaped by an envelope.
struct Tone {
  float at = 0;        // start, seconds into the clip
  float length = 0.1f; // seconds; the layer fades out over its last 5 ms
  Env env;
  float gain = 1;
  Source source = Source::Noise;
  Glide pitch{100, 100, 1};  // oscillators
  Filter filter = Filter::None;
  Glide cutoff{1000, 1000, 1};
  float q = 0.707f;
};

/// A mono clip being built.
class Clip {
 public:
  Clip(float seconds, uint64_t seed, int rate = 44100);

  int rate() const { return rate_; }
  float seconds() const { return static_cast<float>(s_.size()) / rate_; }
  std::vector<float>& samples() { return s_; }
  const std::vector<float>& samples() const { return s_; }
  Rng& rng() { return rng_; }

  /// Mixes one layer in; the clip grows when the layer runs past its end.
  void Add(const Tone& t);
  /// Mixes another clip in at AT seconds with GAIN.
  void Mix(const Clip& other, float at, float gain);

  // Common layers, built from Add.
  /// The supersonic crack and muzzle blast front: a very short bright noise burst.
  void Crack(float at, float gain, float highpass, float decay = 0.0025f);
  /// A falling sine kick: the pressure punch of a shot or an impact.
  void Thump(float at, float hz, float gain, float decay);
  /// Low-passed noise whose cutoff falls: the body of a blast.
  void Body(float at, float cutoff, float decay, float gain);
  /// A resonance struck by a tiny impulse: metal, plastic, wood depending on FREQ and Q.
  void Ping(float at, float hz, float q, float gain);
  /// A small mechanical click: a few inharmonic pings and a noise tick.
  void Click(float at, float hz, float gain);
  /// A heavier mechanical clunk (magazine seated, bolt home).
  void Clunk(float at, float hz, float gain);
  /// Band-passed noise swelling and fading over LEN: cloth, grass, a slide moving.
  void Rustle(float at, float len, float hz, float q, float gain);
  /// A swept band of noise: the air of a swing.
  void Whoosh(float at, float len, float hz0, float hz1, float gain);

  // Whole-clip effects.
  /// Discrete reflections: each delay (s) with its gain, low-passed at CUTOFF.
  void Echo(const std::vector<float>& delays, const std::vector<float>& gains, float cutoff);
  /// A small room (four combs and two all-passes) mixed in at WET.
  void Room(float size, float damping, float wet);
  /// Gentle tanh saturation with DRIVE (>= 1): weight without hard clipping.
  void Saturate(float drive);
  /// High-passes the whole clip (removes rumble and DC below HZ).
  void HighPass(float hz);
  /// Low-passes the whole clip twice over (a steep roll-off above HZ).
  void LowPass(float hz);
  /// Scales to a peak of DB dBFS.
  void Normalize(float db);
  /// Scales to a loudness (LoudnessDb) of DB, but never above a peak of MAXPEAK dBFS.
  void NormalizeLoudness(float db, float maxPeak);
  /// Cuts the tail once it stays below DB dBFS, ending with a short fade.
  void Trim(float db);

 private:
  int rate_;
  std::vector<float> s_;
  Rng rng_;
};

/// The peak and RMS levels of SAMPLES in dBFS (full scale 1.0).
float PeakDb(const std::vector<float>& samples);
float RmsDb(const std::vector<float>& samples);
/// The loudest RMS level over any WINDOW seconds of SAMPLES: how loud a clip sounds at its
/// strongest, whatever its length.
float LoudnessDb(const std::vector<float>& samples, int rate, float window = 0.05f);

}  // namespace sfx
