// guiart DATADIR FONT: draws the built-in GUI images into the data folder DATADIR: the progress
// screen's "GUI/back_loader.png" (the background), "GUI/logo.png" (the game's name in the game
// font) and "GUI/progress/progress_circle_0.png" .. "_20.png" (a ring that fills clockwise in 5 %
// steps), and every HUD, touch-key, menu and shop picture (Pictures.h). --sheet-hud / --sheet-menu FILE
// also lay the HUD's or the menus' pictures out on one contact sheet to look at; --icons DIR writes the
// app icon in the desktop's icon sizes below DIR.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/glm.hpp>
#include <iterator>
#include <string_view>

#include "engine/core/CommandLine.h"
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


// Draws the area SRC (pixels) of S over the rectangle (X, Y, W, H) of T, tinted by TINT, averaging
// the source texels each target pixel covers; what falls outside T is left out.
void DrawScaled(Texture& t, const Texture& s, glm::vec4 src, int ox, int oy, int w, int h, glm::vec4 tint = glm::vec4(1)) {
  for (int y = std::max(0, -oy); y < h && oy + y < t.height; ++y)
    for (int x = std::max(0, -ox); x < w && ox + x < t.width; ++x) {
      int x0 = static_cast<int>(src.x + x * src.z / w), x1 = std::max(x0 + 1, static_cast<int>(src.x + (x + 1) * src.z / w));
      int y0 = static_cast<int>(src.y + y * src.w / h), y1 = std::max(y0 + 1, static_cast<int>(src.y + (y + 1) * src.w / h));
      x1 = std::min(x1, s.width), y1 = std::min(y1, s.height);
      glm::vec4 sum(0);
      int n = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx, ++n) {
          glm::vec4 p = glm::vec4(s.GetPixel(sx, sy)) / 255.0f;
          sum += glm::vec4(glm::vec3(p) * p.a, p.a);
        }
      if (n == 0) continue;
      sum /= static_cast<float>(n);
      if (sum.a > 0) Blend(t, ox + x, oy + y, glm::vec3(sum) / sum.a * glm::vec3(tint), sum.a * tint.a);
    }
}

void DrawScaled(Texture& t, const Texture& s, int ox, int oy, int w, int h, glm::vec4 tint = glm::vec4(1)) {
  DrawScaled(t, s, {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)}, ox, oy, w, h, tint);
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
    DrawScaled(*t, src, static_cast<int>(i % cols) * cell + (cell - w) / 2, static_cast<int>(i / cols) * cell + (cell - h) / 2, w, h);
  }
  return t;
}

// The HUD's pictures where and as the HUD draws them, over the picture BACK, on a W x H screen:
// to judge their size and weight as a player sees them (the HUD's text is not drawn).
TexturePtr MockHud(const Texture& back, const std::vector<art::Picture>& hud, int W, int H) {
  TexturePtr t = Blank(W, H);
  auto pic = [&](const std::string& path) -> const Texture& {
    for (const auto& p : hud)
      if (p.path == path) return *p.texture;
    std::fprintf(stderr, "guiart: no picture %s\n", path.c_str());
    std::exit(1);
  };
  auto Y = [&](float v) { return static_cast<int>(v * H / 720.0f); };
  auto draw = [&](const std::string& path, int x, int y, int w, int h, glm::vec4 tint = glm::vec4(1)) {
    DrawScaled(*t, pic(path), x, y, w, h, tint);
  };
  DrawScaled(*t, back, (W - 2 * H) / 2, 0, 2 * H, H);
  draw("GUI/vig", 0, 0, W, H, {0, 0, 0, 0.5f});
  const glm::vec4 red = {216 / 255.0f, 65 / 255.0f, 47 / 255.0f, 1}, blue = {47 / 255.0f, 111 / 255.0f, 216 / 255.0f, 1};
  // The round's bars: frames, then fills cut to 60 % and 35 %.
  for (int k = 0; k < 2; ++k) {
    int x = k == 0 ? W / 2 - Y(210) : W / 2 + Y(39), y = Y(26), w = Y(171), h = Y(21.375f);
    draw("GUI/top_progress", x, y, w, h, {1, 1, 1, 0.5f});
    float f = (k == 0 ? 0.6f : 0.35f) * 0.8515625f + 0.07421875f;
    const Texture& fill = pic("GUI/top_progress_full");
    DrawScaled(*t, fill, {0, 0, f * fill.width, static_cast<float>(fill.height)}, x, y, static_cast<int>(f * w), h, k == 0 ? red : blue);
  }
  draw("GUI/icon_capture", W / 2 - Y(16), Y(180), Y(32), Y(32), {1, 60 / 255.0f, 0, 200 / 255.0f});
  int side = 2 * Y(32);
  draw("GUI/crosshair", W / 2 - side / 2, H / 2 - side / 2, side, side, {1, 1, 1, 0.5f});
  draw("GUI/hitmark", W / 2 - Y(40), H / 2 - Y(40), Y(80), Y(80), {1, 0, 0, 0.9f});
  // A reload half way, right of the centre so that it does not hide the crosshair here.
  const Texture& ring = pic("GUI/reload256");
  float c = ring.width / 4.0f;
  DrawScaled(*t, ring, {0.25f * ring.width, 0.5f * ring.height, c, c}, W / 2 + Y(120), H / 2 - Y(40), Y(80), Y(80));
  // Health 100 of 120: six segments of 20.
  int bx = W / 2 - Y(380) + Y(42), by = H - Y(127) + Y(57), bw = Y(42) * 6, bh = Y(32);
  const Texture& bar = pic("GUI/healthbar2");
  DrawScaled(*t, bar, {0, 0, 120 / 320.0f * bar.width, static_cast<float>(bar.height)}, bx, by, bw, bh, {0, 0, 0, 1});
  DrawScaled(*t, bar, {0, 0, 100 / 320.0f * bar.width, static_cast<float>(bar.height)}, bx, by, bw * 100 / 120, bh, {1, 0.7f, 0, 1});
  draw("GUI/hud/skill/skill_ammo", W / 2 - Y(38), H - Y(118), Y(76), Y(76));
  // The touch keys and the stick.
  draw("GUI/hud/mobile/hud_back", Y(192) - Y(64), H - Y(164) - Y(64), Y(128), Y(128), {0, 0, 0, 0.25f});
  draw("GUI/hud/mobile/hud_back", Y(192) - Y(36) + Y(16), H - Y(164) - Y(36) - Y(20), Y(72), Y(72));
  draw("GUI/hud/mobile/hud_reload", W - Y(236), H - Y(108), Y(100), Y(100));
  draw("GUI/hud/mobile/hud_jump", W - Y(120), H - Y(120), Y(115), Y(115));
  draw("GUI/hud/mobile/hud_zoom", W - Y(240), H / 2 - Y(80), Y(100), Y(100));
  draw("GUI/hud/mobile/hud_knife", Y(80) + W / 2, H - Y(120), Y(100), Y(90));
  draw("GUI/hud/mobile/hud_menu", Y(10), Y(10), Y(60), Y(60));
  draw("GUI/hud/mobile/hud_chat", Y(100), Y(10), Y(60), Y(60));
  draw("GUI/hud/mobile/hud_class", W - Y(70), Y(10), Y(60), Y(60));
  draw("GUI/hud/mobile/hud_back", W - Y(120), H / 2 - Y(100), Y(100), Y(100), {0, 0, 0, 0.25f});
  return t;
}

// The desktop's icons of the application: the app icon ICON (drawn on a 256-pixel canvas) at each
// usual size of the hicolor theme, keeping its margin, as DIR/hicolor/NxN/apps/NAME.png.
bool SaveDesktopIcons(const std::filesystem::path& dir, const std::string& name, const Texture& icon) {
  bool ok = true;
  for (int n : {16, 22, 24, 32, 48, 64, 128, 256}) {
    TexturePtr t = Blank(n, n);
    int w = std::max(1, icon.width * n / 256), h = std::max(1, icon.height * n / 256);
    DrawScaled(*t, icon, (n - w) / 2, (n - h) / 2, w, h);
    std::string size = std::to_string(n) + "x" + std::to_string(n);
    ok = ok && Save(dir / "hicolor" / size / "apps" / (name + ".png"), *t);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string sheetHud, sheetMenu, mockBack, mockOut, icons;
  int mockHeight = 720;
  if (argc == 2 && std::string_view(argv[1]) == "--version") return std::puts(engine::VersionLine("guiart").c_str()) < 0;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--sheet-hud" || a == "--sheet-menu") && i + 1 < argc) (a == "--sheet-hud" ? sheetHud : sheetMenu) = argv[++i];
    else if (a == "--icons" && i + 1 < argc) icons = argv[++i];
    else if (a == "--mock-hud" && i + 3 < argc) mockBack = argv[++i], mockOut = argv[++i], mockHeight = std::atoi(argv[++i]);
    else args.push_back(a);
  }
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: guiart DATADIR FONT [--icons DIR] [--sheet-hud FILE] [--sheet-menu FILE] [--mock-hud BACK.png OUT.png HEIGHT]\n");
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
  if (ok && !icons.empty()) {
    auto app = std::find_if(menu.begin(), menu.end(), [](const art::Picture& p) { return p.path == "vt_icon"; });
    ok = app != menu.end() && SaveDesktopIcons(icons, "org.voltrane.Voltrane", *app->texture);
  }
  if (ok && !sheetHud.empty()) ok = Save(sheetHud, *Sheet(hud));
  if (ok && !sheetMenu.empty()) ok = Save(sheetMenu, *Sheet(menu));
  if (ok && !mockOut.empty()) {
    TexturePtr back = engine::ReadPngFile(mockBack);
    if (!back || mockHeight < 120) return std::fprintf(stderr, "guiart: cannot read %s\n", mockBack.c_str()), 1;
    ok = Save(mockOut, *MockHud(*back, hud, mockHeight * 16 / 9, mockHeight));
  }
  return ok ? 0 : 1;
}
