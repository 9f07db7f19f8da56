#include "engine/gui/Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Colour markup

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct NamedColor {
  const char* name;
  uint32_t rgb;
};
constexpr NamedColor kNamedColors[] = {
    {"aqua", 0x00ffff},   {"black", 0x000000},     {"blue", 0x0000ff},  {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},   {"darkblue", 0x0000a0},  {"fuchsia", 0xff00ff}, {"green", 0x008000},
    {"grey", 0x808080},   {"gray", 0x808080},      {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000},   {"navy", 0x000080},  {"olive", 0x808000},
    {"orange", 0xffa500}, {"purple", 0x800080},    {"red", 0xff0000},   {"silver", 0xc0c0c0},
    {"teal", 0x008080},   {"white", 0xffffff},     {"yellow", 0xffff00},
};

constexpr std::string_view kOpen = "<color=";
constexpr std::string_view kClose = "</color>";

// A colour tag at I: its colour and length, or nothing.
std::optional<std::pair<glm::vec4, size_t>> OpenTagAt(std::string_view s, size_t i) {
  if (s.compare(i, kOpen.size(), kOpen) != 0) return std::nullopt;
  size_t end = s.find('>', i + kOpen.size());
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view colorText = s.substr(i + kOpen.size(), end - i - kOpen.size());
  if (colorText.size() >= 2 && (colorText.front() == '"' || colorText.front() == '\'') && colorText.back() == colorText.front())
    colorText = colorText.substr(1, colorText.size() - 2);
  auto c = ParseColor(colorText);
  if (!c) return std::nullopt;
  return std::make_pair(*c, end + 1 - i);
}

}  // namespace

std::optional<glm::vec4> ParseColor(std::string_view colorText) {
  if (!colorText.empty() && colorText.front() == '#') {
    std::string_view h = colorText.substr(1);
    int d[8];
    for (size_t i = 0; i < h.size() && i < 8; ++i)
      if ((d[i] = HexDigit(h[i])) < 0) return std::nullopt;
    auto one = [&](int v) { return static_cast<float>(v * 17) / 255.0f; };
    auto two = [&](int a, int b) { return static_cast<float>(a * 16 + b) / 255.0f; };
    switch (h.size()) {
      case 3: return glm::vec4(one(d[0]), one(d[1]), one(d[2]), 1.0f);
      case 4: return glm::vec4(one(d[0]), one(d[1]), one(d[2]), one(d[3]));
      case 6: return glm::vec4(two(d[0], d[1]), two(d[2], d[3]), two(d[4], d[5]), 1.0f);
      case 8: return glm::vec4(two(d[0], d[1]), two(d[2], d[3]), two(d[4], d[5]), two(d[6], d[7]));
      default: return std::nullopt;
    }
  }
  std::string lower(colorText);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& n : kNamedColors)
    if (lower == n.name)
      return glm::vec4(((n.rgb >> 16) & 255) / 255.0f, ((n.rgb >> 8) & 255) / 255.0f, (n.rgb & 255) / 255.0f, 1.0f);
  return std::nullopt;
}

std::vector<TextRun> ParseColorMarkup(std::string_view s, glm::vec4 base) {
  std::vector<TextRun> runs;
  std::vector<glm::vec4> stack{base};
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) runs.push_back({std::move(cur), stack.back()});
    cur.clear();
  };
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '<') {
      if (auto tag = OpenTagAt(s, i)) {
        flush();
        stack.push_back(tag->first);
        i += tag->second;
        continue;
      }
      if (stack.size() > 1 && s.compare(i, kClose.size(), kClose) == 0) {
        flush();
        stack.pop_back();
        i += kClose.size();
        continue;
      }
    }
    cur += s[i++];
  }
  flush();
  return runs;
}

std::string StripColorMarkup(std::string_view s) {
  std::string out;
  for (const TextRun& r : ParseColorMarkup(s, glm::vec4(1.0f))) out += r.text;
  return out;
}

char32_t NextCodePoint(std::string_view s, size_t& i) {
  char32_t cp = utf8::Next(s, i);
  return cp == utf8::kInvalid ? 0xFFFD : cp;
}

// ---------------------------------------------------------------------------------------------
// Atlas

namespace {

struct Shelf {
  int y, h, x;
};
struct Page {
  TexturePtr tex;
  std::vector<Shelf> shelves;
  int bottom = 0;
};
std::vector<Page>& AtlasPages() {
  static std::vector<Page> pages;
  return pages;
}
std::vector<TexturePtr>& AtlasTextures() {
  static std::vector<TexturePtr> t;
  return t;
}

std::optional<AtlasSlot> AllocateIn(Page& p, int w, int h) {
  constexpr int S = GuiAtlas::kPageSize;
  for (Shelf& s : p.shelves) {
    if (h <= s.h && h * 4 >= s.h * 3 && s.x + w <= S) {
      AtlasSlot slot{p.tex, s.x, s.y, w, h};
      s.x += w + 1;
      return slot;
    }
  }
  if (p.bottom + h > S) return std::nullopt;
  p.shelves.push_back({p.bottom, h, w + 2});
  AtlasSlot slot{p.tex, 1, p.bottom, w, h};
  p.bottom += h + 1;
  return slot;
}

}  // namespace

Rect AtlasSlot::uv() const {
  float s = 1.0f / static_cast<float>(GuiAtlas::kPageSize);
  return {x * s, y * s, w * s, h * s};
}

std::optional<AtlasSlot> GuiAtlas::Allocate(int w, int h) {
  constexpr int S = kPageSize;
  if (w <= 0 || h <= 0 || w > S - 2 || h > S - 2) return std::nullopt;
  auto& pages = AtlasPages();
  for (Page& p : pages)
    if (auto s = AllocateIn(p, w, h)) return s;
  Page p;
  // Transparent white, so that filtering at glyph edges fades the glyph's own colour out.
  p.tex = Texture::Solid("gui_atlas_" + std::to_string(pages.size()), S, S, {255, 255, 255, 0});
  p.tex->mipmaps = false;
  p.tex->wrap = Texture::Wrap::Clamp;
  p.bottom = 1;
  pages.push_back(std::move(p));
  AtlasTextures().push_back(pages.back().tex);
  return AllocateIn(pages.back(), w, h);
}

const std::vector<TexturePtr>& GuiAtlas::Pages() { return AtlasTextures(); }

void GuiAtlas::Reset() {
  AtlasPages().clear();
  AtlasTextures().clear();
}

// ---------------------------------------------------------------------------------------------
// Fonts

namespace {

struct Glyph {
  float advance = 0.0f;
  int left = 0, top = 0;  // bitmap offset from the pen position (top: up from the baseline)
  std::optional<AtlasSlot> slot;
};

struct SizeMetrics {
  float ascender = 0.0f, lineHeight = 0.0f;
};

// A text broken into lines with each glyph's pen position from the line start: what a layout
// needs besides the rectangle. Kept per text, because screens draw the same texts every pass.
struct ShapedGlyph {
  float x;
  const Glyph* glyph;  // glyphs live in a node map, so the pointer stays valid
  glm::vec4 color;
};
struct ShapedLine {
  float width = 0.0f;
  std::vector<ShapedGlyph> glyphs;
};
struct ShapeKey {
  int px;
  bool rich;
  glm::vec4 color;
  std::string text;
};
// Looked up by a view of the text, so that a hit costs no copy of it.
struct ShapeKeyView {
  int px;
  bool rich;
  glm::vec4 color;
  std::string_view text;
};
struct ShapeKeyHash {
  using is_transparent = void;
  size_t operator()(const ShapeKeyView& k) const {
    size_t h = std::hash<std::string_view>()(k.text);
    auto mix = [&](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(static_cast<size_t>(k.px) * 2 + (k.rich ? 1 : 0));
    for (int i = 0; i < 4; ++i) mix(std::hash<float>()(k.color[i]));
    return h;
  }
  size_t operator()(const ShapeKey& k) const { return (*this)(ShapeKeyView{k.px, k.rich, k.color, k.text}); }
};
struct ShapeKeyEqual {
  using is_transparent = void;
  static ShapeKeyView View(const ShapeKey& k) { return {k.px, k.rich, k.color, k.text}; }
  static const ShapeKeyView& View(const ShapeKeyView& k) { return k; }
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    const ShapeKeyView &x = View(a), &y = View(b);
    return x.px == y.px && x.rich == y.rich && x.color == y.color && x.text == y.text;
  }
};

struct Face {
  FontPtr font;
  FT_Face face = nullptr;
  bool kerning = false;
  int currentPx = 0;
  std::unordered_map<uint64_t, Glyph> glyphs;
  std::map<int, SizeMetrics> metrics;
  std::unordered_map<ShapeKey, std::vector<ShapedLine>, ShapeKeyHash, ShapeKeyEqual> shaped;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

struct FontState {
  FT_Library lib = nullptr;
  std::map<const Font*, std::unique_ptr<Face>> faces;
  ~FontState() {
    faces.clear();
    if (lib) FT_Done_FreeType(lib);
  }
};
FontState& FS() {
  static FontState s;
  return s;
}

Face* GetFace(const FontPtr& font) {
  if (!font || font->data.empty()) return nullptr;
  FontState& fs = FS();
  auto it = fs.faces.find(font.get());
  if (it != fs.faces.end()) return it->second->face ? it->second.get() : nullptr;
  if (!fs.lib && FT_Init_FreeType(&fs.lib) != 0) {
    Log("GUI - FreeType init failed");
    fs.lib = nullptr;
    return nullptr;
  }
  auto f = std::make_unique<Face>();
  f->font = font;
  if (!fs.lib || FT_New_Memory_Face(fs.lib, font->data.data(), static_cast<FT_Long>(font->data.size()), 0, &f->face) != 0) {
    Log("GUI - cannot read font {}", font->name);
    f->face = nullptr;
  } else {
    f->kerning = FT_HAS_KERNING(f->face);
  }
  Face* raw = f->face ? f.get() : nullptr;
  fs.faces[font.get()] = std::move(f);
  return raw;
}

void SetSize(Face* f, int px) {
  if (f->currentPx == px) return;
  FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(px));
  f->currentPx = px;
}

const SizeMetrics& Metrics(Face* f, int px) {
  auto it = f->metrics.find(px);
  if (it != f->metrics.end()) return it->second;
  SetSize(f, px);
  SizeMetrics m;
  m.ascender = static_cast<float>(f->face->size->metrics.ascender) / 64.0f;
  m.lineHeight = static_cast<float>(f->face->size->metrics.height) / 64.0f;
  return f->metrics[px] = m;
}

const Glyph& GetGlyph(Face* f, int px, char32_t cp) {
  uint64_t key = (static_cast<uint64_t>(px) << 32) | cp;
  auto it = f->glyphs.find(key);
  if (it != f->glyphs.end()) return it->second;
  Glyph g;
  SetSize(f, px);
  // Light hinting keeps the outlines' shapes but snaps them vertically: crisp at small sizes.
  if (FT_Load_Char(f->face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
    FT_GlyphSlot s = f->face->glyph;
    g.advance = static_cast<float>(s->advance.x) / 64.0f;
    g.left = s->bitmap_left;
    g.top = s->bitmap_top;
    const FT_Bitmap& bm = s->bitmap;
    int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
      g.slot = GuiAtlas::Allocate(w, h);
      if (g.slot) {
        Texture& page = *g.slot->page;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            page.SetPixel(g.slot->x + x, g.slot->y + y, {255, 255, 255, bm.buffer[y * bm.pitch + x]});
        ++page.version;
      }
    }
  }
  return f->glyphs[key] = g;
}

float Kerning(Face* f, char32_t a, char32_t b) {
  if (!f->kerning || !a) return 0.0f;
  FT_Vector k;
  if (FT_Get_Kerning(f->face, FT_Get_Char_Index(f->face, a), FT_Get_Char_Index(f->face, b), FT_KERNING_DEFAULT, &k) != 0)
    return 0.0f;
  return static_cast<float>(k.x) / 64.0f;
}

constexpr size_t kMaxShapedTexts = 4096;

const std::vector<ShapedLine>& Shape(Face* f, int px, std::string_view text, bool rich, glm::vec4 color) {
  auto it = f->shaped.find(ShapeKeyView{px, rich, color, text});
  if (it != f->shaped.end()) return it->second;
  if (f->shaped.size() >= kMaxShapedTexts) f->shaped.clear();  // texts that change every pass
  bool tags = rich && text.find('<') != std::string_view::npos;
  std::vector<TextRun> runs = tags ? ParseColorMarkup(text, color) : std::vector<TextRun>{{std::string(text), color}};
  // Tagged colours keep the fading (alpha) of the text they are in.
  for (TextRun& r : runs)
    if (r.color != color) r.color.a *= color.a;
  std::vector<ShapedLine> lines(1);
  char32_t prev = 0;
  for (const TextRun& r : runs) {
    std::string_view sv = r.text;
    for (size_t i = 0; i < sv.size();) {
      char32_t cp = NextCodePoint(sv, i);
      if (cp == '\r') continue;
      if (cp == '\n') {
        lines.emplace_back();
        prev = 0;
        continue;
      }
      ShapedLine& l = lines.back();
      l.width += Kerning(f, prev, cp);
      const Glyph& g = GetGlyph(f, px, cp);
      l.glyphs.push_back({l.width, &g, r.color});
      l.width += g.advance;
      prev = cp;
    }
  }
  return f->shaped.emplace(ShapeKey{px, rich, color, std::string(text)}, std::move(lines)).first->second;
}

}  // namespace

bool Fonts::Valid(const FontPtr& font) { return GetFace(font) != nullptr; }

float Fonts::LineHeight(const FontPtr& font, int px) {
  Face* f = px > 0 ? GetFace(font) : nullptr;
  return f ? Metrics(f, px).lineHeight : 0.0f;
}

glm::vec2 Fonts::Measure(const FontPtr& font, int px, std::string_view text, bool rich) {
  Face* f = px > 0 ? GetFace(font) : nullptr;
  if (!f) return {0.0f, 0.0f};
  const std::vector<ShapedLine>& lines = Shape(f, px, text, rich, glm::vec4(1.0f));
  float w = 0.0f;
  for (const ShapedLine& l : lines) w = std::max(w, l.width);
  return {std::ceil(w), Metrics(f, px).lineHeight * static_cast<float>(lines.size())};
}

void Fonts::Layout(const FontPtr& font, int px, std::string_view text, bool rich, glm::vec4 color, const Rect& r,
                   TextAnchor anchor, std::vector<GlyphQuad>& out, glm::vec2 offset) {
  Face* f = px > 0 ? GetFace(font) : nullptr;
  if (!f || text.empty()) return;
  const SizeMetrics& m = Metrics(f, px);
  const std::vector<ShapedLine>& lines = Shape(f, px, text, rich, color);
  int a = static_cast<int>(anchor);
  float hx = (a % 3) * 0.5f, vy = (a / 3) * 0.5f;
  float total = m.lineHeight * static_cast<float>(lines.size());
  float top = r.y + (r.height - total) * vy + offset.y;
  for (size_t li = 0; li < lines.size(); ++li) {
    const ShapedLine& l = lines[li];
    float pen = std::round(r.x + (r.width - l.width) * hx + offset.x);
    float baseline = std::round(top + m.ascender + m.lineHeight * static_cast<float>(li));
    for (const ShapedGlyph& sg : l.glyphs) {
      const Glyph& g = *sg.glyph;
      if (!g.slot) continue;
      float x = pen + std::round(sg.x) + static_cast<float>(g.left);
      float y = baseline - static_cast<float>(g.top);
      out.push_back({{x, y, static_cast<float>(g.slot->w), static_cast<float>(g.slot->h)}, g.slot->uv(), g.slot->page,
                     sg.color});
    }
  }
}

float Fonts::CaretX(const FontPtr& font, int px, std::string_view text, size_t byte) {
  Face* f = px > 0 ? GetFace(font) : nullptr;
  if (!f) return 0.0f;
  float x = 0.0f;
  char32_t prev = 0;
  for (size_t i = 0; i < text.size() && i < byte;) {
    char32_t cp = NextCodePoint(text, i);
    x += Kerning(f, prev, cp) + GetGlyph(f, px, cp).advance;
    prev = cp;
  }
  return std::round(x);
}

void Fonts::Reset() { FS().faces.clear(); }

}  // namespace engine
