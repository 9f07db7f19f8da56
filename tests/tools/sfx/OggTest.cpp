// The OGG Vorbis path end to end: what our encoder writes, the engine's decoder reads back as
// the same sound, alone and inside a content pack.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/Decode.h"
#include "engine/assets/Pack.h"
#include "tests/support/PackMaker.h"
#include "tools/sfx/Ogg.h"

namespace {

std::vector<float> Sine(float hz, float seconds, int rate, float amp) {
  std::vector<float> s(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = amp * std::sin(2 * 3.14159265f * hz * static_cast<float>(i) / rate);
  return s;
}

// Rising zero crossings per second: the pitch of a pure tone.
float Pitch(const engine::AudioClip& c) {
  int crossings = 0;
  for (size_t i = 1; i < c.samples.size(); ++i)
    if (c.samples[i - 1] < 0 && c.samples[i] >= 0) ++crossings;
  return crossings / c.length();
}

}  // namespace

TEST(Ogg, DecodesWhatWeEncodeAtItsRateLengthPitchAndLevel) {
  struct Case {
    int rate;
    float hz, seconds, amp;
  };
  for (const Case& k : {Case{22050, 440, 0.5f, 0.5f}, Case{44100, 1000, 1.25f, 0.25f}, Case{44100, 110, 0.05f, 0.9f}}) {
    std::vector<uint8_t> ogg = sfx::EncodeOgg(Sine(k.hz, k.seconds, k.rate, k.amp), k.rate, 0.3f, 7);
    ASSERT_FALSE(ogg.empty());
    std::string err;
    engine::AudioClipPtr clip = engine::DecodeOgg("tone", ogg, &err);
    ASSERT_TRUE(clip) << err;
    EXPECT_EQ(clip->name, "tone");
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->sampleRate, k.rate);
    EXPECT_NEAR(clip->length(), k.seconds, 0.002f) << k.hz;
    if (k.seconds > 0.2f) {
      EXPECT_NEAR(Pitch(*clip), k.hz, k.hz * 0.02f);
    }
    int16_t peak = 0;
    for (int16_t v : clip->samples) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
    EXPECT_NEAR(peak / 32767.0f, k.amp, 0.05f) << k.hz;
  }
}

TEST(Ogg, SameSamplesSameBytesAndTheSerialIsOurs) {
  auto s = Sine(300, 0.3f, 44100, 0.5f);
  std::vector<uint8_t> a = sfx::EncodeOgg(s, 44100, 0.3f, 1234), b = sfx::EncodeOgg(s, 44100, 0.3f, 1234);
  EXPECT_EQ(a, b);
  ASSERT_GT(a.size(), 18u);
  uint32_t serial = a[14] | (a[15] << 8) | (a[16] << 16) | (uint32_t(a[17]) << 24);  // first page header
  EXPECT_EQ(serial, 1234u);
  EXPECT_NE(sfx::SerialFor("Sounds/a"), sfx::SerialFor("Sounds/b"));
}

TEST(Ogg, DamagedStreamsAreRefusedWithAReason) {
  std::vector<uint8_t> ogg = sfx::EncodeOgg(Sine(440, 0.3f, 22050, 0.5f), 22050, 0.3f, 1);
  std::vector<uint8_t> noHeader(ogg.begin() + 60, ogg.end());
  std::vector<uint8_t> garbage(4000, 0x5A);
  for (const auto& bytes : {noHeader, garbage, std::vector<uint8_t>{}}) {
    std::string err;
    EXPECT_FALSE(engine::DecodeOgg("x", bytes, &err));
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
  EXPECT_NEAR(pack->audio[0]->length(), 0.4f, 0.002f);
}
