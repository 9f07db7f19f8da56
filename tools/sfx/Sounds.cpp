/*
 * Synthesises the game's sounds from code: each recipe layers clicks, noise bursts and tones into
 * a Clip. Build turns the gun and special tables and the single sounds into SoundDefs, which hold
 * a path, a kind and a closure that makes the clip from a seed hashed from that path. Catalogue
 * keeps the list, Render makes and levels one clip, and RenderOgg encodes it and corrects its peak
 * against the decoded result. As seed and stream serial come from the path, renaming a sound also
 * reseeds its random details.
 */
#include "tools/sfx/Sounds.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Decode.h"
#include "tools/sfx/Ogg.h"

namespace sfx {
namespace {

// How each gun sounds. WEIGHT grows with the calibre (a heavier, longer body and a lower
// thump), BRIGHT raises the crack, TAIL is the decay of the report in seconds.
enum class Action { Rifle, Smg, Pistol, Pump, Drum, Break, Bolt, Clip, Crossbow };
// Selects the recipe in Shot: String and Suppressed have one of their own and return early, while
// the other three share the full blast with additions for Shotgun and Sniper.
enum class Muzzle { Open, Suppressed, Shotgun, Sniper, String };

// One row of the gun table. Muzzle, weight, bright and tail shape the shot; action picks the
// reload recipe and raises the draw sound of pistols; weight also lowers the draw sound of heavy
// guns.
struct Gun {
  const char* name;
  Muzzle muzzle;
  float weight, bright, tail;
  Action action;
  float reload;  // seconds the reload takes in the game
};

// The name becomes part of each sound's path and so of its seed. Reload is 1.8 s except for
// mauser98k (4.0) and toz34 (2.5), whose recipes are written for those longer times.
constexpr Gun kGuns[] = {
    {"ak47", Muzzle::Open, 0.70f, 0.45f, 0.55f, Action::Rifle, 1.8f},
    {"mp5", Muzzle::Open, 0.30f, 0.60f, 0.35f, Action::Smg, 1.8f},
    {"spas12", Muzzle::Shotgun, 0.90f, 0.35f, 0.75f, Action::Pump, 1.8f},
    {"l96", Muzzle::Sniper, 1.00f, 0.70f, 1.20f, Action::Bolt, 1.8f},
    {"colt1911", Muzzle::Open, 0.45f, 0.70f, 0.30f, Action::Pistol, 1.8f},
    {"m4a1", Muzzle::Open, 0.55f, 0.65f, 0.50f, Action::Rifle, 1.8f},
    {"kriss", Muzzle::Open, 0.35f, 0.55f, 0.35f, Action::Smg, 1.8f},
    {"jackhammer", Muzzle::Shotgun, 0.85f, 0.40f, 0.70f, Action::Drum, 1.8f},
    {"vintorez", Muzzle::Suppressed, 0.55f, 0.30f, 0.20f, Action::Rifle, 1.8f},
    {"asval", Muzzle::Suppressed, 0.50f, 0.35f, 0.18f, Action::Rifle, 1.8f},
    {"deagle", Muzzle::Open, 0.80f, 0.60f, 0.50f, Action::Pistol, 1.8f},
    {"mauser98k", Muzzle::Sniper, 0.95f, 0.60f, 1.30f, Action::Clip, 4.0f},
    {"thompson1928a1", Muzzle::Open, 0.45f, 0.45f, 0.40f, Action::Smg, 1.8f},
    {"toz34", Muzzle::Shotgun, 1.00f, 0.30f, 0.85f, Action::Break, 2.5f},
    {"hk416", Muzzle::Open, 0.55f, 0.60f, 0.50f, Action::Rifle, 1.8f},
    {"crossbow", Muzzle::String, 0.40f, 0.40f, 0.40f, Action::Crossbow, 1.8f},
    {"mpx", Muzzle::Open, 0.32f, 0.60f, 0.35f, Action::Smg, 1.8f},
    {"usp", Muzzle::Suppressed, 0.35f, 0.45f, 0.15f, Action::Pistol, 1.8f},
    {"tec9", Muzzle::Open, 0.28f, 0.75f, 0.30f, Action::Smg, 1.8f},
    {"fnscarl", Muzzle::Open, 0.62f, 0.60f, 0.55f, Action::Rifle, 1.8f},
    {"ppsh", Muzzle::Open, 0.40f, 0.65f, 0.38f, Action::Smg, 1.8f},
};

// The specials have a draw sound only; the knives share the built-in knife sounds.
enum class Special { Grenade, Mine, Tomahawk, Contact, Shield };
struct SpecialDef {
  const char* name;
  Special kind;
};
constexpr SpecialDef kSpecials[] = {{"grenade", Special::Grenade},
                                    {"mine", Special::Mine},
                                    {"tomahawk", Special::Tomahawk},
                                    {"contact", Special::Contact},
                                    {"shield", Special::Shield}};

// Joins two 32-bit hashes, of the path and of the path with "#" added, into one 64-bit seed. The
// same path gives the same clip in every run, and numbered variants such as Grass1 and Grass2 get
// different ones.
uint64_t Seed(const std::string& path) { return (static_cast<uint64_t>(SerialFor(path)) << 32) | SerialFor(path + "#"); }

// A filtered burst that leaves source and pitch at Tone's defaults. A Glide reads as start, end
// and seconds taken, so {2200, 900, 0.03f} sweeps the cutoff down within 30 ms.
Tone Noise(float at, float len, Env env, float gain, Filter f, Glide cut, float q) {
  Tone t;
  t.at = at, t.length = len, t.env = env, t.gain = gain, t.filter = f, t.cutoff = cut, t.q = q;
  return t;
}

// A pitched tone. Without the last two arguments it is unfiltered; the filter's q stays at Tone's
// default.
Tone Osc(float at, float len, Env env, float gain, Source s, Glide pitch, Filter f = Filter::None, Glide cut = {}) {
  Tone t;
  t.at = at, t.length = len, t.env = env, t.gain = gain, t.source = s, t.pitch = pitch, t.filter = f, t.cutoff = cut;
  return t;
}

// A gunshot: the crack, the blast body, the thump, a mid punch, then the report's tail in a
// room; snipers add distant reflections, shotguns several fronts at once.
Clip Shot(const Gun& g, uint64_t seed) {
  // The clip outlasts the tail by 0.2 s: 0.75 s for ak47. The tail noise below starts at 4 ms and
  // runs for tail + 0.1 s, so it fits.
  Clip c(g.tail + 0.2f, seed);
  float w = g.weight, b = g.bright;
  // A crossbow has no blast: a falling saw tone stands for the string and a whoosh for the bolt.
  // It returns before any of the gunshot layers.
  if (g.muzzle == Muzzle::String) {
    c.Click(0, 2400, 0.5f);
    c.Add(Osc(0.002f, 0.35f, {0.0005f, 0.005f, 0.07f}, 0.9f, Source::Saw, {210, 150, 0.05f}, Filter::LowPass, {2600, 700, 0.08f}));
    c.Thump(0.001f, 95, 0.7f, 0.03f);
    c.Whoosh(0.01f, 0.22f, 900, 2600, 0.35f);
    c.Room(0.3f, 0.5f, 0.15f);
    return c;
  }
  if (g.muzzle == Muzzle::Suppressed) {
    // A muffled cough and the loud mechanism: what is left of a shot through a silencer.
    c.Crack(0, 0.18f, 2500, 0.0015f);
    // Brighter guns get a higher body and heavier ones a longer one: vintorez (0.30, 0.55) comes
    // to 1280 Hz and 0.0155 s.
    c.Body(0.0005f, 1100 + 600 * b, 0.010f + 0.01f * w, 1.0f);
    c.Thump(0, 110 - 30 * w, 0.45f, 0.02f);
    c.Add(Noise(0.001f, 0.12f, {0.002f, 0.004f, 0.02f}, 0.35f, Filter::BandPass, {2200, 900, 0.03f}, 1.2f));
    c.Click(0.006f, 2100, 0.9f);
    c.Clunk(0.045f, 900, 0.55f);
    c.Room(0.25f, 0.5f, 0.12f);
    return c;
  }
  // A shotgun has five cracks. The first is at time 0 and full level, and the other four follow
  // 0.8 to 7 ms later at 0.35 to 0.6, which smears the attack. The random draws come from the
  // clip's seeded generator, so changing their number or order changes what follows.
  int fronts = g.muzzle == Muzzle::Shotgun ? 5 : 1;
  for (int i = 0; i < fronts; ++i) {
    float at = i == 0 ? 0 : c.rng().Range(0.0008f, 0.007f);
    c.Crack(at, i == 0 ? 1.0f : c.rng().Range(0.35f, 0.6f), 1200 + 3200 * b, 0.0018f + 0.0022f * (1 - b));
  }
  // Brightness raises the body's frequency and weight lowers it: ak47 gets 3600 + 990 - 1260 =
  // 3330 Hz, the lighter mp5 4380 Hz.
  c.Body(0.0004f, 3600 + 2200 * b - 1800 * w, 0.012f + 0.035f * w, 1.1f);
  // Weight makes the thump lower, louder and longer: 62 Hz at weight 1, 83 Hz for ak47 at 0.7 and
  // 111 Hz for mp5 at 0.3.
  c.Thump(0, 62 + 70 * (1 - w), 0.7f + 0.5f * w, 0.025f + 0.05f * w);
  c.Add(Noise(0.001f, 0.3f, {0.001f, 0.004f, 0.025f + 0.04f * w}, g.muzzle == Muzzle::Shotgun ? 0.9f : 0.55f, Filter::BandPass,
              {1100, 420, 0.05f}, 0.9f));
  // The tail's decay and its darkening scale with g.tail, so one table value stretches the whole
  // report: ak47 decays over 0.55 * 0.28 = 0.154 s.
  c.Add(Noise(0.004f, g.tail + 0.1f, {0.012f, 0.0f, g.tail * 0.28f}, 0.22f + 0.08f * w, Filter::LowPass,
              {2200 - 600 * w, 260, g.tail * 0.35f}, 0.7f));
  if (g.muzzle == Muzzle::Sniper) {
    // The report comes back from far walls: distinct, darker slaps after the shot.
    c.Echo({0.19f, 0.41f, 0.66f}, {0.45f, 0.28f, 0.15f}, 1800);
    // The bolt worked between shots.
    c.Click(0.62f, 2000, 0.13f);
    c.Rustle(0.66f, 0.12f, 1800, 1.2f, 0.05f);
    // Even the last bolt sound, at 0.8 s, lies well inside the sniper clips, which run 1.4 and 1.5
    // s. Its level stays low so that it sits under the report.
    c.Clunk(0.8f, 750, 0.12f);
  }
  // Weight drives the room and saturation values too: ak47 gets 0.56 here and 2.3 below.
  c.Room(0.35f + 0.3f * w, 0.45f, g.muzzle == Muzzle::Sniper ? 0.1f : 0.18f);
  c.Saturate(1.6f + w);
  c.HighPass(40);
  return c;
}

// Drawing a gun: cloth, a grip, the safety or a slide touched.
Clip Draw(const Gun& g, uint64_t seed) {
  Clip c(0.5f, seed);
  // A factor on the frequencies, not a frequency: a pistol's click goes from 2500 to 3250 Hz.
  float low = g.action == Action::Pistol ? 1.3f : 1.0f;
  c.Rustle(0, 0.22f, 1600, 0.8f, 0.35f);
  c.Click(0.2f, 2500 * low, 0.6f);
  // The comparison is strict, so ak47 at exactly 0.70 still gets the lighter 560 Hz clunk; deagle
  // at 0.80 gets 420 * 1.3 = 546 Hz.
  c.Clunk(0.3f, (g.weight > 0.7f ? 420 : 560) * low, 0.55f);
  return c;
}

// All specials share the opening rustle, and the switch adds the object's own material on top.
Clip DrawSpecial(Special s, uint64_t seed) {
  Clip c(0.5f, seed);
  c.Rustle(0, 0.2f, 1500, 0.8f, 0.3f);
  switch (s) {
    case Special::Grenade:
    case Special::Contact:
      c.Ping(0.16f, 3300, 60, 0.35f);
      c.Ping(0.19f, 4650, 70, 0.25f);
      c.Clunk(0.24f, 650, 0.45f);
      // The contact grenade is the plain grenade plus a short 2 kHz beep that sets it apart.
      if (s == Special::Contact) c.Add(Osc(0.32f, 0.09f, {0.002f, 0.05f, 0.01f}, 0.25f, Source::Sine, {2000, 2000, 1}));
      break;
    case Special::Mine:
      c.Ping(0.18f, 950, 5, 0.6f);
      c.Ping(0.29f, 1250, 6, 0.5f);
      break;
    case Special::Tomahawk:
      c.Whoosh(0.12f, 0.22f, 500, 1500, 0.5f);
      c.Ping(0.3f, 340, 4, 0.6f);
      break;
    case Special::Shield:
      c.Clunk(0.15f, 260, 0.8f);
      c.Ping(0.152f, 610, 35, 0.35f);
      c.Ping(0.154f, 1490, 45, 0.2f);
      break;
  }
  return c;
}

// A magazine change: release, out, in and seated, then the bolt or slide; the times follow
// the reload's length in the game.
Clip Reload(const Gun& g, bool single, uint64_t seed) {
  // SINGLE is the one-round reload, which lasts 1.2 s whatever the table says.
  float r = single ? 1.2f : g.reload;
  Clip c(r + 0.2f, seed);
  // The magazine recipe is laid out for a 1.8 s reload; k stretches its start times to the actual
  // length. Recipes with fixed times below don't use it and suit only reloads about as long as the
  // present ones.
  float k = r / 1.8f;
  // HZ is a pitch factor around 1: with 1.15 the 380 Hz clunk becomes 437 Hz. Only the start times
  // scale with k, not the lengths of the sounds.
  auto magChange = [&](float hz) {
    c.Click(0.10f * k, 1800 * hz, 0.6f);
    c.Rustle(0.14f * k, 0.24f, 1300 * hz, 1.0f, 0.35f);
    c.Clunk(0.42f * k, 380 * hz, 0.35f);
    c.Rustle(0.82f * k, 0.2f, 1500 * hz, 1.0f, 0.35f);
    c.Clunk(1.02f * k, 560 * hz, 1.0f);
  };
  // AT is in final seconds, so callers apply k themselves. The gaps inside the motion stay fixed,
  // as a bolt moves equally fast in a long reload.
  auto bolt = [&](float at, float hz) {
    c.Click(at, 2300 * hz, 0.7f);
    c.Rustle(at + 0.02f, 0.1f, 2000 * hz, 1.3f, 0.3f);
    c.Clunk(at + 0.14f, 820 * hz, 0.9f);
  };
  switch (g.action) {
    case Action::Rifle:
      magChange(1.0f);
      bolt(1.36f * k, 1.0f);
      break;
    case Action::Smg:
      magChange(1.15f);
      bolt(1.38f * k, 1.2f);
      break;
    case Action::Drum:
      // A drum is bigger than a box magazine, so its factors lie below 1.
      magChange(0.8f);
      bolt(1.36f * k, 0.85f);
      break;
    // Fixed times: every pistol in the table reloads in 1.8 s, and the closing clunk comes at 1.4
    // s.
    case Action::Pistol:
      c.Click(0.1f, 2600, 0.6f);
      c.Rustle(0.16f, 0.18f, 1700, 1.0f, 0.3f);
      c.Rustle(0.7f, 0.16f, 1700, 1.0f, 0.3f);
      c.Clunk(0.86f, 720, 0.9f);
      c.Click(1.3f, 2900, 0.6f);
      c.Clunk(1.4f, 950, 0.9f);
      break;
    case Action::Pump:
      // Four shells, started at 0.2, 0.5, 0.8 and 1.1 s. The last one clicks in at 1.17 s, ahead
      // of the pump stroke at 1.42 s.
      for (int i = 0; i < 4; ++i) {
        float at = 0.2f + i * 0.3f;
        c.Rustle(at, 0.08f, 1400, 1.2f, 0.3f);
        c.Click(at + 0.07f, 1500, 0.8f);
        c.Ping(at + 0.072f, 880, 12, 0.25f);  // the brass of the shell
      }
      c.Rustle(1.42f, 0.1f, 1100, 1.0f, 0.4f);
      c.Clunk(1.5f, 480, 1.0f);
      c.Clunk(1.66f, 560, 1.0f);
      break;
    // Opened, two pings for the empty shells, two rustle-and-click pairs for the fresh ones, then
    // closed at 1.95 s, within the 2.5 s of toz34.
    case Action::Break:
      c.Click(0.1f, 1900, 0.6f);
      c.Clunk(0.2f, 360, 0.9f);
      c.Ping(0.5f, 1250, 14, 0.35f);
      c.Ping(0.56f, 1180, 14, 0.3f);
      c.Rustle(0.9f, 0.12f, 1400, 1.2f, 0.3f);
      c.Click(1.05f, 1500, 0.7f);
      c.Rustle(1.3f, 0.12f, 1400, 1.2f, 0.3f);
      c.Click(1.45f, 1500, 0.7f);
      c.Clunk(1.95f, 330, 1.0f);
      c.Click(1.97f, 2100, 0.5f);
      break;
    // The bolt is worked twice, before and after the magazine change; only the second time scales
    // with k.
    case Action::Bolt:
      bolt(0.1f, 0.95f);
      magChange(1.0f);
      bolt(1.45f * k, 0.95f);
      break;
    case Action::Clip:
      // Bolt up and back, rounds pressed in (one, or five from a clip), bolt forward and down.
      c.Click(0.1f, 2000, 0.6f);
      c.Rustle(0.15f, 0.12f, 1900, 1.3f, 0.35f);
      c.Clunk(0.28f, 780, 0.8f);
      // One round goes in at 0.5 to 0.6 s, just before the bolt closes at 0.65 s. The full reload
      // below presses rounds from 1.0 to 2.6 s and rings the clip away at 3.1 s.
      if (single) {
        c.Rustle(0.5f, 0.1f, 1500, 1.3f, 0.3f);
        c.Click(0.6f, 1700, 0.8f);
      } else {
        c.Ping(0.7f, 2600, 30, 0.3f);  // the clip into its guide
        for (int i = 0; i < 5; ++i) {
          float at = 1.0f + i * 0.38f;
          c.Rustle(at, 0.09f, 1500, 1.3f, 0.25f);
          c.Click(at + 0.08f, 1650, 0.7f);
        }
        c.Ping(3.1f, 2400, 30, 0.3f);
      }
      {
        // Counted back from the end so that both lengths close alike: 0.65 s for the single round
        // and 3.45 s for the 4 s reload.
        float at = r - 0.55f;
        c.Rustle(at, 0.12f, 1900, 1.3f, 0.35f);
        c.Clunk(at + 0.14f, 720, 1.0f);
        c.Click(at + 0.3f, 2200, 0.6f);
      }
      break;
    case Action::Crossbow: {
      // The string drawn back with a creak, the latch, the bolt laid in.
      c.Add(Osc(0.1f, 0.7f, {0.3f, 0.2f, 0.1f}, 0.25f, Source::Saw, {45, 70, 0.5f}, Filter::LowPass, {900, 1500, 0.5f}));
      c.Rustle(0.1f, 0.7f, 1200, 0.9f, 0.2f);
      c.Click(0.86f, 1900, 0.9f);
      c.Rustle(1.1f, 0.2f, 2200, 1.2f, 0.3f);
      c.Click(1.35f, 2400, 0.6f);
      break;
    }
  }
  return c;
}

// The blade leaving its sheath is narrow noise swept from 2.4 to 7 kHz; two high pings 1 ms apart
// let the steel ring at the end.
Clip KnifeDraw(uint64_t seed) {
  Clip c(0.55f, seed);
  c.Rustle(0, 0.12f, 1400, 0.8f, 0.2f);
  c.Add(Noise(0.06f, 0.32f, {0.05f, 0.12f, 0.06f}, 0.8f, Filter::BandPass, {2400, 7000, 0.18f}, 5));
  c.Ping(0.3f, 5200, 80, 0.25f);
  c.Ping(0.301f, 7350, 90, 0.18f);
  return c;
}

Clip KnifeSlash(uint64_t seed) {
  Clip c(0.35f, seed);
  c.Whoosh(0, 0.28f, 450, 1600, 1.0f);
  c.Whoosh(0.03f, 0.22f, 1200, 3200, 0.35f);
  c.LowPass(5000);  // air moving, not hiss
  return c;
}

// The hit comes 50 ms in, after a short swing, so body and thump must share that start time. No
// ping is used: flesh does not ring.
Clip KnifeBody(uint64_t seed) {
  Clip c(0.3f, seed);
  c.Whoosh(0, 0.08f, 700, 1400, 0.3f);
  c.Body(0.05f, 650, 0.03f, 1.0f);
  c.Thump(0.05f, 85, 0.9f, 0.045f);
  c.Add(Noise(0.055f, 0.14f, {0.005f, 0.01f, 0.03f}, 0.35f, Filter::BandPass, {900, 500, 0.05f}, 1.5f));
  return c;
}

// The impact is at time 0. Three pings at unrelated pitches, each 0.5 ms after the last, blend
// into one metallic ring rather than a chord.
Clip KnifeWall(uint64_t seed) {
  Clip c(0.45f, seed);
  c.Crack(0, 0.9f, 2600, 0.002f);
  c.Body(0, 2200, 0.02f, 0.8f);
  c.Ping(0.0005f, 2350, 45, 0.4f);
  c.Ping(0.001f, 3720, 60, 0.3f);
  c.Ping(0.0015f, 5930, 75, 0.2f);
  c.Room(0.3f, 0.4f, 0.15f);
  return c;
}

Clip Explosion(uint64_t seed) {
  Clip c(2.8f, seed);
  c.Crack(0, 1.0f, 700, 0.005f);
  c.Thump(0, 42, 1.3f, 0.22f);
  c.Body(0, 1900, 0.11f, 1.2f);
  c.Add(Noise(0.005f, 2.6f, {0.02f, 0.05f, 0.65f}, 0.8f, Filter::LowPass, {700, 110, 0.9f}, 0.8f));
  // Debris raining down.
  for (int i = 0; i < 34; ++i) {
    float at = c.rng().Range(0.15f, 1.6f);
    // Later debris is quieter: at 0.8 s the factor is 0.25 * e^-1 = 0.092, then scaled at random
    // by 0.4 to 1.
    float g = 0.25f * std::exp(-at / 0.8f) * c.rng().Range(0.4f, 1.0f);
    c.Ping(at, c.rng().Range(900, 4200), c.rng().Range(4, 12), g);
  }
  c.Room(0.9f, 0.4f, 0.3f);
  c.Saturate(2.6f);
  c.HighPass(28);
  return c;
}

// Two events: the pin pulled at 0 and a second, longer-ringing pair of pings at 0.11 s.
Clip GrenadePin(uint64_t seed) {
  Clip c(0.4f, seed);
  c.Click(0, 3200, 0.7f);
  c.Ping(0.001f, 4700, 90, 0.35f);
  c.Ping(0.11f, 2900, 110, 0.45f);
  c.Ping(0.111f, 6150, 130, 0.25f);
  return c;
}

// The class skill going off: a rising sweep with three radar pings in a large space.
Clip Ultimate(uint64_t seed) {
  Clip c(1.7f, seed);
  c.Add(Osc(0, 1.1f, {0.04f, 0.45f, 0.25f}, 0.55f, Source::Sine, {220, 1250, 0.55f}));
  // Both ends of this sweep are 1.5 times those of the sine above and take the same 0.55 s, so the
  // two rise a fifth apart all the way. Change one and the other must follow.
  c.Add(Osc(0, 1.1f, {0.06f, 0.4f, 0.25f}, 0.22f, Source::Triangle, {330, 1875, 0.55f}, Filter::LowPass, {3000, 3000, 1}));
  // The pings start at 0.2, 0.44 and 0.68 s and overlap, as each lasts 0.5 s.
  for (int i = 0; i < 3; ++i) c.Add(Osc(0.2f + i * 0.24f, 0.5f, {0.002f, 0.01f, 0.09f}, 0.4f, Source::Sine, {1320, 1320, 1}));
  c.Add(Noise(0, 0.9f, {0.3f, 0.2f, 0.2f}, 0.12f, Filter::BandPass, {1500, 6000, 0.5f}, 2));
  c.Room(1.0f, 0.3f, 0.35f);
  return c;
}

// The kill confirmation: two short bell notes a fifth apart.
Clip KillConfirm(uint64_t seed) {
  Clip c(0.55f, seed);
  for (auto [at, hz] : {std::pair{0.0f, 988.0f}, std::pair{0.085f, 1480.0f}}) {
    c.Add(Osc(at, 0.4f, {0.002f, 0.01f, 0.09f}, 0.6f, Source::Sine, {hz, hz, 1}));
    // An overtone at 2.76 times the note, not a whole multiple, makes the sine sound like a struck
    // bell; it dies sooner than the note, as a bell's upper partials do.
    c.Add(Osc(at, 0.2f, {0.001f, 0.0f, 0.03f}, 0.15f, Source::Sine, {hz * 2.76f, hz * 2.76f, 1}));
  }
  c.Room(0.3f, 0.4f, 0.15f);
  return c;
}

Clip Pickup(uint64_t seed) {
  Clip c(0.35f, seed);
  c.Rustle(0, 0.1f, 2000, 1.0f, 0.35f);
  c.Click(0.06f, 2300, 0.8f);
  c.Clunk(0.12f, 700, 0.7f);
  return c;
}

// A stab of a filtered saw chord with a snare-like hit.
void Stab(Clip& c, float at, std::initializer_list<float> hz, float hold, float decay, float gain) {
  // GAIN is per note, so a chord with more notes is louder. Each note has a second saw 0.4 %
  // sharp: 440 Hz beats against 441.76 Hz about 1.8 times a second, which thickens it. The length
  // allows five decay times after the hold for the fade.
  for (float f : hz) {
    c.Add(Osc(at, hold + decay * 5, {0.008f, hold, decay}, gain, Source::Saw, {f, f, 1}, Filter::LowPass, {3200, 1200, hold + decay}));
    c.Add(Osc(at, hold + decay * 5, {0.008f, hold, decay}, gain * 0.5f, Source::Saw, {f * 1.004f, f * 1.004f, 1}, Filter::LowPass,
              {2800, 1000, hold + decay}));
  }
  c.Add(Noise(at, 0.25f, {0.001f, 0.01f, 0.05f}, gain * 1.4f, Filter::BandPass, {2500, 1500, 0.1f}, 0.8f));
}

// Three short stabs climb at 0.18 s intervals into a held A major chord; the thump shares the last
// stab's start of 0.54 s and must move with it.
Clip RoundStart(uint64_t seed) {
  Clip c(2.2f, seed);
  Stab(c, 0.0f, {220, 330}, 0.05f, 0.06f, 0.3f);
  Stab(c, 0.18f, {277, 415}, 0.05f, 0.06f, 0.3f);
  Stab(c, 0.36f, {330, 494}, 0.05f, 0.06f, 0.3f);
  Stab(c, 0.54f, {440, 554, 659}, 0.5f, 0.3f, 0.3f);
  c.Thump(0.54f, 55, 0.6f, 0.12f);
  c.Room(0.8f, 0.4f, 0.3f);
  return c;
}

Clip MatchEnd(uint64_t seed) {
  Clip c(3.2f, seed);
  Stab(c, 0.0f, {392, 494, 587}, 0.3f, 0.12f, 0.28f);
  Stab(c, 0.5f, {330, 415, 494}, 0.3f, 0.12f, 0.28f);
  // Four notes instead of three, so the gain per note is a little lower.
  Stab(c, 1.0f, {220, 440, 554, 659}, 0.9f, 0.45f, 0.26f);
  c.Thump(1.0f, 50, 0.7f, 0.2f);
  c.Room(1.0f, 0.4f, 0.35f);
  return c;
}

enum class Floor { Concrete, Metal, Grass, Sand };

// One footstep: heel then toe, the surface's own colour on top; each variant is jittered.
Clip Footstep(Floor f, uint64_t seed) {
  Clip c(0.3f, seed);
  // A reference to the clip's own generator, so that the draws here advance the same seeded
  // sequence.
  Rng& r = c.rng();
  // One pitch factor per step keeps the surface's partials in proportion while variants differ by
  // up to 10 %. The toe lands 30 to 45 ms after the heel.
  float j = r.Range(0.9f, 1.1f), toe = r.Range(0.03f, 0.045f);
  switch (f) {
    case Floor::Concrete:
      c.Body(0, 650 * j, 0.016f, 1.0f);
      c.Body(toe, 850 * j, 0.01f, 0.5f);
      c.Crack(0, 0.12f, 3200, 0.0015f);
      c.Rustle(0, 0.07f, 3600 * j, 1.2f, 0.12f);
      c.Room(0.2f, 0.5f, 0.1f);
      break;
    case Floor::Metal:
      c.Body(0, 900 * j, 0.013f, 0.8f);
      c.Body(toe, 1000 * j, 0.009f, 0.4f);
      c.Ping(0.001f, 380 * j, 25, 0.35f);
      c.Ping(0.0015f, 1150 * j, 35, 0.22f);
      c.Ping(0.002f, 2450 * j, 45, 0.12f);
      c.Ping(toe, 1150 * j, 35, 0.1f);
      c.Room(0.25f, 0.4f, 0.12f);
      break;
    case Floor::Grass:
      c.Body(0, 380 * j, 0.02f, 0.5f);
      c.Rustle(0, 0.15f, 2800 * j, 0.9f, 0.7f);
      // Fourteen very short pings scattered over 130 ms make the crackle of stalks.
      for (int i = 0; i < 14; ++i) c.Ping(r.Range(0, 0.13f), r.Range(2000, 6000), 3, r.Range(0.04f, 0.12f));
      break;
    case Floor::Sand:
      c.Body(0, 480 * j, 0.025f, 0.55f);
      c.Rustle(0, 0.16f, 1500 * j, 0.9f, 0.35f);
      for (int i = 0; i < 45; ++i) {
        float at = r.Range(0, 0.15f);
        // Grains thin out as the foot settles: the level factor falls from 1 at the start to 0.25
        // at 0.15 s.
        c.Crack(at, r.Range(0.05f, 0.2f) * (1 - at / 0.2f), r.Range(1800, 5000), 0.0006f);
      }
      break;
  }
  c.HighPass(60);
  return c;
}

// Target for NormalizeLoudness in Render. Surfaces range from dense thuds to sparse crackle, and
// equal peaks would make them unequally loud.
constexpr float kFootstepLoudness = -24.5f;

// Peak levels (dBFS) by kind: shots at full scale; footsteps well below them.
float PeakFor(Kind k, const std::string& path) {
  switch (k) {
    // The quieter guns are found by name in the path, not by their Muzzle value, so a new
    // suppressed gun needs an entry here as well.
    case Kind::Shot: return path.find("vintorez") != std::string::npos || path.find("asval") != std::string::npos ||
                                    path.find("usp") != std::string::npos || path.find("crossbow") != std::string::npos
                                ? -2.0f
                                : -1.0f;
    case Kind::Explosion: return -1.0f;
    case Kind::Blade: return -3.0f;
    case Kind::Mechanism: return -6.0f;
    case Kind::Signal: return -4.0f;
    case Kind::Footstep: return -12.0f;
  }
  return -6.0f;
}

std::vector<SoundDef> Build() {
  std::vector<SoundDef> out;
  // The seed is fixed from the path here and kept in the closure with the recipe, so making a
  // sound again, in whatever order, gives the same clip.
  auto add = [&](std::string path, Kind kind, std::function<Clip(uint64_t)> f) {
    uint64_t seed = Seed(path);
    out.push_back({path, kind, [f, seed] { return f(seed); }});
  };
  for (const Gun& g : kGuns) {
    std::string base = std::string("Sounds/w/s_") + g.name;
    // The gun is captured by value, so the stored closure doesn't depend on the loop variable.
    add(base + "_fire_0", Kind::Shot, [g](uint64_t s) { return Shot(g, s); });
    add(base + "_draw_0", Kind::Mechanism, [g](uint64_t s) { return Draw(g, s); });
    add(base + "_reload_0", Kind::Mechanism, [g](uint64_t s) { return Reload(g, false, s); });
    // Only the clip-fed rifle reloads one round at a time.
    if (g.action == Action::Clip) add(base + "_reload_1", Kind::Mechanism, [g](uint64_t s) { return Reload(g, true, s); });
  }
  for (const SpecialDef& s : kSpecials) {
    Special kind = s.kind;
    add(std::string("Sounds/w/s_") + s.name + "_draw_0", Kind::Mechanism, [kind](uint64_t seed) { return DrawSpecial(kind, seed); });
  }
  add("Sounds/knife_draw", Kind::Blade, KnifeDraw);
  add("Sounds/knife_slash", Kind::Blade, KnifeSlash);
  add("Sounds/knife_body", Kind::Blade, KnifeBody);
  add("Sounds/knife_wall", Kind::Blade, KnifeWall);
  add("Sounds/explode", Kind::Explosion, Explosion);
  add("Sounds/grenade_pin", Kind::Mechanism, GrenadePin);
  add("Sounds/ult2", Kind::Signal, Ultimate);
  add("Sounds/crouk-3", Kind::Signal, KillConfirm);
  add("Sounds/pickup", Kind::Mechanism, Pickup);
  // The lower-case folder is part of the path, and the hashes are case-sensitive: changing it
  // would give another seed and serial.
  add("sounds/bg_start", Kind::Signal, RoundStart);
  add("sounds/bg_end", Kind::Signal, MatchEnd);
  struct Steps {
    const char* folder;
    Floor floor;
    int count;
  };
  for (const Steps& st : {Steps{"Concrete", Floor::Concrete, 3}, Steps{"Metal", Floor::Metal, 3}, Steps{"Grass", Floor::Grass, 4},
                          Steps{"Sand", Floor::Sand, 3}}) {
    // Files are numbered from 1: Concrete1 to Concrete3, but Grass1 to Grass4.
    for (int i = 1; i <= st.count; ++i) {
      Floor f = st.floor;
      add(std::string("Sounds/footsteps/") + st.folder + "/" + st.folder + std::to_string(i), Kind::Footstep,
          [f](uint64_t s) { return Footstep(f, s); });
    }
  }
  return out;
}

}  // namespace

const std::vector<SoundDef>& Catalogue() {
  // Built on the first call and kept until exit, so references into the list stay valid.
  static const std::vector<SoundDef> all = Build();
  return all;
}

Clip Render(const SoundDef& d) {
  Clip c = d.make();
  // Footsteps are levelled by loudness (about 18 dB under a shot's), everything else by peak.
  if (d.kind == Kind::Footstep) c.NormalizeLoudness(kFootstepLoudness, -6.0f);
  else c.Normalize(PeakFor(d.kind, d.path));
  // Comes after levelling, so the threshold meets the clip at its final level.
  c.Trim(-56);
  return c;
}

std::vector<uint8_t> RenderOgg(const SoundDef& d) {
  Clip c = Render(d);
  // Measured on the finished clip rather than taken from PeakFor, so it also holds for footsteps,
  // which are levelled by loudness.
  float limit = PeakDb(c.samples());
  std::vector<uint8_t> ogg = EncodeOgg(c.samples(), c.rate(), 0.3f, SerialFor(d.path));
  // A lossy codec overshoots on sharp transients: measure what a player's decoder will give and
  // turn the clip down until it peaks where it was meant to.
  for (int pass = 0; pass < 4 && !ogg.empty(); ++pass) {
    engine::AudioClipPtr back = engine::DecodeOgg(d.path, ogg, nullptr);
    // A stream that can't be decoded again is given up as empty. An empty stream from the encoder
    // skips the loop and is returned as it is.
    if (!back) return {};
    int peak = 0;
    for (int16_t v : back->samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    // How many dB the decoded peak lies above the intended one; max(1, peak) keeps silence from
    // reaching log10(0). With a limit of -1 dB, a peak of 32000 is -0.21 dB and so 0.79 dB over.
    float over = 20 * std::log10(std::max(1, peak) / 32768.0f) - limit;
    if (over <= 0.2f) break;
    // Takes off 0.1 dB more than the excess to land just under the limit: 0.79 dB over gives a
    // factor of about 0.90. Anything within 0.2 dB was accepted above.
    float g = std::pow(10.0f, -(over + 0.1f) / 20);
    // Scales the samples in place, so corrections add up from pass to pass, and each encoding
    // starts from the clip rather than from decoded audio.
    for (float& x : c.samples()) x *= g;
    ogg = EncodeOgg(c.samples(), c.rate(), 0.3f, SerialFor(d.path));
  }
  return ogg;
}

}  // namespace sfx
