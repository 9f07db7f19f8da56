// guiart DATADIR FONT: draws the built-in GUI images into the data folder DATADIR: the progress
// screen's "GUI/back_loader.png" (the background), "GUI/logo.png" (the game's name in the game
// font) and "GUI/progress/progress_circle_0.png" .. "_20.png" (a ring that fills clockwise in 5 %
// steps), and every HUD, touch-key, menu and shop picture (Pictures.h). --sheet-hud / --sheet-menu FILE
// also lay the HUD's or the menus' pictures out on one contact sheet to look at.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <glm/glm.hpp>
#include <iterator>

#include "engine/gui/Text.h"
#include "engine/render/Png.h"
#include "tools/guiart/Pictures.h"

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

// Writes only what changed, so that the data folder's files keep their times otherwise.
bool Save(const std::filesystem::path& p, const Texture& t) {
  std::filesystem::create_directories(p.parent_path());
  if (TexturePtr old = engine::ReadPngFile(p.string()); old && old->width == t.width && old->height == t.height && old->pixels == t.pixels)
    return true;
  if (engine::WritePngFile(p.string(), t)) return true;
  std::fprintf(stderr, "guiart: cannot write %s\n", p.string().c_str());
  return false;
}


// PICTURES laid out on a grid of 240-pixel cells over the dark panel colour with a faint checker
// (so that transparency shows), each scaled to fit by averaging.
TexturePtr Sheet(const std::vector<art::Picture>& pictures) {
  const int cell = 240, cols = 8, rows = static_cast<int>((pictures.size() + cols - 1) / cols);
  TexturePtr t = Blank(cell * cols, cell * rows);
  for (int y = 0; y < t->height; ++y)
    for (int x = 0; x < t->width; ++x) {
      bool light = ((x / 16) + (y / 16)) % 2 == 0;
      t->SetPixel(x, y, light ? glm::u8vec4{0x2e, 0x35, 0x42, 255} : glm::u8vec4{0x26, 0x2d, 0x38, 255});
    }
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Texture& src = *pictures[i].texture;
    float scale = std::min(1.0f, (cell - 16.0f) / std::max(src.width, src.height));
    int w = std::max(1, static_cast<int>(src.width * scale)), h = std::max(1, static_cast<int>(src.height * scale));
    int ox = static_cast<int>(i % cols) * cell + (cell - w) / 2, oy = static_cast<int>(i / cols) * cell + (cell - h) / 2;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int x0 = x * src.width / w, x1 = std::max(x0 + 1, (x + 1) * src.width / w);
        int y0 = y * src.height / h, y1 = std::max(y0 + 1, (y + 1) * src.height / h);
        glm::vec4 sum(0);
        for (int sy = y0; sy < y1; ++sy)
          for (int sx = x0; sx < x1; ++sx) {
            glm::vec4 p = glm::vec4(src.GetPixel(sx, sy)) / 255.0f;
            sum += glm::vec4(glm::vec3(p) * p.a, p.a);
          }
        sum /= static_cast<float>((x1 - x0) * (y1 - y0));
        if (sum.a > 0) Blend(*t, ox + x, oy + y, glm::vec3(sum) / sum.a, sum.a);
      }
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  std::string sheetHud, sheetMenu;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--sheet-hud" || a == "--sheet-menu") && i + 1 < argc) (a == "--sheet-hud" ? sheetHud : sheetMenu) = argv[++i];
    else args.push_back(a);
  }
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: guiart DATADIR FONT [--sheet-hud FILE] [--sheet-menu FILE]\n");
    return 2;
  }
  std::filesystem::path out = args[0];
  std::ifstream in(args[1], std::ios::binary);
  auto font = std::make_shared<engine::Font>();
  font->name = "RussoOne-Regular";
  font->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!engine::Fonts::Valid(font)) {
    std::fprintf(stderr, "guiart: cannot read the font %s\n", args[1].c_str());
    return 1;
  }
  bool ok = Save(out / "GUI/back_loader.png", *Background(1024, 512)) && Save(out / "GUI/logo.png", *Logo(font, 512, 128));
  for (int i = 0; i <= 20 && ok; ++i)
    ok = Save(out / "GUI/progress" / ("progress_circle_" + std::to_string(i) + ".png"), *Circle(i / 20.0f, 160));
  art::SetFont(font);
  std::vector<art::Picture> hud = art::HudPictures(), menu = art::MenuPictures();
  for (const auto* set : {&hud, &menu})
    for (const art::Picture& p : *set) ok = ok && Save(out / (p.path + ".png"), *p.texture);
  if (ok && !sheetHud.empty()) ok = Save(sheetHud, *Sheet(hud));
  if (ok && !sheetMenu.empty()) ok = Save(sheetMenu, *Sheet(menu));
  return ok ? 0 : 1;
}
