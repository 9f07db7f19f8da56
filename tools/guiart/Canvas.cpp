/*
 * Builds pictures from distance functions: the shape functions return closures that measure a
 * point in pixels, and the combining functions wrap such closures in new ones. Nothing is drawn
 * until a Canvas method samples the finished shape at pixel centres, turns distance into coverage
 * and blends the colour into a float buffer. Later paint covers earlier paint, so call order
 * matters. ToTexture rounds the buffer to bytes, and Text relies on the font stored by SetFont.
 */
#include "tools/guiart/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/gui/Text.h"

namespace art {
namespace {

constexpr float kPi = 3.14159265358979f;
engine::FontPtr gFont;

float Cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

}  // namespace

Sdf Circle(glm::vec2 c, float r) {
  return [=](glm::vec2 p) { return glm::length(p - c) - r; };
}

// R is the middle of the band: radius 56 and width 18 cover distances 47 to 65 from C.
Sdf Ring(glm::vec2 c, float r, float width) {
  return [=](glm::vec2 p) { return std::fabs(glm::length(p - c) - r) - width / 2; };
}

Sdf Box(glm::vec2 c, glm::vec2 half, float radius) {
  return [=](glm::vec2 p) {
    // HALF includes the rounding: the box shrinks by RADIUS here and the final subtraction grows
    // it back. With half size 10 and radius 4 the centre gives q = -6 and a result of -10.
    glm::vec2 q = glm::abs(p - c) - half + glm::vec2(radius);
    return glm::length(glm::max(q, glm::vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
  };
}

Sdf Segment(glm::vec2 a, glm::vec2 b, float width) {
  return [=](glm::vec2 p) {
    glm::vec2 pa = p - a, ba = b - a;
    float h = glm::dot(ba, ba) > 0 ? std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f) : 0.0f;
    return glm::length(pa - ba * h) - width / 2;
  };
}

// Needs at least one point, since v[0] seeds the distance. Distances stay squared until the single
// root at the end.
Sdf Polygon(std::vector<glm::vec2> v) {
  return [v = std::move(v)](glm::vec2 p) {
    float d = glm::dot(p - v[0], p - v[0]);
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
      glm::vec2 e = v[j] - v[i], w = p - v[i];
      glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / std::max(glm::dot(e, e), 1e-9f), 0.0f, 1.0f);
      d = std::min(d, glm::dot(b, b));
      // An edge that spans p.y on one side of P flips the state; pairing >= with < counts a corner
      // shared by two edges once.
      bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = Cross(e, w) > 0;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) inside = !inside;
    }
    return (inside ? -1.0f : 1.0f) * std::sqrt(d);
  };
}

Sdf Arc(glm::vec2 c, float r, float width, float a0, float a1) {
  auto at = [=](float deg) {
    float a = deg * kPi / 180;
    return c + glm::vec2(std::sin(a), -std::cos(a)) * r;
  };
  glm::vec2 e0 = at(a0), e1 = at(a1);
  return [=](glm::vec2 p) {
    glm::vec2 d = p - c;
    float ang = std::atan2(d.x, -d.y) * 180 / kPi;  // 0 up, clockwise
    // Adding 720 keeps fmod's argument positive for negative angles. In an arc from -90 to 90,
    // straight up gives 810, so rel is 90, within the sweep of 180.
    float rel = std::fmod(ang - a0 + 720.0f, 360.0f);
    if (rel <= a1 - a0) return std::fabs(glm::length(d) - r) - width / 2;
    return std::min(glm::length(p - e0), glm::length(p - e1)) - width / 2;
  };
}

Sdf Union(Sdf a, Sdf b) {
  return [=](glm::vec2 p) { return std::min(a(p), b(p)); };
}
Sdf Union(std::vector<Sdf> all) {
  return [all = std::move(all)](glm::vec2 p) {
    float d = 1e9f;
    for (const Sdf& s : all) d = std::min(d, s(p));
    return d;
  };
}
Sdf Subtract(Sdf a, Sdf b) {
  return [=](glm::vec2 p) { return std::max(a(p), -b(p)); };
}
Sdf Intersect(Sdf a, Sdf b) {
  return [=](glm::vec2 p) { return std::max(a(p), b(p)); };
}
Sdf Grow(Sdf a, float d) {
  return [=](glm::vec2 p) { return a(p) - d; };
}
Sdf Move(Sdf a, glm::vec2 by) {
  return [=](glm::vec2 p) { return a(p - by); };
}
Sdf Rotate(Sdf a, glm::vec2 c, float deg) {
  // The sampled point is turned back by DEG, which turns the shape forward: at 90 degrees a point
  // right of C reads the shape above C.
  float r = -deg * kPi / 180, cs = std::cos(r), sn = std::sin(r);
  return [=](glm::vec2 p) {
    glm::vec2 d = p - c;
    return a(c + glm::vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs));
  };
}
Sdf MirrorX(Sdf a, float axis) {
  return [=](glm::vec2 p) { return a({2 * axis - p.x, p.y}); };
}

Canvas::Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, glm::vec4(1, 1, 1, 0)) {}

// X and Y must lie inside the canvas, as they index the buffer unchecked. Colours are stored
// unmultiplied, hence the division by the new alpha.
void Canvas::Blend(int x, int y, glm::vec4 c) {
  glm::vec4& d = px_[static_cast<size_t>(y) * w_ + x];
  float oa = c.a + d.a * (1 - c.a);
  glm::vec3 rgb = oa > 0 ? (glm::vec3(c) * c.a + glm::vec3(d) * d.a * (1 - c.a)) / oa : glm::vec3(0);
  d = {rgb, oa};
}

void Canvas::PaintWith(const Sdf& shape, const std::function<glm::vec4(glm::vec2)>& color, float soft) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      glm::vec2 p{x + 0.5f, y + 0.5f};
      float d = shape(p);
      // Coverage is one half on the edge and falls across SOFT pixels: with 1 it is full at d =
      // -0.5 and gone at d = 0.5. SOFT must be above zero.
      float cov = std::clamp(0.5f - d / soft, 0.0f, 1.0f);
      if (cov <= 0) continue;
      glm::vec4 c = color(p);
      c.a *= cov;
      Blend(x, y, c);
    }
}

void Canvas::Paint(const Sdf& shape, glm::vec4 color, float soft) {
  PaintWith(shape, [color](glm::vec2) { return color; }, soft);
}

void Canvas::Icon(const Sdf& shape, glm::vec4 color) {
  // Scales the shadow with the picture: 1 up to 64 pixels on the shorter side, 2.5 at 160. The
  // shadow goes first so the shape covers it.
  float s = std::max(1.0f, std::min(w_, h_) / 64.0f);
  Paint(Move(Grow(shape, s * 0.5f), {s, s}), {0.02f, 0.03f, 0.05f, 0.45f}, s * 2.5f);
  Paint(shape, color);
}

void Canvas::Fade(const std::function<float(glm::vec2)>& f) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) px_[static_cast<size_t>(y) * w_ + x].a *= std::clamp(f({x + 0.5f, y + 0.5f}), 0.0f, 1.0f);
}

void Canvas::Text(const std::string& text, glm::vec2 c, int px, glm::vec4 color) {
  if (!gFont) return;
  std::vector<engine::GlyphQuad> quads;
  engine::Rect r{c.x - w_, c.y - px, 2.0f * w_, 2.0f * px};
  engine::Fonts::Layout(gFont, px, text, false, glm::vec4(1), r, engine::TextAnchor::MiddleCenter, quads, {0, 0});
  for (const auto& q : quads) {
    const engine::Texture& page = *q.page;
    int ux = static_cast<int>(std::lround(q.uv.x * page.width)), uy = static_cast<int>(std::lround(q.uv.y * page.height));
    for (int y = 0; y < static_cast<int>(q.rect.height); ++y)
      for (int x = 0; x < static_cast<int>(q.rect.width); ++x) {
        int dx = static_cast<int>(q.rect.x) + x, dy = static_cast<int>(q.rect.y) + y;
        // Glyphs may hang over the border, and Blend needs valid coordinates.
        if (dx < 0 || dy < 0 || dx >= w_ || dy >= h_) continue;
        float a = page.GetPixel(ux + x, uy + y).a / 255.0f;
        if (a > 0) Blend(dx, dy, {glm::vec3(color), color.a * a});
      }
  }
}

engine::TexturePtr Canvas::ToTexture(const std::string& name) const {
  auto t = engine::Texture::Solid(name, w_, h_, {0, 0, 0, 0});
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      glm::vec4 c = glm::clamp(px_[static_cast<size_t>(y) * w_ + x], 0.0f, 1.0f);
      // Fully transparent pixels keep the colour of the shape, so that filtering at the edges
      // does not darken a white icon.
      t->SetPixel(x, y, {static_cast<uint8_t>(std::lround(c.r * 255)), static_cast<uint8_t>(std::lround(c.g * 255)),
                         static_cast<uint8_t>(std::lround(c.b * 255)), static_cast<uint8_t>(std::lround(c.a * 255))});
    }
  return t;
}

void SetFont(engine::FontPtr font) { gFont = std::move(font); }

glm::vec4 Hex(unsigned rgb, float a) {
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}

}  // namespace art
