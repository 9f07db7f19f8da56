// The built-in sounds as the build wrote them: every clip decodes, lasts as long as what it is,
// is neither silent nor clipped, sits at its level, and the set stays small and reproducible.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/assets/Decode.h"
#include "tools/sfx/Sounds.h"

namespace {

// PATH is the catalogue name without its extension. A file that cannot be opened gives an empty
// vector and no error, because an iterator on a failed stream equals the end iterator.
std::vector<uint8_t> ReadBuilt(const std::string& path) {
  std::ifstream in(std::string(VOLTRANE_BIN_DIR) + "/data/" + path + ".ogg", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The levels start at -200 dB, far below the limits tested, so a default entry counts as silence
// and not as full scale.
struct Measured {
  float seconds = 0, peakDb = -200, loudnessDb = -200;
  size_t clipped = 0;
};

Measured Measure(const engine::AudioClip& c) {
  Measured m;
  m.seconds = c.length();
  std::vector<float> f(c.samples.size());
  // Dividing by 32768 puts the samples between -1 and just under 1. The clip test takes both ends
  // of the 16-bit range, 32767 and -32768; std::abs works on an int here, so the lowest value does
  // not overflow.
  for (size_t i = 0; i < f.size(); ++i) {
    f[i] = c.samples[i] / 32768.0f;
    if (std::abs(c.samples[i]) >= 32767) ++m.clipped;
  }
  m.peakDb = sfx::PeakDb(f);
  m.loudnessDb = sfx::LoudnessDb(f, c.sampleRate);
  return m;
}

bool Has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The longest a clip of each kind may sensibly last.
float MaxSeconds(sfx::Kind k) {
  switch (k) {
    case sfx::Kind::Shot: return 2.5f;
    case sfx::Kind::Mechanism: return 4.5f;
    case sfx::Kind::Blade: return 0.8f;
    case sfx::Kind::Explosion: return 5.0f;
    case sfx::Kind::Footstep: return 0.6f;
    case sfx::Kind::Signal: return 5.0f;
  }
  // A kind with no case above gets this limit.
  return 5;
}

// Reads and decodes the whole catalogue once for the suite, as decoding for each test would repeat
// the slow part. A path ends up either in failures or in the three maps of results, so the tests
// check measured before they judge a clip.
class BuiltSounds : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const sfx::SoundDef& d : sfx::Catalogue()) {
      std::vector<uint8_t> bytes = ReadBuilt(d.path);
      // Adds the encoded size before decoding, so a damaged file still counts towards the size of
      // the set.
      total += bytes.size();
      std::string err;
      engine::AudioClipPtr clip = engine::DecodeOgg(d.path, bytes, &err);
      if (!clip) {
        // An empty reason is replaced, so the failure message has something to print after the
        // path.
        failures[d.path] = err.empty() ? "missing" : err;
        continue;
      }
      rates[d.path] = clip->sampleRate;
      channels[d.path] = clip->channels;
      measured[d.path] = Measure(*clip);
    }
  }
  // Static because SetUpTestSuite runs without a fixture object, and because gtest makes a new
  // fixture for each test while these results must last.
  static inline std::map<std::string, Measured> measured;
  static inline std::map<std::string, std::string> failures;
  static inline std::map<std::string, int> rates, channels;
  static inline size_t total = 0;
};

}  // namespace

TEST_F(BuiltSounds, EveryClipDecodesMonoAtItsLengthNeitherSilentNorClipped) {
  // The message reads failures.begin(), which is valid only when the map has an entry. gtest
  // evaluates the streamed part only if the check fails, and then there is one.
  EXPECT_TRUE(failures.empty()) << failures.size() << " clips failed, e.g. " << failures.begin()->first << ": "
                                << failures.begin()->second;
  for (const sfx::SoundDef& d : sfx::Catalogue()) {
    // Clips that failed are already reported above. Indexing the map for one would insert a
    // default entry and report it again as too short and silent.
    if (!measured.count(d.path)) continue;
    const Measured& m = measured[d.path];
    EXPECT_EQ(channels[d.path], 1) << d.path;
    EXPECT_TRUE(rates[d.path] == 44100 || rates[d.path] == 22050) << d.path;
    EXPECT_GE(m.seconds, 0.1f) << d.path;
    EXPECT_LE(m.seconds, MaxSeconds(d.kind)) << d.path;
    EXPECT_GT(m.loudnessDb, -40.0f) << d.path << " is all but silent";
    EXPECT_LE(m.clipped, 2u) << d.path << " clips";
    // -0.3 dBFS is about 0.97 of full scale.
    EXPECT_LT(m.peakDb, -0.3f) << d.path;
  }
}

TEST_F(BuiltSounds, ShotsPeakNearFullScaleAndFootstepsSitWellBelowThem) {
  float shotSum = 0;
  int shots = 0;
  for (const sfx::SoundDef& d : sfx::Catalogue()) {
    if (!measured.count(d.path)) continue;
    const Measured& m = measured[d.path];
    // These weapons are matched by a part of the path. They are left out of both the peak check
    // and the average, which would otherwise drop and shift the footstep limits with it.
    bool quiet = Has(d.path, "vintorez") || Has(d.path, "asval") || Has(d.path, "usp") || Has(d.path, "crossbow");
    if (d.kind == sfx::Kind::Shot && !quiet) {
      // About -1 dBFS: the encoder's overshoot is taken back, which may cost a decibel more.
      EXPECT_GT(m.peakDb, -2.5f) << d.path;
      shotSum += m.loudnessDb;
      ++shots;
    }
  }
  // Also keeps the division below from running on zero shots.
  ASSERT_GT(shots, 10);
  float shot = shotSum / shots;
  for (const sfx::SoundDef& d : sfx::Catalogue()) {
    if (d.kind != sfx::Kind::Footstep || !measured.count(d.path)) continue;
    // Positive when the footstep is quieter. With shots averaging -12 dB, a step at -30 dB is 18
    // below and passes; the range of 14 to 22 dB is roughly 5 to 13 times less amplitude.
    float below = shot - measured[d.path].loudnessDb;
    EXPECT_GT(below, 14.0f) << d.path;
    EXPECT_LT(below, 22.0f) << d.path;
  }
}

TEST_F(BuiltSounds, PistolsAreShorterThanRiflesAndSnipersLongest) {
  // Builds the full path from the short weapon name: "ak47" reads Sounds/w/s_ak47_fire_0, the
  // first fire clip.
  auto len = [](const char* w) { return measured[std::string("Sounds/w/s_") + w + "_fire_0"].seconds; };
  EXPECT_LT(len("colt1911"), len("ak47"));
  EXPECT_LT(len("ak47"), len("l96"));
  EXPECT_LT(len("m4a1"), len("mauser98k"));
  for (const char* w : {"ak47", "m4a1", "spas12", "toz34", "deagle"}) {
    EXPECT_LT(len(w), len("l96")) << w;
  }
  // The suppressed guns are short coughs, not reports.
  EXPECT_LT(len("asval"), 0.8f);
}

// The limit is 5 MiB, 5242880 bytes, for the encoded files together.
TEST_F(BuiltSounds, TheSetIsSmall) { EXPECT_LT(total, 5u * 1024 * 1024); }

// Compares two renders with each other and then with the built file. The first check finds a
// recipe that varies from run to run, the second a build made from other recipes.
TEST(Sounds, SameRecipeSameBytesAsTheBuild) {
  for (const char* path : {"Sounds/w/s_toz34_fire_0", "Sounds/footsteps/Sand/Sand2", "Sounds/explode"}) {
    const sfx::SoundDef* def = nullptr;
    for (const auto& d : sfx::Catalogue())
      if (d.path == path) def = &d;
    ASSERT_TRUE(def) << path;
    std::vector<uint8_t> a = sfx::RenderOgg(*def);
    EXPECT_EQ(a, sfx::RenderOgg(*def)) << path;
    EXPECT_EQ(a, ReadBuilt(path)) << path;
  }
}

// The names the game plays: each weapon's clips where it has them, the shared ones, the
// footsteps by floor with the variants the roster picks from.
TEST(Sounds, TheCatalogueHasEveryNameTheGamePlays) {
  std::set<std::string> paths;
  // insert reports false for a path already in the set, so this loop both fills the set and finds
  // duplicates.
  for (const auto& d : sfx::Catalogue()) EXPECT_TRUE(paths.insert(d.path).second) << "twice: " << d.path;
  for (const char* w : {"ak47", "mp5", "spas12", "l96", "colt1911", "m4a1", "kriss", "jackhammer", "vintorez", "asval", "deagle",
                        "mauser98k", "thompson1928a1", "toz34", "hk416", "crossbow", "mpx", "usp", "tec9", "fnscarl", "ppsh"}) {
    for (const char* c : {"_fire_0", "_draw_0", "_reload_0"}) EXPECT_TRUE(paths.count(std::string("Sounds/w/s_") + w + c)) << w << c;
  }
  EXPECT_TRUE(paths.count("Sounds/w/s_mauser98k_reload_1"));
  // The lookup is exact and minds case, so the two lower-case "sounds/" names must stay as they
  // are.
  for (const char* s : {"Sounds/knife_draw", "Sounds/knife_slash", "Sounds/knife_body", "Sounds/knife_wall", "Sounds/explode",
                        "Sounds/ult2", "Sounds/grenade_pin", "Sounds/crouk-3", "Sounds/pickup", "sounds/bg_start", "sounds/bg_end"}) {
    EXPECT_TRUE(paths.count(s)) << s;
  }
  // Variants count from 1 and repeat the floor's name: the last one for grass is
  // Sounds/footsteps/Grass/Grass4.
  for (auto [floor, n] : {std::pair{"Concrete", 3}, std::pair{"Metal", 3}, std::pair{"Grass", 4}, std::pair{"Sand", 3}}) {
    for (int i = 1; i <= n; ++i) {
      EXPECT_TRUE(paths.count(std::string("Sounds/footsteps/") + floor + "/" + floor + std::to_string(i))) << floor << i;
    }
  }
}
