/*
 * Builds mono sounds by summing short layers into one float buffer, then reshaping that buffer in
 * place. The named layer recipes come down to Add, which runs a source through a filter and an
 * envelope and grows the buffer as needed. Noise layers draw from the clip's single generator, so
 * the order of layer calls is part of the result: swapping two changes the samples. Effects and
 * levelling act on what the buffer holds at that moment, so later layers escape them.
 */
#include "tools/sfx/Synth.h"

#include <algorithm>
#include <cmath>

namespace sfx {
namespace {

constexpr float kPi = 3.14159265358979f;

// An RBJ biquad whose coefficients are recomputed every few samples as the cutoff glides.
class Biquad {
 public:
  void Set(Filter type, float hz, float q, float rate) {
    // Keeps the cutoff below half the sample rate, where the formulas stop working; at 44100 Hz
    // the ceiling is 19845 Hz.
    hz = std::clamp(hz, 10.0f, rate * 0.45f);
    float w = 2 * kPi * hz / rate, c = std::cos(w), s = std::sin(w), alpha = s / (2 * q);
    float b0 = 0, b1 = 0, b2 = 0;
    switch (type) {
      case Filter::LowPass: b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2; break;
      case Filter::HighPass: b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2; break;
      case Filter::BandPass: b0 = alpha, b1 = 0, b2 = -alpha; break;  // 0 dB peak gain
      case Filter::None: b0 = 1; break;
    }
    float a0 = 1 + alpha;
    b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0, a1_ = -2 * c / a0, a2_ = (1 - alpha) / a0;
    if (type == Filter::None) b0_ = 1, b1_ = b2_ = a1_ = a2_ = 0;
  }
  // The history holds plain past inputs and outputs, independent of the coefficients, so Set may
  // be called between samples without clearing the filter.
  float Run(float x) {
    float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
    return y;
  }

 private:
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

}  // namespace

// The state must never be zero, since shifts and xors would keep it there; the constructor swaps a
// zero seed for a constant.
uint64_t Rng::Next() {
  s_ ^= s_ >> 12;
  s_ ^= s_ << 25;
  s_ ^= s_ >> 27;
  return s_ * 0x2545F4914F6CDD1Dull;
}

// Keeps the top 24 bits, which a float holds exactly, so the largest result is just under 1 and
// never rounds up to it.
float Rng::Uniform() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }

float Glide::At(float t) const { return time <= 0 ? to : to + (from - to) * std::exp(-t / time); }

// An attack of 0 never reaches the division, because t < 0 has already been ruled out.
float Env::At(float t) const {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  t -= attack;
  if (t < hold) return 1;
  return decay <= 0 ? 0 : std::exp(-(t - hold) / decay);
}

Clip::Clip(float seconds, uint64_t seed, int rate)
    : rate_(rate), s_(static_cast<size_t>(std::max(0.0f, seconds) * rate), 0.0f), rng_(seed) {}

void Clip::Add(const Tone& t) {
  size_t first = static_cast<size_t>(std::max(0.0f, t.at) * rate_);
  size_t n = static_cast<size_t>(t.length * rate_);
  if (first + n > s_.size()) s_.resize(first + n, 0.0f);
  Biquad f;
  float phase = 0, fade = 0.005f * rate_;
  for (size_t i = 0; i < n; ++i) {
    float tt = static_cast<float>(i) / rate_;
    // Recomputing the trigonometry every 16 samples (about 0.36 ms at 44100 Hz) is cheap yet
    // follows the glide; i = 0 sets the filter before its first use.
    if (i % 16 == 0 && t.filter != Filter::None) f.Set(t.filter, t.cutoff.At(tt), t.q, static_cast<float>(rate_));
    float x = 0;
    if (t.source == Source::Noise) {
      x = rng_.Noise();
    } else {
      // Accumulating phase keeps the wave continuous while the pitch glides; wrapping it to one
      // cycle preserves float precision in long layers.
      phase += t.pitch.At(tt) / rate_;
      phase -= std::floor(phase);
      switch (t.source) {
        case Source::Sine: x = std::sin(2 * kPi * phase); break;
        case Source::Triangle: x = 4 * std::fabs(phase - 0.5f) - 1; break;
        default: x = 2 * phase - 1; break;
      }
    }
    if (t.filter != Filter::None) x = f.Run(x);
    float g = t.gain * t.env.At(tt);
    // Ramps down so a layer cut off mid-decay doesn't click. At 44100 Hz the ramp is 220.5
    // samples, so a layer of 100 samples is scaled throughout, starting at 0.45.
    if (static_cast<float>(n - i) < fade) g *= static_cast<float>(n - i) / fade;
    s_[first + i] += x * g;
  }
}

// Samples are added index for index with no resampling, so both clips need the same rate to keep
// pitch and timing.
void Clip::Mix(const Clip& other, float at, float gain) {
  size_t first = static_cast<size_t>(std::max(0.0f, at) * rate_);
  const auto& o = other.samples();
  if (first + o.size() > s_.size()) s_.resize(first + o.size(), 0.0f);
  for (size_t i = 0; i < o.size(); ++i) s_[first + i] += o[i] * gain;
}

void Clip::Crack(float at, float gain, float highpass, float decay) {
  Tone t;
  // Eight decay constants leave the envelope near 0.0003, so little is lost where the layer ends.
  t.at = at, t.length = decay * 8 + 0.002f, t.env = {0.0002f, 0.0003f, decay}, t.gain = gain;
  t.filter = Filter::HighPass, t.cutoff = {highpass, highpass, 1}, t.q = 0.6f;
  Add(t);
}

void Clip::Thump(float at, float hz, float gain, float decay) {
  Tone t;
  t.at = at, t.length = decay * 7, t.env = {0.001f, 0.002f, decay}, t.gain = gain;
  // The pitch starts at 2.5 times its target: for 100 Hz it drops from 250 and is near 155 after
  // one glide constant.
  t.source = Source::Sine, t.pitch = {hz * 2.5f, hz, decay * 0.6f};
  Add(t);
}

void Clip::Body(float at, float cutoff, float decay, float gain) {
  Tone t;
  t.at = at, t.length = decay * 7, t.env = {0.0008f, 0.003f, decay}, t.gain = gain;
  t.filter = Filter::LowPass, t.cutoff = {cutoff, cutoff * 0.25f, decay * 2}, t.q = 0.8f;
  Add(t);
}

void Clip::Ping(float at, float hz, float q, float gain) {
  // A short noise burst rings the band-pass; the ring length grows with Q / frequency.
  float ring = q / (kPi * hz);
  Tone t;
  t.at = at, t.length = 0.002f + ring * 7, t.env = {0.0001f, 0.0008f, 0.0006f}, t.gain = gain * std::sqrt(q) * 1.5f;
  t.filter = Filter::BandPass, t.cutoff = {hz, hz, 1}, t.q = q;
  Add(t);
}

// The ratios are not whole numbers, so the partials don't merge into a musical note: 2000 Hz gives
// 2000, 2940 and 4620.
void Clip::Click(float at, float hz, float gain) {
  Ping(at, hz, 18, gain);
  Ping(at + 0.0007f, hz * 1.47f, 24, gain * 0.7f);
  Ping(at + 0.0011f, hz * 2.31f, 30, gain * 0.45f);
  Crack(at, gain * 0.5f, 3000, 0.0008f);
}

void Clip::Clunk(float at, float hz, float gain) {
  Body(at, hz * 3, 0.012f, gain * 0.9f);
  Ping(at, hz, 9, gain * 0.8f);
  Ping(at + 0.001f, hz * 1.83f, 14, gain * 0.55f);
  Ping(at + 0.002f, hz * 3.7f, 22, gain * 0.35f);
  Crack(at, gain * 0.35f, 2000, 0.0012f);
}

void Clip::Rustle(float at, float len, float hz, float q, float gain) {
  Tone t;
  // Attack and hold take half of LEN; the other half spans 3.3 decay constants, leaving about 4%
  // for the closing fade.
  t.at = at, t.length = len, t.env = {len * 0.35f, len * 0.15f, len * 0.15f}, t.gain = gain;
  t.filter = Filter::BandPass, t.cutoff = {hz * 0.8f, hz * 1.2f, len}, t.q = q;
  Add(t);
}

void Clip::Whoosh(float at, float len, float hz0, float hz1, float gain) {
  Tone t;
  t.at = at, t.length = len, t.env = {len * 0.45f, len * 0.05f, len * 0.15f}, t.gain = gain;
  t.filter = Filter::BandPass, t.cutoff = {hz0, hz1, len * 0.5f}, t.q = 1.6f;
  Add(t);
}

void Clip::Echo(const std::vector<float>& delays, const std::vector<float>& gains, float cutoff) {
  // Each reflection reads this untouched copy, so echoes don't feed one another.
  std::vector<float> dry = s_;
  size_t longest = 0;
  for (float d : delays) longest = std::max(longest, static_cast<size_t>(d * rate_));
  s_.resize(dry.size() + longest, 0.0f);
  for (size_t k = 0; k < delays.size() && k < gains.size(); ++k) {
    Biquad f;
    // Later entries are duller: a cutoff of 4000 gives 4000, 2667, then 2000 Hz.
    f.Set(Filter::LowPass, cutoff / (1 + k * 0.5f), 0.7f, static_cast<float>(rate_));
    size_t d = static_cast<size_t>(delays[k] * rate_);
    for (size_t i = 0; i < dry.size(); ++i) s_[i + d] += f.Run(dry[i]) * gains[k];
  }
}

void Clip::Room(float size, float damping, float wet) {
  // Schroeder's reverberator: parallel damped combs, then two all-passes in series.
  const float combMs[4] = {29.7f, 37.1f, 41.1f, 43.7f};
  const float apMs[2] = {5.0f, 1.7f};
  size_t tailLen = static_cast<size_t>(size * 2.5f * rate_);
  std::vector<float> in = s_;
  in.resize(s_.size() + tailLen, 0.0f);
  std::vector<float> out(in.size(), 0.0f);
  for (float ms : combMs) {
    size_t d = static_cast<size_t>(ms * (0.6f + size) * rate_ / 1000);
    std::vector<float> buf(d, 0.0f);
    // Capping size here holds the feedback at 0.9 or less, so the combs die away however large the
    // room; size still lengthens delays and tail.
    float fb = 0.78f + 0.12f * std::min(size, 1.0f), lp = 0;
    for (size_t i = 0, j = 0; i < in.size(); ++i, j = (j + 1) % d) {
      float y = buf[j];
      // With damping between 0 and 1, this one-pole low-pass makes high frequencies fade faster on
      // every trip round the loop.
      lp = y * (1 - damping) + lp * damping;
      buf[j] = in[i] + lp * fb;
      out[i] += y * 0.25f;
    }
  }
  for (float ms : apMs) {
    size_t d = static_cast<size_t>(ms * rate_ / 1000);
    std::vector<float> buf(d, 0.0f);
    for (size_t i = 0, j = 0; i < out.size(); ++i, j = (j + 1) % d) {
      float b = buf[j], x = out[i];
      buf[j] = x + b * 0.5f;
      out[i] = b - x * 0.5f;
    }
  }
  s_.resize(in.size(), 0.0f);
  for (size_t i = 0; i < s_.size(); ++i) s_[i] += out[i] * wet;
}

void Clip::Saturate(float drive) {
  // Dividing by tanh(drive) maps full scale to full scale while lifting quiet samples: at drive 2,
  // 0.1 becomes about 0.2. Drive must not be 0, which would give 0/0.
  float norm = std::tanh(drive);
  for (float& x : s_) x = std::tanh(x * drive) / norm;
}

void Clip::HighPass(float hz) {
  Biquad f;
  f.Set(Filter::HighPass, hz, 0.707f, static_cast<float>(rate_));
  for (float& x : s_) x = f.Run(x);
}

void Clip::LowPass(float hz) {
  // Two filters because each carries its own history; in series they are about 6 dB down at HZ.
  Biquad a, b;
  a.Set(Filter::LowPass, hz, 0.707f, static_cast<float>(rate_));
  b.Set(Filter::LowPass, hz, 0.707f, static_cast<float>(rate_));
  for (float& x : s_) x = b.Run(a.Run(x));
}

void Clip::Normalize(float db) {
  float peak = 0;
  for (float x : s_) peak = std::max(peak, std::fabs(x));
  if (peak <= 0) return;
  float g = std::pow(10.0f, db / 20) / peak;
  for (float& x : s_) x *= g;
}

void Clip::NormalizeLoudness(float db, float maxPeak) {
  float now = LoudnessDb(s_, rate_), peak = PeakDb(s_);
  // Catches the -200 that LoudnessDb returns for silence, which would otherwise ask for an
  // enormous gain.
  if (now < -150) return;
  // The smaller gain wins. Going from -20 to -14 dB needs 6 dB, but a peak of -3 under a limit of
  // -1 allows 2, so the clip ends at -18.
  float gain = std::min(db - now, maxPeak - peak);
  float g = std::pow(10.0f, gain / 20);
  for (float& x : s_) x *= g;
}

// Scans back from the end, so quiet gaps inside the clip survive; a clip wholly below the
// threshold becomes empty.
void Clip::Trim(float db) {
  float floor = std::pow(10.0f, db / 20);
  size_t end = s_.size();
  while (end > 0 && std::fabs(s_[end - 1]) < floor) --end;
  size_t fade = std::min(end, static_cast<size_t>(0.01f * rate_));
  // Takes back up to 10 ms of the quiet tail to carry the fade; if the clip is loud to its end,
  // the fade falls on audible samples.
  end = std::min(s_.size(), end + fade);
  s_.resize(end);
  for (size_t i = 0; i < fade && i < end; ++i) s_[end - 1 - i] *= static_cast<float>(i) / fade;
}

float PeakDb(const std::vector<float>& s) {
  float peak = 0;
  for (float x : s) peak = std::max(peak, std::fabs(x));
  return peak > 0 ? 20 * std::log10(peak) : -200.0f;
}

float RmsDb(const std::vector<float>& s) {
  double sum = 0;
  for (float x : s) sum += static_cast<double>(x) * x;
  return s.empty() || sum <= 0 ? -200.0f : static_cast<float>(10 * std::log10(sum / s.size()));
}

// Slides a running sum of squares, adding the newest sample and dropping the one leaving the
// window, in double to limit rounding drift.
float LoudnessDb(const std::vector<float>& s, int rate, float window) {
  size_t w = std::max<size_t>(1, static_cast<size_t>(window * rate));
  double sum = 0, best = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    sum += static_cast<double>(s[i]) * s[i];
    if (i >= w) sum -= static_cast<double>(s[i - w]) * s[i - w];
    best = std::max(best, sum);
  }
  // Divides by the full window even for shorter clips, so a 10 ms burst at full scale reads about
  // -7 dB with the default 50 ms.
  return best <= 0 ? -200.0f : static_cast<float>(10 * std::log10(best / w));
}

}  // namespace sfx
