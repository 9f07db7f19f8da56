// The HUD's pictures. Tinted pictures are white on transparent; the rest use the palette.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "tools/guiart/Glyphs.h"
#include "tools/guiart/Pictures.h"

namespace art {
namespace {

constexpr float kPi = 3.14159265358979f;
const glm::vec4 kWhite{1, 1, 1, 1};
const glm::vec4 kPanel = Hex(0x1b2029, 0.88f);
const glm::vec4 kDark{0.02f, 0.03f, 0.05f, 0.6f};

Picture Done(const std::string& path, const Canvas& c) { return {path, c.ToTexture(path)}; }

Picture Crosshair() {
  Canvas c(160, 160);
  glm::vec2 m{80, 80};
  Sdf ticks = Union({Segment(m + glm::vec2(0, -22), m + glm::vec2(0, -62), 6), Segment(m + glm::vec2(0, 22), m + glm::vec2(0, 62), 6),
                     Segment(m + glm::vec2(-22, 0), m + glm::vec2(-62, 0), 6), Segment(m + glm::vec2(22, 0), m + glm::vec2(62, 0), 6),
                     Circle(m, 4)});
  c.Paint(Grow(ticks, 2), kDark, 2);  // a dark edge keeps it readable on a bright sky
  c.Paint(ticks, kWhite);
  return Done("GUI/crosshair", c);
}

Picture Hitmark() {
  Canvas c(160, 160);
  glm::vec2 m{80, 80};
  std::vector<Sdf> parts;
  for (int i = 0; i < 4; ++i) {
    float a = (45 + 90 * i) * kPi / 180;
    glm::vec2 d{std::sin(a), -std::cos(a)};
    parts.push_back(Segment(m + d * 26.0f, m + d * 64.0f, 8));
  }
  Sdf x = Union(parts);
  c.Paint(Grow(x, 2), kDark, 2);
  c.Paint(x, kWhite);
  return Done("GUI/hitmark", c);
}

// Eight frames of a filling ring on a 4 x 4 sheet, at the cells the HUD reads them from (u, v
// measured from the top left): frame k shows (k + 1) / 8 of the ring.
Picture ReloadSheet() {
  const int cell = 160;
  Canvas c(cell * 4, cell * 4);
  const glm::ivec2 cells[8] = {{1, 3}, {2, 3}, {3, 3}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {0, 1}};
  for (int k = 0; k < 8; ++k) {
    glm::vec2 m = glm::vec2(cells[k]) * float(cell) + glm::vec2(cell / 2.0f);
    c.Paint(Ring(m, 56, 18), {0.02f, 0.03f, 0.05f, 0.55f});
    float end = 360.0f * (k + 1) / 8;
    Sdf arc = k == 7 ? Ring(m, 56, 12) : Arc(m, 56, 12, 0, end);
    c.Paint(arc, kWhite);
    c.Paint(Circle(m + glm::vec2(0, -56), 4), Hex(0xff8c1a));
  }
  return Done("GUI/reload256", c);
}

// Sixteen segments of 20 points each: the HUD cuts the bar at the player's maximum.
Picture Segments(const std::string& path, int segW, int h, float inset) {
  Canvas c(segW * 16, h);
  for (int i = 0; i < 16; ++i) {
    glm::vec2 m{i * segW + segW / 2.0f, h / 2.0f};
    c.PaintWith(Box(m, {segW / 2.0f - inset, h / 2.0f - inset * 1.4f}, inset * 1.5f),
                [&](glm::vec2 p) { return glm::vec4(glm::vec3(1.0f - 0.18f * p.y / h), 1); });
  }
  return Done(path, c);
}

Picture Vignette() {
  Canvas c(1024, 512);
  c.Paint([](glm::vec2) { return -1.0f; }, {0, 0, 0, 1});
  c.Fade([](glm::vec2 p) {
    glm::vec2 d = (p / glm::vec2(1024, 512) - 0.5f) * 2.0f;
    float r = std::sqrt(d.x * d.x * 0.8f + d.y * d.y);
    float t = std::clamp((r - 0.55f) / 0.75f, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
  });
  return Done("GUI/vig", c);
}

// The round's progress bar: a frame whose inside runs from 7.4 % to 92.6 % of its width, and
// the fill that the HUD cuts to the captured fraction.
Picture TopFrame() {
  Canvas c(512, 64);
  Sdf outer = Box({256, 32}, {226, 24}, 12);
  c.Paint(Grow(outer, 1), kDark, 2);
  c.Paint(Subtract(outer, Grow(outer, -4)), kWhite);
  c.Paint(Grow(outer, -4), {1, 1, 1, 0.22f});
  return Done("GUI/top_progress", c);
}

Picture TopFill() {
  Canvas c(512, 64);
  c.PaintWith(Box({256, 32}, {218, 18}, 7), [](glm::vec2 p) {
    float shine = p.y < 24 ? 1.0f : 0.82f;
    return glm::vec4(glm::vec3(shine), 1);
  });
  return Done("GUI/top_progress_full", c);
}

Picture CaptureIcon() {
  Canvas c(128, 128);
  Frame f{{0, 0}, 128};
  c.Icon(Union(Ring(f.c(), 56, 8), glyph::Flag(Frame{{30, 26}, 72})));
  return Done("GUI/icon_capture", c);
}

// Scopes: black around a clear lens of the picture's height, a dark rim, and one reticle each.
Picture Scope(int n) {
  const int w = 2048, h = 1024;
  Canvas c(w, h);
  glm::vec2 m{w / 2.0f, h / 2.0f};
  float r = h * 0.47f;
  c.Paint(Subtract([](glm::vec2) { return -1.0f; }, Circle(m, r)), {0, 0, 0, 1}, 2);
  c.PaintWith(Circle(m, r + 2), [&](glm::vec2 p) {
    float t = std::clamp((glm::length(p - m) - r * 0.82f) / (r * 0.18f), 0.0f, 1.0f);
    return glm::vec4(0, 0, 0, t * t * 0.85f);
  });
  const glm::vec4 ink{0, 0, 0, 1};
  auto line = [&](glm::vec2 a, glm::vec2 b, float width) { c.Paint(Segment(m + a, m + b, width), ink); };
  switch (n) {
    case 1:  // fine cross, heavy outer bars and mil dots
      line({-r, 0}, {r, 0}, 2.5f);
      line({0, -r}, {0, r}, 2.5f);
      for (float s : {-1.0f, 1.0f}) {
        line({s * r * 0.55f, 0}, {s * r, 0}, 12);
        line({0, s * r * 0.55f}, {0, s * r}, 12);
        for (int i = 1; i <= 4; ++i) {
          c.Paint(Circle(m + glm::vec2(s * i * r * 0.1f, 0), 5), ink);
          c.Paint(Circle(m + glm::vec2(0, s * i * r * 0.1f), 5), ink);
        }
      }
      break;
    case 2:  // chevrons with a range scale below
      c.Paint(Polygon({m, m + glm::vec2(-22, 40), m + glm::vec2(-14, 40), m + glm::vec2(0, 15), m + glm::vec2(14, 40), m + glm::vec2(22, 40)}), ink);
      for (int i = 1; i <= 3; ++i) {
        glm::vec2 o = m + glm::vec2(0, i * 70.0f);
        c.Paint(Polygon({o, o + glm::vec2(-14, 26), o + glm::vec2(-9, 26), o + glm::vec2(0, 10), o + glm::vec2(9, 26), o + glm::vec2(14, 26)}), ink);
      }
      line({-r, 0}, {-60, 0}, 3);
      line({60, 0}, {r, 0}, 3);
      for (int i = -5; i <= 5; ++i)
        if (i != 0) line({i * 40.0f, 0}, {i * 40.0f, i % 2 ? -10.0f : -20.0f}, 3);
      c.Paint(Arc(m + glm::vec2(-r * 0.35f, r * 0.6f), r * 0.35f, 3, 270, 350), ink);
      break;
    case 3:  // three posts, the lower one pointed at the centre
      c.Paint(Polygon({m + glm::vec2(-14, r), m + glm::vec2(-14, 60), m + glm::vec2(0, 0), m + glm::vec2(14, 60), m + glm::vec2(14, r)}), ink);
      line({-r, 0}, {-50, 0}, 16);
      line({50, 0}, {r, 0}, 16);
      line({0, -r}, {0, -60}, 3);
      break;
    default:  // a ring with drop marks for the bolt's fall
      c.Paint(Ring(m, 70, 4), ink);
      line({-r, 0}, {-90, 0}, 3);
      line({90, 0}, {r, 0}, 3);
      line({0, -r}, {0, -90}, 3);
      line({0, 90}, {0, r * 0.8f}, 3);
      for (int i = 1; i <= 3; ++i) line({-30.0f + i * 4, 60.0f + i * 60}, {30.0f - i * 4, 60.0f + i * 60}, 4);
      c.Paint(Circle(m, 5), ink);
      break;
  }
  return Done(n == 1 ? "GUI/sniper_scope" : "GUI/sniper_scope" + std::to_string(n), c);
}

Picture Arrow() {
  Canvas c(64, 64);
  c.Icon(Grow(Polygon({{12, 16}, {52, 16}, {32, 50}}), 3));
  return Done("GUI/arrow", c);
}

// The skill gauges: a white symbol on a dark disc, drawn as they are (not tinted).
Picture Skill(const std::string& path, const std::function<Sdf(const Frame&)>& symbol) {
  Canvas c(160, 160);
  glm::vec2 m{80, 80};
  c.Paint(Circle(m, 74), kPanel);
  c.Paint(Ring(m, 72, 3), {1, 1, 1, 0.35f});
  c.Icon(symbol(Frame{{36, 36}, 88}));
  return Done(path, c);
}

// The damage direction: a red-tinted arc at the top of a square the HUD turns towards the
// attacker.
Picture Indicator() {
  Canvas c(768, 768);
  glm::vec2 m{384, 384};
  c.PaintWith(Arc(m, 330, 26, -28, 28), [&](glm::vec2 p) {
    float ang = std::fabs(std::atan2(p.x - m.x, m.y - p.y)) * 180 / kPi;
    return glm::vec4(1, 1, 1, std::clamp(1.2f - ang / 28, 0.0f, 1.0f));
  }, 3);
  c.Paint(Grow(Polygon({m + glm::vec2(-26, -350), m + glm::vec2(26, -350), m + glm::vec2(0, -378)}), 2), kWhite);
  return Done("GUI/indicator", c);
}

// A class card: a dark panel with the class colour glowing from the top and the class's
// soldier in silhouette.
Picture Card(const std::string& path, int cls, unsigned color) {
  const int w = 280, h = 560;
  Canvas c(w, h);
  glm::vec4 tint = Hex(color);
  Sdf panel = Box({w / 2.0f, h / 2.0f}, {w / 2.0f - 4, h / 2.0f - 4}, 16);
  c.Paint(panel, kPanel);
  c.PaintWith(panel, [&](glm::vec2 p) { return glm::vec4(glm::vec3(tint), 0.45f * (1 - p.y / h)); });
  c.Paint(Subtract(panel, Grow(panel, -3)), tint);
  Frame f{{20, 90}, 240};
  c.PaintWith(glyph::Bust(f, cls), [&](glm::vec2 p) { return glm::vec4(glm::mix(glm::vec3(1), glm::vec3(tint), 0.35f), 0.9f - 0.5f * (p.y - 90) / 240); });
  c.Paint(Box({w / 2.0f, h - 62.0f}, {w / 2.0f - 14, 46}, 10), {0, 0, 0, 0.35f});
  return Done(path, c);
}

// Touch keys: a dark disc with a light rim and a white symbol.
Picture Key(const std::string& name, const std::function<Sdf(const Frame&)>& symbol) {
  Canvas c(256, 256);
  glm::vec2 m{128, 128};
  c.Paint(Circle(m, 116), {0.05f, 0.06f, 0.08f, 0.45f});
  c.Paint(Ring(m, 114, 5), {1, 1, 1, 0.85f});
  c.Icon(symbol(Frame{{68, 68}, 120}));
  return Done("GUI/hud/mobile/" + name, c);
}

Picture KeyBack() {
  Canvas c(256, 256);
  glm::vec2 m{128, 128};
  c.PaintWith(Circle(m, 122), [&](glm::vec2 p) { return glm::vec4(1, 1, 1, 0.75f + 0.25f * glm::length(p - m) / 122); }, 2);
  return Done("GUI/hud/mobile/hud_back", c);
}

// The stick's ring with its four directions.
Picture StickArrows() {
  Canvas c(256, 256);
  glm::vec2 m{128, 128};
  std::vector<Sdf> parts = {Ring(m, 84, 6)};
  for (int i = 0; i < 4; ++i) parts.push_back(Rotate(Grow(Polygon({m + glm::vec2(-20, -96), m + glm::vec2(20, -96), m + glm::vec2(0, -120)}), 2), m, i * 90.0f));
  c.Icon(Union(parts));
  return Done("arrow_radar2", c);
}

}  // namespace

std::vector<Picture> HudPictures() {
  std::vector<std::function<Picture()>> makers = {
      Crosshair, Hitmark, ReloadSheet, [] { return Segments("GUI/healthbar2", 84, 64, 4); }, [] { return Segments("GUI/healthbar", 60, 48, 3); },
      Vignette, TopFrame, TopFill, CaptureIcon, Arrow, Indicator};
  for (int n = 1; n <= 4; ++n) makers.push_back([n] { return Scope(n); });
  makers.push_back([] { return Skill("GUI/hud/skill/shield", glyph::Shield); });
  makers.push_back([] { return Skill("GUI/hud/skill/skill_ammo", [](const Frame& f) { return glyph::Bullets(f, 3); }); });
  makers.push_back([] { return Skill("GUI/hud/skill/skill_radar", glyph::Radar); });
  makers.push_back([] { return Skill("GUI/hud/skill/skill_health", glyph::Cross); });
  makers.push_back([] { return Card("GUI/select_soldier", 0, 0xff5a14); });
  makers.push_back([] { return Card("GUI/select_scout", 1, 0xffb400); });
  makers.push_back([] { return Card("GUI/select_tank", 2, 0x28aa6e); });
  makers.push_back([] { return Card("GUI/select_sniper", 3, 0x0096ff); });
  makers.push_back(KeyBack);
  makers.push_back([] { return Key("hud_class", [](const Frame& f) { return glyph::Bust(f, -1); }); });
  makers.push_back([] { return Key("hud_menu", glyph::Bars); });
  makers.push_back([] { return Key("hud_reload", [](const Frame& f) { return glyph::Rotation(f, true); }); });
  makers.push_back([] { return Key("hud_zoom", glyph::Reticle); });
  makers.push_back([] { return Key("hud_jump", glyph::Jump); });
  makers.push_back([] { return Key("hud_knife", glyph::Knife); });
  makers.push_back([] { return Key("hud_chat", glyph::Bubble); });
  makers.push_back(StickArrows);
  // No text is drawn here, so the pictures can be drawn side by side.
  std::vector<Picture> out(makers.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < std::max(1u, std::min(6u, std::thread::hardware_concurrency())); ++t)
    pool.emplace_back([&] {
      for (size_t i; (i = next++) < makers.size();) out[i] = makers[i]();
    });
  for (auto& t : pool) t.join();
  return out;
}

}  // namespace art
