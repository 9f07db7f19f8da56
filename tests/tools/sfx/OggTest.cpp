// The OGG Vorbis path end to end: what our encoder writes, the engine's decoder reads back as
// the same sound, alone and inside a content pack.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/Decode.h"
#include "engine/assets/Pack.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "tests/support/PackMaker.h"
#include "tools/sfx/Ogg.h"

namespace {

// The count is truncated to whole samples: 0.5 s at 22050 Hz gives 11025. The result is one
// channel of floats between -amp and amp, so stereo tests interleave it themselves.
std::vector<float> Sine(float hz, float seconds, int rate, float amp) {
  std::vector<float> s(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = amp * std::sin(2 * 3.14159265f * hz * static_cast<float>(i) / rate);
  return s;
}

// Rising zero crossings per second: the pitch of a pure tone.
float Pitch(const engine::AudioClip& c) {
  int crossings = 0;
  // Starts at 1 because each sample is compared with the one before it. Counting just the step
  // from below zero to zero or above gives one crossing per cycle, not two.
  for (size_t i = 1; i < c.samples.size(); ++i)
    if (c.samples[i - 1] < 0 && c.samples[i] >= 0) ++crossings;
  // A 0.5 s tone of 440 Hz has about 220 rising crossings, and 220 / 0.5 gives back 440. One
  // crossing missed at either end moves the answer by 1 / length, here 2 Hz.
  return crossings / c.length();
}

}  // namespace

TEST(Ogg, DecodesWhatWeEncodeAtItsRateLengthPitchAndLevel) {
  struct Case {
    int rate;
    float hz, seconds, amp;
  };
  // The cases vary rate, pitch, length and level together, so a value fixed inside the encoder or
  // decoder would fail at least one of them.
  for (const Case& k : {Case{22050, 440, 0.5f, 0.5f}, Case{44100, 1000, 1.25f, 0.25f}, Case{44100, 110, 0.05f, 0.9f}}) {
    std::vector<uint8_t> ogg = sfx::EncodeOgg(Sine(k.hz, k.seconds, k.rate, k.amp), k.rate, 0.3f, 7);
    ASSERT_FALSE(ogg.empty());
    std::string err;
    engine::AudioClipPtr clip = engine::DecodeOgg("tone", ogg, &err);
    ASSERT_TRUE(clip) << err;
    EXPECT_EQ(clip->name, "tone");
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->sampleRate, k.rate);
    // Two milliseconds is about 44 samples at 22050 Hz and 88 at 44100 Hz, so padding left from a
    // whole Vorbis block would be noticed.
    EXPECT_NEAR(clip->length(), k.seconds, 0.002f) << k.hz;
    // The 0.05 s case holds only 5.5 cycles of 110 Hz. One crossing more or less would move the
    // pitch by 20 Hz, far past the 2% allowed, so short clips skip this check.
    if (k.seconds > 0.2f) {
      EXPECT_NEAR(Pitch(*clip), k.hz, k.hz * 0.02f);
    }
    int16_t peak = 0;
    for (int16_t v : clip->samples) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
    // Vorbis is lossy, so the peak is compared within a margin and not sample for sample.
    EXPECT_NEAR(peak / 32767.0f, k.amp, 0.05f) << k.hz;
  }
}

TEST(Ogg, SameSamplesSameBytesAndTheSerialIsOurs) {
  auto s = Sine(300, 0.3f, 44100, 0.5f);
  std::vector<uint8_t> a = sfx::EncodeOgg(s, 44100, 0.3f, 1234), b = sfx::EncodeOgg(s, 44100, 0.3f, 1234);
  EXPECT_EQ(a, b);
  // Guards the fixed offsets read below; a shorter result ends the test here.
  ASSERT_GT(a.size(), 18u);
  // An Ogg page header keeps the stream serial at bytes 14 to 17, lowest byte first. The top byte
  // is widened to unsigned before the shift, so that a value of 0x80 or more does not land in the
  // sign bit of an int.
  uint32_t serial = a[14] | (a[15] << 8) | (a[16] << 16) | (uint32_t(a[17]) << 24);  // first page header
  EXPECT_EQ(serial, 1234u);
  EXPECT_NE(sfx::SerialFor("Sounds/a"), sfx::SerialFor("Sounds/b"));
}

TEST(Ogg, DamagedStreamsAreRefusedWithAReason) {
  std::vector<uint8_t> ogg = sfx::EncodeOgg(Sine(440, 0.3f, 22050, 0.5f), 22050, 0.3f, 1);
  // Cutting 60 bytes removes the first Ogg page, which holds the Vorbis identification header,
  // while the later pages stay mostly whole. That is a different failure from bytes with no Ogg
  // page in them at all.
  std::vector<uint8_t> noHeader(ogg.begin() + 60, ogg.end());
  std::vector<uint8_t> garbage(4000, 0x5A);
  for (const auto& bytes : {noHeader, garbage, std::vector<uint8_t>{}}) {
    std::string err;
    EXPECT_FALSE(engine::DecodeOgg("x", bytes, &err));
    EXPECT_FALSE(err.empty());
    // Cleared so that the reason left by DecodeOgg cannot satisfy the check on OpenOgg.
    err.clear();
    EXPECT_FALSE(engine::OpenOgg("x", bytes, &err)) << "a clip kept as its file is checked when it is read";
    EXPECT_FALSE(err.empty());
  }
}

TEST(Ogg, APackCarriesAClipToItsAudioList) {
  std::vector<uint8_t> ogg = sfx::EncodeOgg(Sine(440, 0.4f, 22050, 0.5f), 22050, 0.3f, 3);
  auto bytes = testing_support::PackMaker("soundpack").Audio("beep", ogg).Zip();
  std::string err;
  auto pack = engine::Pack::Open(bytes, &err);
  ASSERT_TRUE(pack) << err;
  ASSERT_EQ(pack->audio.size(), 1u);
  EXPECT_EQ(pack->audio[0]->name, "beep");
  // The length has to come from the file itself, since the samples have not been decoded at this
  // point.
  EXPECT_NEAR(pack->audio[0]->length(), 0.4f, 0.002f);
  EXPECT_TRUE(pack->audio[0]->samples.empty()) << "kept as its file until it is played";
}

// A clip read from a file holds only the file; its samples are decoded when asked for (the
// same as decoding at once) and can be dropped and decoded again.
TEST(Ogg, AnOpenedClipDecodesOnDemandToTheSameSamples) {
  for (int channels : {1, 2}) {
    std::vector<float> s = Sine(440, 0.3f, 22050, 0.5f);
    if (channels == 2) {
      std::vector<float> both;
      // The right channel is the left one negated, so a decoder that mixed the two down would
      // return near silence instead of the tone.
      for (float v : s) both.insert(both.end(), {v, -v});
      s = both;
    }
    std::vector<uint8_t> ogg = sfx::EncodeOgg(s, 22050, 0.3f, 5, channels);
    std::string err;
    engine::AudioClipPtr eager = engine::DecodeOgg("tone", ogg, &err);
    ASSERT_TRUE(eager) << err;
    engine::AudioClipPtr lazy = engine::OpenOgg("tone", ogg, &err);
    ASSERT_TRUE(lazy) << err;
    EXPECT_TRUE(lazy->samples.empty());
    EXPECT_EQ(lazy->channels, channels);
    // The size counts values over all channels, not frames: 6615 stereo frames make 13230.
    EXPECT_EQ(lazy->size(), eager->samples.size());
    EXPECT_FLOAT_EQ(lazy->length(), eager->length());
    ASSERT_TRUE(lazy->LoadSamples());
    EXPECT_EQ(lazy->samples, eager->samples);
    lazy->DropSamples();
    EXPECT_TRUE(lazy->samples.empty());
    EXPECT_EQ(lazy->size(), eager->samples.size()) << "its length is known without the samples";
    ASSERT_TRUE(lazy->LoadSamples());
    EXPECT_EQ(lazy->samples, eager->samples);
    // This clip came from DecodeOgg and has no file to decode again, so dropping must leave it as
    // it was.
    eager->DropSamples();
    EXPECT_EQ(eager->samples.size(), lazy->samples.size()) << "a clip without its file keeps its samples";
  }
}

// Played through the device, an opened clip is heard, its samples are given up once the device
// has its copy, and a positional play of a stereo clip (a mono copy) decodes them again.
TEST(Ogg, AnOpenedClipIsHeardAndLeavesItsSamplesToTheDevice) {
  constexpr int kRate = 22050;
  std::vector<float> s;
  // Both channels carry the same signal here, so the mono copy of the positional play keeps its
  // level. Opposite channels would cancel out in it.
  for (float v : Sine(441, 1.0f, kRate, 0.5f)) s.insert(s.end(), {v, v});
  std::string err;
  engine::AudioClipPtr clip = engine::OpenOgg("tone", sfx::EncodeOgg(s, kRate, 0.3f, 9, 2), &err);
  ASSERT_TRUE(clip) << err;
  ASSERT_TRUE(engine::Audio::OpenLoopback(kRate));
  engine::Audio::SetVolume(1.0f);
  engine::GameObject::Create("ears")->AddComponent<engine::AudioListener>();
  auto* src = engine::GameObject::Create("speaker")->AddComponent<engine::AudioSource>();
  src->clip = clip;
  // Looping keeps the tone going for as long as a measurement needs it, whatever the clip's
  // length.
  src->loop = true;
  // Returns the RMS level of 0.2 s of output, where 1 is full scale. Update runs first so that the
  // device knows of the Play before it renders. The buffer holds 4410 stereo frames, or 8820
  // values.
  auto level = [&] {
    engine::Audio::Update();
    std::vector<int16_t> buf(static_cast<size_t>(kRate / 5) * 2);
    EXPECT_TRUE(engine::Audio::Render(buf.data(), kRate / 5));
    double sum = 0;
    // Measures the second half alone, which leaves the first 0.1 s for the sound to start. A sine
    // of amplitude 0.5 has an RMS near 0.35, so the 0.1 asked for below leaves room for panning
    // and distance.
    for (size_t i = buf.size() / 2; i < buf.size(); ++i) sum += double(buf[i]) * buf[i];
    return std::sqrt(sum / static_cast<double>(buf.size() / 2)) / 32768;
  };
  struct Case {
    const char* what;
    float spatial;
  };
  for (const Case& c : {Case{"flat (the stereo copy)", 0.0f}, Case{"positional (a mono copy)", 1.0f}}) {
    src->spatialBlend = c.spatial;
    src->gameObject()->transform.localPosition = {0, 0, 1};
    src->Play();
    EXPECT_GT(level(), 0.1) << c.what;
    // The samples must be gone after the first pass too, so the second pass can be heard only if
    // the clip decodes itself again.
    EXPECT_TRUE(clip->samples.empty()) << c.what;
    src->Stop();
  }
  // Scene, audio and time are shared by the whole process, so they are reset for the tests that
  // follow. The scene goes first, while the device its source plays on is still open.
  engine::Scene::Clear();
  engine::Audio::Close();
  engine::Time::Reset();
}
