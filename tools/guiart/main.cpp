// guiart OUTDIR FONT: draws the progress screen's built-in images into OUTDIR: "back_loader.png"
// (the background), "logo.png" (the game's name in the game font) and
// "progress/progress_circle_0.png" .. "_20.png" (a ring that fills clockwise in 5 % steps).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <glm/glm.hpp>
#include <iterator>

#include "engine/gui/Text.h"
#include "engine/render/Png.h"

using engine::Texture;
using engine::TexturePtr;

namespace {

constexpr float kPi = 3.14159265358979f;
const glm::vec3 kOrange{1.0f, 0.55f, 0.08f};

TexturePtr Blank(int w, int h) { return Texture::Solid("img", w, h, {0, 0, 0, 0}); }

glm::u8vec4 ToBytes(glm::vec4 c) {
  c = glm::clamp(c, 0.0f, 1.0f);
  return {static_cast<uint8_t>(c.r * 255 + 0.5f), static_cast<uint8_t>(c.g * 255 + 0.5f),
          static_cast<uint8_t>(c.b * 255 + 0.5f), static_cast<uint8_t>(c.a * 255 + 0.5f)};
}

// Straight alpha "over" of colour C with coverage A onto the pixel at (x, y).
void Blend(Texture& t, int x, int y, glm::vec3 c, float a) {
  glm::u8vec4 d = t.GetPixel(x, y);
  glm::vec4 dst = glm::vec4(d) / 255.0f;
  float oa = a + dst.a * (1 - a);
  glm::vec3 rgb = oa > 0 ? (c * a + glm::vec3(dst) * dst.a * (1 - a)) / oa : glm::vec3(0);
  t.SetPixel(x, y, ToBytes({rgb, oa}));
}

// The ring at FRACTION (0..1) filled: a dim full ring, the filled arc clockwise from the top,
// antialiased by 4 x 4 supersampling.
TexturePtr Circle(float fraction, int size) {
  TexturePtr t = Blank(size, size);
  float c = size * 0.5f, outer = size * 0.47f, inner = size * 0.36f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float ring = 0, arc = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          float px = x + (sx + 0.5f) / 4 - c, py = y + (sy + 0.5f) / 4 - c;
          float r = std::sqrt(px * px + py * py);
          if (r < inner || r > outer) continue;
          ring += 1;
          float ang = std::atan2(px, -py);  // 0 at the top, growing clockwise
          if (ang < 0) ang += 2 * kPi;
          if (ang <= fraction * 2 * kPi) arc += 1;
        }
      ring /= 16;
      arc /= 16;
      if (ring > 0) Blend(*t, x, y, {0.25f, 0.25f, 0.28f}, ring * 0.8f);
      if (arc > 0) Blend(*t, x, y, kOrange, arc);
    }
  return t;
}

// Dark blue-grey gradient with faint diagonal bands and a soft light behind the centre.
TexturePtr Background(int w, int h) {
  TexturePtr t = Blank(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
      glm::vec3 top{0.10f, 0.12f, 0.16f}, bottom{0.03f, 0.035f, 0.05f};
      glm::vec3 c = glm::mix(top, bottom, v);
      float band = std::fmod(static_cast<float>(x + y) / (h * 0.12f), 1.0f) < 0.5f ? 0.012f : 0.0f;
      float dx = (u - 0.5f) * 2.0f, dy = (v - 0.45f) * 1.2f;
      float glow = std::exp(-(dx * dx + dy * dy) * 3.0f) * 0.10f;
      c += glm::vec3(band) + glow * glm::vec3(1.0f, 0.6f, 0.3f);
      t->SetPixel(x, y, ToBytes({c, 1.0f}));
    }
  return t;
}

// The game's name in the game font with an orange underline and a dark drop shadow.
TexturePtr Logo(const engine::FontPtr& font, int w, int h) {
  TexturePtr t = Blank(w, h);
  std::vector<engine::GlyphQuad> quads;
  int px = h * 9 / 16;
  engine::Rect r{0, 0, static_cast<float>(w), static_cast<float>(h) * 0.85f};
  auto draw = [&](glm::vec2 off, glm::vec3 top, glm::vec3 bottom, float alpha) {
    quads.clear();
    engine::Fonts::Layout(font, px, "VOLTRANE", false, glm::vec4(1), r, engine::TextAnchor::MiddleCenter, quads, off);
    for (const auto& q : quads) {
      const Texture& page = *q.page;
      int ux = static_cast<int>(std::lround(q.uv.x * page.width)), uy = static_cast<int>(std::lround(q.uv.y * page.height));
      for (int y = 0; y < static_cast<int>(q.rect.height); ++y)
        for (int x = 0; x < static_cast<int>(q.rect.width); ++x) {
          int dx = static_cast<int>(q.rect.x) + x, dy = static_cast<int>(q.rect.y) + y;
          float a = page.GetPixel(ux + x, uy + y).a / 255.0f * alpha;
          if (a > 0) Blend(*t, dx, dy, glm::mix(top, bottom, static_cast<float>(dy) / h), a);
        }
    }
  };
  draw({h * 0.04f, h * 0.04f}, glm::vec3(0), glm::vec3(0), 0.7f);
  draw({0, 0}, {1, 1, 1}, {1.0f, 0.75f, 0.45f}, 1.0f);
  for (int y = static_cast<int>(h * 0.88f); y < static_cast<int>(h * 0.94f); ++y)
    for (int x = static_cast<int>(w * 0.2f); x < static_cast<int>(w * 0.8f); ++x) Blend(*t, x, y, kOrange, 1.0f);
  return t;
}

bool Save(const std::filesystem::path& p, const Texture& t) {
  std::filesystem::create_directories(p.parent_path());
  if (engine::WritePngFile(p.string(), t)) return true;
  std::fprintf(stderr, "guiart: cannot write %s\n", p.string().c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: guiart OUTDIR FONT\n");
    return 2;
  }
  std::filesystem::path out = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  auto font = std::make_shared<engine::Font>();
  font->name = "RussoOne-Regular";
  font->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!engine::Fonts::Valid(font)) {
    std::fprintf(stderr, "guiart: cannot read the font %s\n", argv[2]);
    return 1;
  }
  bool ok = Save(out / "back_loader.png", *Background(1024, 512)) && Save(out / "logo.png", *Logo(font, 512, 128));
  for (int i = 0; i <= 20 && ok; ++i)
    ok = Save(out / "progress" / ("progress_circle_" + std::to_string(i) + ".png"), *Circle(i / 20.0f, 160));
  return ok ? 0 : 1;
}
