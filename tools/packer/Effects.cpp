#include "tools/packer/Effects.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/scene/Transform.h"
#include "tools/packer/Model.h"
#include "tools/packer/Textures.h"
#include "tools/packer/Weapons.h"

namespace packer {

using engine::BillboardDesc;
using engine::ObjectTemplate;
using engine::ParticlesDesc;
using engine::TemplateNode;
using engine::TexturePtr;
using glm::vec2;
using glm::vec3;
using glm::vec4;
using Blend = engine::Material::Blend;

namespace {

constexpr float kPi = 3.14159265f;

// ------------------------------------------------------------------ textures

TexturePtr Image(const std::string& name, int size, const std::function<vec4(float, float)>& f) {
  auto t = engine::Texture::Solid(name, size, size, {0, 0, 0, 0});
  t->wrap = engine::Texture::Wrap::Clamp;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Centred coordinates in -1..1.
      float u = (x + 0.5f) / size * 2 - 1, v = (y + 0.5f) / size * 2 - 1;
      vec4 c = glm::clamp(f(u, v), vec4(0.0f), vec4(1.0f));
      t->SetPixel(x, y, glm::u8vec4(glm::round(c * 255.0f)));
    }
  return t;
}

float Smooth01(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Value noise in 0..1 at scale S over a texture of a few lattice cells.
float Noise(float u, float v, float s, uint32_t seed) {
  float x = (u + 1) * s, y = (v + 1) * s;
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = Smooth01(x - ix), fy = Smooth01(y - iy);
  float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed), c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

// The flash seen head on: a white-hot core, a warm glow and five uneven spikes.
TexturePtr FlashTexture() {
  return Image("fx_flash", 64, [](float u, float v) {
    float r = std::sqrt(u * u + v * v), a = std::atan2(v, u);
    float spikes = std::pow(std::max(0.0f, std::cos(a * 2.5f)), 6.0f) * (0.75f + 0.25f * std::cos(a * 7.0f));
    float shape = std::max(1.0f - r / 0.45f, (1.0f - r) * spikes);
    float core = Smooth01(1.0f - r / 0.22f);
    float alpha = Smooth01(shape * 1.4f);
    vec3 warm(1.0f, 0.62f, 0.22f), hot(1.0f, 0.96f, 0.82f);
    return vec4(glm::mix(warm, hot, core) * alpha, alpha);
  });
}

// The flame seen from the side, along +V: wide and hot at the muzzle, tapering to a tip.
TexturePtr FlameTexture() {
  return Image("fx_flame", 64, [](float u, float v) {
    float along = (v + 1) * 0.5f;  // 0 at the muzzle, 1 at the tip
    float width = 0.85f * std::pow(1.0f - along, 0.7f) * (0.6f + 0.4f * std::sin(std::min(1.0f, along * 3.0f) * kPi * 0.5f));
    float edge = width > 0 ? 1.0f - std::abs(u) / width : 0.0f;
    float flick = 0.8f + 0.2f * Noise(u, v, 4, 7);
    float alpha = Smooth01(edge * 2.0f) * Smooth01((1.0f - along) * 3.0f) * flick;
    vec3 c = glm::mix(vec3(1.0f, 0.95f, 0.8f), vec3(1.0f, 0.5f, 0.15f), Smooth01(along * 1.5f));
    return vec4(c * alpha, alpha);
  });
}

// A soft round glow, white: tinted by the effect's colour.
TexturePtr GlowTexture(const std::string& name) {
  return Image(name, 64, [](float u, float v) {
    float r = std::sqrt(u * u + v * v);
    float a = std::pow(Smooth01(1.0f - r), 1.6f);
    return vec4(a, a, a, a);
  });
}

// A tracer streak along V: a bright core, faint at the tail end.
TexturePtr StreakTexture() {
  return Image("fx_streak", 32, [](float u, float v) {
    float along = (v + 1) * 0.5f;
    float a = std::pow(Smooth01(1.0f - std::abs(u)), 2.0f) * Smooth01(along * 4.0f) * Smooth01((1.0f - along) * 12.0f);
    vec3 c = glm::mix(vec3(1.0f, 0.72f, 0.3f), vec3(1.0f, 0.97f, 0.85f), std::pow(1.0f - std::abs(u), 4.0f));
    return vec4(c * a, a);
  });
}

// A puff of smoke or fire: a lumpy round cloud, white, tinted over the particle's life.
TexturePtr PuffTexture(const std::string& name, uint32_t seed) {
  return Image(name, 64, [seed](float u, float v) {
    float r = std::sqrt(u * u + v * v);
    float n = 0.55f * Noise(u, v, 3, seed) + 0.3f * Noise(u, v, 6, seed + 1) + 0.15f * Noise(u, v, 12, seed + 2);
    float a = Smooth01((1.0f - r) * 2.2f - (1.0f - n) * 1.1f + 0.2f);
    float shade = 0.7f + 0.3f * n;
    return vec4(shade, shade, shade, a);
  });
}

// A bullet hole: a dark pit, a rim of broken surface, cracks fading outward.
TexturePtr HoleTexture() {
  return Image("fx_hole", 64, [](float u, float v) {
    float r = std::sqrt(u * u + v * v), a = std::atan2(v, u);
    float rough = 0.04f * Noise(std::cos(a), std::sin(a), 3, 11);
    float pit = Smooth01((0.26f + rough - r) * 30.0f);
    float rim = Smooth01((0.5f + rough * 2 - r) * 12.0f) * (1 - pit);
    float cracks = std::pow(std::max(0.0f, std::cos(a * 3.0f + 1.3f * std::sin(a * 2.0f))), 40.0f) * Smooth01((0.95f - r) * 4.0f) *
                   (r > 0.3f ? 1.0f : 0.0f);
    vec3 pitC(0.05f, 0.045f, 0.04f), rimC(0.3f, 0.28f, 0.25f);
    float alpha = std::max({pit, rim * 0.75f, cracks * 0.6f});
    vec3 c = pit > 0.01f ? glm::mix(rimC, pitC, pit) : rimC * 0.8f;
    return vec4(c, alpha);
  });
}

// A thin bright ring with a soft glow either side (scans grow it across the floor).
TexturePtr RingTexture() {
  return Image("fx_ring", 128, [](float u, float v) {
    float r = std::sqrt(u * u + v * v);
    float d = std::abs(r - 0.86f);
    float a = std::exp(-d * d / 0.0012f) + 0.35f * std::exp(-d * d / 0.012f) + 0.12f * Smooth01(0.86f - r) * r;
    a = std::min(a, 1.0f);
    return vec4(a, a, a, a);
  });
}

// A plus sign, soft-edged (regeneration).
TexturePtr PlusTexture() {
  return Image("fx_plus", 32, [](float u, float v) {
    float bar = std::max(Smooth01((0.28f - std::abs(u)) * 12.0f) * Smooth01((0.85f - std::abs(v)) * 12.0f),
                         Smooth01((0.28f - std::abs(v)) * 12.0f) * Smooth01((0.85f - std::abs(u)) * 12.0f));
    return vec4(bar, bar, bar, bar);
  });
}

// A drop of blood: a dark red blob with a lighter highlight.
TexturePtr DropTexture() {
  return Image("fx_drop", 32, [](float u, float v) {
    float r = std::sqrt(u * u + v * v);
    float a = Smooth01((0.9f - r) * 6.0f);
    float hi = Smooth01((0.35f - std::sqrt((u + 0.3f) * (u + 0.3f) + (v + 0.3f) * (v + 0.3f))) * 6.0f);
    vec3 c = glm::mix(vec3(0.5f, 0.02f, 0.02f), vec3(0.85f, 0.2f, 0.18f), hi);
    return vec4(c, a);
  });
}

// ------------------------------------------------------------------ nodes

struct Builder {
  ObjectTemplate t;
  PackContents* pack;
  std::map<std::string, TexturePtr> textures;

  Builder(PackContents& p, const std::string& name) : pack(&p) {
    t.name = name;
    TemplateNode root;
    root.name = name;
    t.nodes.push_back(root);
  }
  TexturePtr Tex(const std::string& name) {
    if (auto it = textures.find(name); it != textures.end()) return it->second;
    TexturePtr tex;
    if (name == "fx_flash") tex = FlashTexture();
    else if (name == "fx_flame") tex = FlameTexture();
    else if (name == "fx_glow") tex = GlowTexture("fx_glow");
    else if (name == "fx_streak") tex = StreakTexture();
    else if (name == "fx_smoke") tex = PuffTexture("fx_smoke", 21);
    else if (name == "fx_fire") tex = PuffTexture("fx_fire", 37);
    else if (name == "fx_hole") tex = HoleTexture();
    else if (name == "fx_ring") tex = RingTexture();
    else if (name == "fx_plus") tex = PlusTexture();
    else if (name == "fx_drop") tex = DropTexture();
    tex->mipmaps = false;
    textures[name] = tex;
    pack->textures.push_back(tex);
    return tex;
  }
  int Node(const std::string& name, vec3 pos = vec3(0.0f), vec3 euler = vec3(0.0f), int parent = 0) {
    t.nodes.push_back(packer::Node(name, parent, pos, engine::Transform::Euler(euler)));
    return static_cast<int>(t.nodes.size() - 1);
  }
  void Billboard(int node, const std::string& tex, Blend blend, vec4 color, vec2 size, BillboardDesc::Align align) {
    BillboardDesc b;
    b.look = {Tex(tex), blend};
    b.color = color;
    b.size = size;
    b.align = align;
    t.nodes[static_cast<size_t>(node)].billboard = b;
  }
  ParticlesDesc& Particles(int node, const std::string& tex, Blend blend) {
    ParticlesDesc p;
    p.look = {Tex(tex), blend};
    t.nodes[static_cast<size_t>(node)].particles = p;
    return *t.nodes[static_cast<size_t>(node)].particles;
  }
  void Finish() { pack->templates.push_back(t); }
};

// ------------------------------------------------------------------ muzzle flashes

// How big each kind's flash is in metres: the head-on star, the flame's width and length.
struct MuzzleLook {
  float star, width, length;
  vec4 color;
  bool ports;  // side jets of a muzzle brake
};

MuzzleLook MuzzleOf(const std::string& kind) {
  if (kind == "automatic") return {0.16f, 0.09f, 0.26f, {1, 0.9f, 0.75f, 1}, false};
  if (kind == "submachinegun") return {0.12f, 0.07f, 0.18f, {1, 0.88f, 0.7f, 1}, false};
  if (kind == "shotgun") return {0.24f, 0.16f, 0.24f, {1, 0.82f, 0.6f, 1}, false};
  if (kind == "sniper") return {0.22f, 0.1f, 0.36f, {1, 0.92f, 0.8f, 1}, true};
  if (kind == "handgun") return {0.1f, 0.06f, 0.14f, {1, 0.88f, 0.7f, 1}, false};
  return {0.06f, 0.03f, 0.06f, {0.55f, 0.5f, 0.42f, 0.6f}, false};  // silent: a faint glow through the suppressor
}

// A muzzle flash: the game hangs it under a muzzle anchor at scale 0.075 (and the third-person
// weapon's 1.25), turned so that it flares along its own +X; every length here is divided by
// that scale so the flash has its size in metres.
void Muzzle(PackContents& p, const std::string& name, const std::string& kind, bool thirdPerson) {
  MuzzleLook m = MuzzleOf(kind);
  float unit = 1.0f / (thirdPerson ? 0.075f * 1.25f : 0.075f);
  float grow = thirdPerson ? 1.5f : 1.6f;  // read from across a room; bold in the player's own view
  Builder b(p, name);
  int star = b.Node("flash", {m.star * 0.25f * unit, 0, 0});
  b.Billboard(star, "fx_flash", Blend::Additive, m.color, vec2(m.star * unit * grow), BillboardDesc::Align::Camera);
  int flame = b.Node("flame", vec3(0.0f), {0, 90, 0});  // +Z of the flame along the flare
  b.Billboard(flame, "fx_flame", Blend::Additive, m.color, vec2(m.width, m.length) * unit * grow, BillboardDesc::Align::Axis);
  if (m.ports)
    for (float side : {-90.0f, 90.0f}) {
      int jet = b.Node(side < 0 ? "port_left" : "port_right", {0.02f * unit, 0, 0}, {0, side + 90.0f, 0});
      b.Billboard(jet, "fx_flame", Blend::Additive, m.color * vec4(1, 1, 1, 0.8f), vec2(m.width * 0.6f, m.length * 0.35f) * unit * grow,
                  BillboardDesc::Align::Axis);
    }
  // First-person flashes are seen by the weapon camera (layer 1), third-person ones with the
  // avatars (layer 8).
  for (auto& n : b.t.nodes) n.layer = thirdPerson ? 8 : 1;
  b.Finish();
}

// ------------------------------------------------------------------ pool effects

void Tracer(PackContents& p) {
  // The pool scales it to (0.05, 0.05, 10): a 3 cm streak ten metres long ahead of its position.
  Builder b(p, "tracer");
  b.Billboard(0, "fx_streak", Blend::Additive, {1, 0.85f, 0.55f, 0.9f}, {0.6f, 1.0f}, BillboardDesc::Align::Axis);
  b.Finish();
}

void Decal(PackContents& p, const std::string& name) {
  // Placed 2 cm off the surface facing along its normal.
  Builder b(p, name);
  b.Billboard(0, "fx_hole", Blend::Transparent, {1, 1, 1, 1}, {0.11f, 0.11f}, BillboardDesc::Align::Node);
  b.Finish();
}

void Explosion(PackContents& p) {
  Builder b(p, "explosion_stylized_medium_originalFire");
  int flash = b.Node("flash");
  auto& f = b.Particles(flash, "fx_glow", Blend::Additive);
  f.count = 1, f.max = 1, f.duration = 0.2f, f.lifetime = {0.22f, 0.22f}, f.speed = {0, 0}, f.size = {5.0f, 7.0f};
  f.colors = {{1, 0.85f, 0.6f, 0.8f}, {1, 0.5f, 0.15f, 0}};
  int fire = b.Node("fire");
  auto& fi = b.Particles(fire, "fx_fire", Blend::Transparent);
  fi.count = 26, fi.max = 32, fi.duration = 0.3f, fi.lifetime = {0.45f, 0.9f}, fi.speed = {2.0f, 6.5f}, fi.size = {1.2f, 2.4f};
  fi.radius = 0.4f, fi.gravity = -0.25f, fi.drag = 2.5f, fi.spin = true;
  fi.colors = {{1, 0.92f, 0.55f, 1}, {1, 0.58f, 0.14f, 0.95f}, {0.78f, 0.24f, 0.06f, 0.8f}, {0.22f, 0.12f, 0.08f, 0}};
  int core = b.Node("core");
  auto& co = b.Particles(core, "fx_fire", Blend::Additive);
  co.count = 8, co.max = 8, co.duration = 0.1f, co.lifetime = {0.2f, 0.35f}, co.speed = {1.0f, 3.0f}, co.size = {1.2f, 2.0f};
  co.radius = 0.2f, co.drag = 3, co.spin = true;
  co.colors = {{1, 0.85f, 0.5f, 0.9f}, {1, 0.45f, 0.1f, 0}};
  int smoke = b.Node("smoke");
  auto& s = b.Particles(smoke, "fx_smoke", Blend::Transparent);
  s.count = 16, s.max = 24, s.duration = 0.5f, s.rate = 10.0f, s.lifetime = {1.3f, 2.4f}, s.speed = {0.8f, 2.6f}, s.size = {1.2f, 3.8f};
  s.radius = 0.5f, s.gravity = -0.12f, s.drag = 1.2f, s.spin = true;
  s.colors = {{0.3f, 0.27f, 0.24f, 0}, {0.28f, 0.26f, 0.24f, 0.75f}, {0.45f, 0.44f, 0.42f, 0.45f}, {0.55f, 0.55f, 0.55f, 0}};
  int sparks = b.Node("sparks");
  auto& sp = b.Particles(sparks, "fx_glow", Blend::Additive);
  sp.count = 36, sp.max = 40, sp.duration = 0.2f, sp.lifetime = {0.4f, 1.0f}, sp.speed = {7.0f, 16.0f}, sp.size = {0.08f, 0.03f};
  sp.gravity = 1.0f, sp.drag = 0.6f, sp.stretch = 0.035f;
  sp.colors = {{1, 0.95f, 0.7f, 1}, {1, 0.6f, 0.2f, 1}, {1, 0.35f, 0.1f, 0}};
  b.Finish();
}

// A scan: rings spreading over the floor around the player and motes rising in the team's tint.
void Scan(PackContents& p, const std::string& name, vec3 tint) {
  Builder b(p, name);
  int rings = b.Node("rings", {0, 0.05f, 0}, {90, 0, 0});  // the node's XY plane on the floor
  auto& r = b.Particles(rings, "fx_ring", Blend::Additive);
  r.alignNode = true, r.count = 1, r.rate = 2.5f, r.duration = 1.2f, r.max = 4, r.lifetime = {0.8f, 0.8f};
  r.speed = {0, 0}, r.size = {0.6f, 7.0f}, r.spread = 0;
  r.colors = {vec4(tint, 1), vec4(tint, 0.8f), vec4(tint, 0)};
  int motes = b.Node("motes", {0, 0.1f, 0}, {-90, 0, 0});  // +Z up
  auto& m = b.Particles(motes, "fx_glow", Blend::Additive);
  m.count = 12, m.rate = 20, m.duration = 1.0f, m.max = 40, m.lifetime = {0.6f, 1.1f}, m.speed = {0.8f, 2.2f};
  m.size = {0.14f, 0.04f}, m.spread = 25, m.radius = 0.45f, m.gravity = -0.05f;
  m.colors = {vec4(tint, 0), vec4(glm::mix(tint, vec3(1), 0.4f), 1), vec4(tint, 0)};
  b.Finish();
}

// Regeneration: green plus signs and motes drifting up around the player.
void Regen(PackContents& p) {
  Builder b(p, "ParticleRegen");
  int plus = b.Node("plus", {0, 0.2f, 0}, {-90, 0, 0});
  auto& pl = b.Particles(plus, "fx_plus", Blend::Additive);
  pl.count = 4, pl.rate = 7, pl.duration = 2.4f, pl.max = 24, pl.lifetime = {0.7f, 1.2f}, pl.speed = {0.5f, 1.1f};
  pl.size = {0.26f, 0.16f}, pl.spread = 15, pl.radius = 0.6f, pl.gravity = -0.03f, pl.worldSpace = false;
  pl.colors = {{0.2f, 1, 0.3f, 0}, {0.25f, 1, 0.35f, 1}, {0.15f, 0.8f, 0.25f, 0}};
  int motes = b.Node("motes", {0, 0.1f, 0}, {-90, 0, 0});
  auto& m = b.Particles(motes, "fx_glow", Blend::Additive);
  m.count = 8, m.rate = 14, m.duration = 2.4f, m.max = 48, m.lifetime = {0.5f, 1.0f}, m.speed = {0.6f, 1.6f};
  m.size = {0.08f, 0.02f}, m.spread = 20, m.radius = 0.7f, m.worldSpace = false;
  m.colors = {{0.5f, 1, 0.55f, 0}, {0.6f, 1, 0.6f, 1}, {0.3f, 0.9f, 0.4f, 0}};
  b.Finish();
}

// The axe's hit: a short spray of sparks and dark red drops.
void Burst(PackContents& p) {
  Builder b(p, "burst-1");
  int drops = b.Node("drops");
  auto& d = b.Particles(drops, "fx_drop", Blend::Transparent);
  d.count = 18, d.max = 18, d.duration = 0.1f, d.lifetime = {0.35f, 0.7f}, d.speed = {1.5f, 4.0f}, d.size = {0.09f, 0.05f};
  d.gravity = 1.0f, d.drag = 0.8f, d.stretch = 0.03f, d.radius = 0.05f;
  d.colors = {{0.7f, 0.06f, 0.05f, 1}, {0.45f, 0.02f, 0.02f, 0.9f}, {0.3f, 0.01f, 0.01f, 0}};
  int sparks = b.Node("sparks");
  auto& s = b.Particles(sparks, "fx_glow", Blend::Additive);
  s.count = 12, s.max = 12, s.duration = 0.1f, s.lifetime = {0.15f, 0.35f}, s.speed = {3.0f, 7.0f}, s.size = {0.05f, 0.02f};
  s.gravity = 0.6f, s.stretch = 0.02f;
  s.colors = {{1, 0.95f, 0.8f, 1}, {1, 0.6f, 0.25f, 0}};
  b.Finish();
}

// Blood on a hit, five variants from a fine mist to a heavy spurt.
void Splash(PackContents& p, int n) {
  Builder b(p, "splash-" + std::to_string(n));
  float k = 0.7f + 0.15f * n;
  int drops = b.Node("drops");
  auto& d = b.Particles(drops, "fx_drop", Blend::Transparent);
  d.count = 8 + 3 * n, d.max = 32, d.duration = 0.1f, d.lifetime = {0.3f, 0.55f + 0.05f * n}, d.speed = {1.0f * k, 3.0f * k};
  d.size = {0.05f + 0.01f * n, 0.03f}, d.gravity = 1.0f, d.drag = 1.0f, d.stretch = 0.025f + 0.004f * n, d.radius = 0.04f;
  d.colors = {{0.62f, 0.04f, 0.04f, 1}, {0.42f, 0.02f, 0.02f, 0.85f}, {0.28f, 0.01f, 0.01f, 0}};
  int mist = b.Node("mist");
  auto& m = b.Particles(mist, "fx_smoke", Blend::Transparent);
  m.count = 2 + n / 2, m.max = 6, m.duration = 0.1f, m.lifetime = {0.25f, 0.45f}, m.speed = {0.2f, 0.6f};
  m.size = {0.12f, 0.35f + 0.05f * n}, m.drag = 2, m.spin = true;
  m.colors = {{0.55f, 0.03f, 0.03f, 0.7f}, {0.4f, 0.02f, 0.02f, 0}};
  b.Finish();
}

// The red dot of a reflex sight: the game scales it to 0.002 on one weapon and keeps the
// template's scale on the other, so the root carries that scale and the dot is 4 mm either way.
void Dot(PackContents& p) {
  Builder b(p, "p_dot");
  b.t.nodes[0].scale = vec3(0.002f);
  int dot = b.Node("dot");
  b.Billboard(dot, "fx_glow", Blend::Additive, {1, 0.15f, 0.1f, 1}, {2.0f, 2.0f}, BillboardDesc::Align::Camera);
  b.Finish();
}

// A crossbow bolt stuck in the world: the tip at the origin, the shaft behind it along -Z.
void Arrow(PackContents& p) {
  WeaponModel w = MakeWeapon("crossbow");
  auto tex = Atlas("d_arrow", w.palette, 0xa770u);
  tex->mipmaps = false;
  p.textures.push_back(tex);
  auto mat = std::make_shared<engine::Material>();
  mat->name = "m_arrow";
  mat->mainTexture = tex;
  p.materials.push_back(mat);
  MeshBuilder mb;
  for (const Solid& s : w.bolt) mb.Add(s, 0);
  mb.Transform(glm::translate(glm::mat4(1.0f), vec3(0.0f, -0.034f, -0.53f)));  // 3 cm of the tip in the wall
  ObjectTemplate t;
  t.name = "p_arrow";
  TemplateNode root;
  root.name = t.name;
  t.nodes.push_back(root);
  TemplateNode obj;
  obj.name = "obj";
  obj.parent = 0;
  obj.mesh = mb.Build("p_arrow", false);
  obj.materials = {mat};
  t.nodes.push_back(obj);
  p.templates.push_back(t);
}

const char* kKinds[] = {"automatic", "submachinegun", "shotgun", "sniper", "handgun", "silent"};

}  // namespace

const std::vector<std::string>& EffectPaths() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> v;
    for (const char* k : kKinds) v.push_back(std::string("prefabs/muzzle_") + k + "_first");
    for (const char* k : kKinds) v.push_back(std::string("prefabs/muzzle_") + k);
    for (const char* n : {"prefabs/p_dot", "prefabs/tracer", "Prefabs/decal3", "prefabs/explosion_stylized_medium_originalFire",
                          "Particle/ParticleScanRed", "Particle/ParticleScanYellow", "Particle/ParticleScanGreen", "Particle/ParticleRegen",
                          "prefabs/burst-1", "prefabs/p_arrow"})
      v.push_back(n);
    for (int i = 1; i <= 5; ++i) v.push_back("Prefabs/splash-" + std::to_string(i));
    return v;
  }();
  return paths;
}

bool BuildEffect(const std::string& path, PackContents& p) {
  std::string name = path.substr(path.rfind('/') + 1);
  for (const char* k : kKinds) {
    if (name == std::string("muzzle_") + k + "_first") return Muzzle(p, name, k, false), true;
    if (name == std::string("muzzle_") + k) return Muzzle(p, name, k, true), true;
  }
  if (name == "p_dot") Dot(p);
  else if (name == "tracer") Tracer(p);
  else if (name == "decal3") Decal(p, name);
  else if (name == "explosion_stylized_medium_originalFire") Explosion(p);
  else if (name == "ParticleScanRed") Scan(p, name, {1.0f, 0.16f, 0.1f});
  else if (name == "ParticleScanYellow") Scan(p, name, {1.0f, 0.78f, 0.1f});
  else if (name == "ParticleScanGreen") Scan(p, name, {0.2f, 1.0f, 0.28f});
  else if (name == "ParticleRegen") Regen(p);
  else if (name == "burst-1") Burst(p);
  else if (name == "p_arrow") Arrow(p);
  else if (name.rfind("splash-", 0) == 0 && name.size() == 8 && name[7] >= '1' && name[7] <= '5') Splash(p, name[7] - '0');
  else return false;
  return true;
}

}  // namespace packer
