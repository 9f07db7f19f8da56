// Sound through OpenAL Soft's loopback device: the mixed samples are measured, so volumes,
// distance attenuation, panning, pitch and one-shots are checked on what a player would hear.
#include "engine/audio/Audio.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Used for the clip and the device alike, so at pitch 1 no resampling is needed and kRate frames
// last one second.
constexpr int kRate = 44100;

// One second of a mono sine (generated here: no encoder is needed to test the mixer).
AudioClipPtr Sine(float hz, float amplitude = 0.25f) {
  auto c = std::make_shared<AudioClip>();
  c->name = "sine";
  c->channels = 1;
  c->sampleRate = kRate;
  c->samples.resize(kRate);
  // At 441 Hz a period is exactly 100 samples, and the clip holds 441 whole periods, so it loops
  // without a click that would disturb the measurements. Amplitude 0.25 leaves headroom when
  // sounds add up.
  for (int i = 0; i < kRate; ++i)
    c->samples[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(32767 * amplitude * std::sin(6.2831853 * hz * i / kRate)));
  return c;
}

struct Heard {
  double left = 0, right = 0;  // RMS of each channel, full scale = 1
  int crossings = 0;           // rising zero crossings of the left channel
  // Averages the power of both channels, so the level does not depend on how a given power is
  // split between them: 0.3 and 0.4 give sqrt(0.25 / 2) = 0.354.
  double both() const { return std::sqrt((left * left + right * right) / 2); }
};

// Opens a loopback device with a listener at the origin for each test and closes it afterwards.
// Volume and clock are global, so TearDown resets them for later tests. The tests place a looping
// tone with Source, measure it with Listen and mostly compare ratios of two measurements, which
// keeps them free of the mixer's absolute level.
struct AudioFixture : ::testing::Test {
  GameObject* ears = nullptr;
  AudioClipPtr tone = Sine(441);

  void SetUp() override {
    ASSERT_TRUE(Audio::OpenLoopback(kRate));
    Audio::SetVolume(1.0f);
    ears = GameObject::Create("ears");
    ears->AddComponent<AudioListener>();
  }
  void TearDown() override {
    Scene::Clear();
    Audio::Close();
    Audio::SetVolume(1.0f);
    Time::Reset();
  }

  AudioSource* Source(glm::vec3 pos, float spatial, float volume = 1.0f) {
    GameObject* o = GameObject::Create("speaker");
    o->transform.localPosition = pos;
    auto* s = o->AddComponent<AudioSource>();
    s->clip = tone;
    s->loop = true;
    s->spatialBlend = spatial;
    s->volume = volume;
    s->minDistance = 1;
    s->maxDistance = 8;
    return s;
  }

  // Runs the device's frame step, then listens for 0.1 s after the onset.
  Heard Listen() {
    // The tests change plain fields such as volume and position; this call hands them to the
    // device, so it must come before rendering.
    Audio::Update();
    std::vector<int16_t> buf(static_cast<size_t>(kRate / 5) * 2);
    EXPECT_TRUE(Audio::Render(buf.data(), kRate / 5));
    Heard h;
    // The buffer has 8820 stereo frames, or 17640 samples. Half of that is sample 8820, the start
    // of frame 4410: an even index, so buf[i] is the left channel.
    size_t from = buf.size() / 2, n = 0;
    int16_t prev = 0;
    for (size_t i = from; i + 1 < buf.size(); i += 2, ++n) {
      // Summed as double, because thousands of squares of up to 2^30 would overflow an int.
      h.left += double(buf[i]) * buf[i];
      h.right += double(buf[i + 1]) * buf[i + 1];
      if (prev < 0 && buf[i] >= 0) ++h.crossings;
      prev = buf[i];
    }
    h.left = std::sqrt(h.left / n) / 32768;
    h.right = std::sqrt(h.right / n) / 32768;
    return h;
  }

  // The speaker must be gone before the next Listen, or its loop would be mixed into that
  // measurement. The pointer must not be used afterwards.
  void Remove(AudioSource* s) {
    GameObject::Destroy(s->gameObject());
    Scene::CollectDestroyed();
  }
};

}  // namespace

TEST_F(AudioFixture, PositionalLevelFallsAsMinOverDistanceUpToTheMaximum) {
  AudioSource* ref = Source({0, 0, 1}, 1);
  ref->Play();
  double atMin = Listen().both();
  Remove(ref);
  ASSERT_GT(atMin, 0.05);
  // The gain is 1 over the distance held between 1 and 8: 0.5 m counts as 1 and gives 1, 4 m gives
  // 0.25, and 16 m counts as 8 and gives 0.125.
  struct Case {
    float distance;
    double gain;
  } cases[] = {{0.5f, 1}, {2, 0.5}, {4, 0.25}, {8, 0.125}, {16, 0.125} /* past the maximum: stays */, {40, 0.125}};
  for (const Case& c : cases) {
    AudioSource* s = Source({0, 0, c.distance}, 1);
    s->Play();
    double level = Listen().both();
    EXPECT_NEAR(level / atMin, c.gain, 0.02) << "at " << c.distance << " m";
    Remove(s);
  }
}

TEST_F(AudioFixture, VolumesMultiplyAndFlatSourcesIgnoreDistance) {
  AudioSource* flat = Source({0, 0, 0}, 0);
  flat->Play();
  double full = Listen().both();
  ASSERT_GT(full, 0.05);
  // The same source keeps playing through all rows, so each change must be heard without another
  // Play. Source and global volume multiply: 0.5 * 0.5 = 0.25.
  struct Case {
    float source, global;
    glm::vec3 at;
    double gain;
  } cases[] = {{0.5f, 1, {0, 0, 0}, 0.5}, {0.25f, 1, {0, 0, 0}, 0.25}, {1, 0.5f, {0, 0, 0}, 0.5},
               {0.5f, 0.5f, {0, 0, 0}, 0.25}, {1, 1, {0, 0, 100}, 1} /* flat: far away is as loud */, {0, 1, {0, 0, 0}, 0}};
  for (const Case& c : cases) {
    flat->volume = c.source;
    flat->gameObject()->transform.localPosition = c.at;
    Audio::SetVolume(c.global);
    EXPECT_NEAR(Listen().both() / full, c.gain, 0.02) << c.source << " x " << c.global;
  }
}

TEST_F(AudioFixture, PanningFollowsTheListenersFacing) {
  // At yaw 0 the listener faces +Z with +X to the right. Yaw 90 turns it to face +X, which puts +Z
  // on its left and -Z on its right.
  struct Case {
    glm::vec3 source;
    float listenerYaw;
    bool rightLouder;
  } cases[] = {{{3, 0, 0}, 0, true}, {{-3, 0, 0}, 0, false}, {{3, 0, 0}, 180, false}, {{0, 0, 3}, 90, false}, {{0, 0, -3}, 90, true}};
  for (const Case& c : cases) {
    ears->transform.SetLocalEulerAngles({0, c.listenerYaw, 0});
    AudioSource* s = Source(c.source, 1);
    s->Play();
    Heard h = Listen();
    double louder = c.rightLouder ? h.right : h.left, softer = c.rightLouder ? h.left : h.right;
    EXPECT_GT(louder, 2 * softer) << c.source.x << "," << c.source.z << " yaw " << c.listenerYaw;
    Remove(s);
  }
}

TEST_F(AudioFixture, PitchOneShotsAndStopAreHeard) {
  AudioSource* s = Source({0, 0, 0}, 0);
  s->loop = false;
  s->Play();
  Heard normal = Listen();
  EXPECT_TRUE(s->isPlaying());
  s->pitch = 2;
  s->Play();
  Heard high = Listen();
  // The measured 0.1 s holds about 44 periods of 441 Hz and about 88 at double pitch. Counting
  // crossings works whatever the level.
  EXPECT_NEAR(double(high.crossings) / normal.crossings, 2.0, 0.1);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_LT(Listen().both(), 1e-3);
  // A one-shot plays over a silent source and does not count as its clip playing.
  s->pitch = 1;
  s->PlayOneShot(tone, 0.5f);
  Heard shot = Listen();
  EXPECT_NEAR(shot.both() / normal.both(), 0.5, 0.03);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Audio::playingOneShots(), 1);
  // An object that goes inactive falls silent.
  s->Play();
  // The one-shot from above has played only 0.2 s of its second, so near silence here means that
  // it has stopped too, not just the clip.
  s->gameObject()->SetActive(false);
  EXPECT_LT(Listen().both(), 1e-3);
}

TEST_F(AudioFixture, PlayOnAwakeSoundsEachTimeTheObjectIsActivated) {
  GameObject* o = GameObject::Create("explosion");
  // Made inactive before the source is added, so that nothing starts until the first activation
  // below.
  o->SetActive(false);
  auto* s = o->AddComponent<AudioSource>();
  s->clip = tone;
  s->playOnAwake = true;
  EXPECT_LT(Listen().both(), 1e-3);
  for (int round = 0; round < 2; ++round) {  // a pooled object, used twice
    o->SetActive(true);
    EXPECT_GT(Listen().both(), 0.05) << round;
    o->SetActive(false);
    EXPECT_LT(Listen().both(), 1e-3) << round;
  }
}

TEST_F(AudioFixture, StereoClipsArePlacedLikeMonoOnesAndManyOneShotsShareTheVoices) {
  // A two-channel clip of the same tone in both channels.
  auto stereo = std::make_shared<AudioClip>(*tone);
  stereo->channels = 2;
  stereo->samples.clear();
  // Interleaved pairs: twice the samples at two channels still last one second. OpenAL places only
  // mono buffers in space, so a stereo clip needs extra work in the engine to be positional.
  for (int16_t v : tone->samples) stereo->samples.insert(stereo->samples.end(), {v, v});
  AudioSource* s = Source({0, 0, 1}, 1);
  s->clip = stereo;
  s->Play();
  double near = Listen().both();
  s->gameObject()->transform.localPosition = {0, 0, 4};
  s->Play();
  double far = Listen().both();
  ASSERT_GT(near, 0.05);
  EXPECT_NEAR(far / near, 0.25, 0.02) << "a positional stereo clip falls off with distance";
  s->gameObject()->transform.localPosition = {3, 0, 0};
  s->Play();
  Heard side = Listen();
  EXPECT_GT(side.right, 2 * side.left) << "and is placed";
  s->Stop();
  // Forty shots at once: the newest 32 play, none fails.
  for (int i = 0; i < 40; ++i) s->PlayOneShot(tone, 0.02f);
  // The level does not matter here; the call runs the update and the mixer with all the shots
  // requested, before the voices are counted.
  Listen();
  EXPECT_EQ(Audio::playingOneShots(), 32);
}

// Uses no fixture, so it clears the scene and the clock itself. Without a device the end of a clip
// can only come from Time::time: 1.1 s is past the clip's 44100 samples at 44100 Hz.
TEST(AudioSilent, WithoutADeviceSourcesKeepTimeAndNothingFails) {
  Audio::Open(false);
  EXPECT_FALSE(Audio::active());
  GameObject* o = GameObject::Create("speaker");
  auto* s = o->AddComponent<AudioSource>();
  s->clip = Sine(441);
  s->Play();
  s->PlayOneShot(s->clip);
  Audio::Update();
  EXPECT_TRUE(s->isPlaying());
  Time::time += 1.1f;  // past the one-second clip
  EXPECT_FALSE(s->isPlaying());
  int16_t buf[64];
  EXPECT_FALSE(Audio::Render(buf, 32));
  Scene::Clear();
  Time::Reset();
}
