/*
 * Turns text into positioned, coloured glyph quads whose pixels sit in shared atlas textures.
 * Fonts::Layout calls Shape, which finds the FreeType face, then ShapeIn, which splits colour
 * markup into runs, walks their code points and caches the finished lines per face. GetGlyph
 * rasterises a glyph on first use into a slot from GuiAtlas::Allocate. Faces, glyphs, shaped texts
 * and pages live in function statics without locks, so calls must not overlap between threads.
 * Shaped results point into these caches: use them before the next text is shaped, and drop them
 * at Fonts::Reset.
 */
#include "engine/gui/Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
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
// Names must be lower case, since ParseColor lowers its input before comparing. Values are
// 0xRRGGBB; alpha is always 1.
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
  // The tag name is matched exactly, so an upper case tag stays visible text.
  if (s.compare(i, kOpen.size(), kOpen) != 0) return std::nullopt;
  size_t end = s.find('>', i + kOpen.size());
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view colorText = s.substr(i + kOpen.size(), end - i - kOpen.size());
  // One pair of matching quotes is dropped; the size check keeps a lone quote from counting as
  // both ends.
  if (colorText.size() >= 2 && (colorText.front() == '"' || colorText.front() == '\'') && colorText.back() == colorText.front())
    colorText = colorText.substr(1, colorText.size() - 2);
  auto c = ParseColor(colorText);
  if (!c) return std::nullopt;
  // The length covers the whole tag: for "<color=red>" at 0, '>' is at 10 and the length is 11.
  return std::make_pair(*c, end + 1 - i);
}

}  // namespace

// Reads '#' with 3, 4, 6 or 8 hex digits, or a name from the table in any case. Anything else
// gives nullopt, which makes OpenTagAt leave the tag as text.
std::optional<glm::vec4> ParseColor(std::string_view colorText) {
  if (!colorText.empty() && colorText.front() == '#') {
    std::string_view h = colorText.substr(1);
    int d[8];
    // Only eight digits fit in d; longer input passes this loop and is refused by the switch on
    // its full length.
    for (size_t i = 0; i < h.size() && i < 8; ++i)
      if ((d[i] = HexDigit(h[i])) < 0) return std::nullopt;
    // A single digit stands for itself doubled: 8 becomes 0x88, which is 8 * 17 = 136, and f
    // becomes 255.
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
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
  // above 127 can be as plain char.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& n : kNamedColors)
    if (lower == n.name)
      return glm::vec4(((n.rgb >> 16) & 255) / 255.0f, ((n.rgb >> 8) & 255) / 255.0f, (n.rgb & 255) / 255.0f, 1.0f);
  return std::nullopt;
}

// Keeps a stack of colours with BASE at the bottom. "a<color=red>b</color>c" gives a in BASE, b in
// red and c in BASE again. An unclosed tag colours the rest of the text.
std::vector<TextRun> ParseColorMarkup(std::string_view s, glm::vec4 base) {
  std::vector<TextRun> runs;
  std::vector<glm::vec4> stack{base};
  std::string cur;
  auto flush = [&] {
    // Empty runs are never stored, so adjacent tags add nothing and an empty text gives no runs.
    if (!cur.empty()) runs.push_back({std::move(cur), stack.back()});
    cur.clear();
  };
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '<') {
      if (auto tag = OpenTagAt(s, i)) {
        // Flush before the stack changes, or the text ahead of the tag would take the new colour.
        flush();
        stack.push_back(tag->first);
        i += tag->second;
        continue;
      }
      // A closing tag counts only while a tag is open; a stray one is kept as text and BASE is
      // never popped.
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

// A row of slots in a page: its top, its height and the x where the next slot starts.
struct Shelf {
  int y, h, x;
};
struct Page {
  TexturePtr tex;
  std::vector<Shelf> shelves;
  // First free row below the shelves.
  int bottom = 0;
};
std::vector<Page>& AtlasPages() {
  static std::vector<Page> pages;
  return pages;
}
// The textures of AtlasPages in the same order, kept apart so that Pages() can return them without
// the shelves. Allocate and Reset must change both lists together.
std::vector<TexturePtr>& AtlasTextures() {
  static std::vector<TexturePtr> t;
  return t;
}

std::optional<AtlasSlot> AllocateIn(Page& p, int w, int h) {
  const int width = p.tex->width, height = p.tex->height;
  for (Shelf& s : p.shelves) {
    // A slot must fill at least three quarters of the shelf's height, which limits waste: a shelf
    // 16 high takes heights 12 to 16.
    if (h <= s.h && h * 4 >= s.h * 3 && s.x + w <= width) {
      AtlasSlot slot{p.tex, s.x, s.y, w, h};
      // One texel stays free between slots, so filtering at an edge does not pick up the
      // neighbour.
      s.x += w + 1;
      return slot;
    }
  }
  if (p.bottom + h > height) return std::nullopt;
  // The slot starts at x 1, so the next one starts at 1 + w + 1. The width is not checked here;
  // Allocate has already limited it to the page width less 2.
  p.shelves.push_back({p.bottom, h, w + 2});
  AtlasSlot slot{p.tex, 1, p.bottom, w, h};
  p.bottom += h + 1;
  return slot;
}

}  // namespace

Rect AtlasSlot::uv() const {
  float sx = 1.0f / static_cast<float>(page->width), sy = 1.0f / static_cast<float>(page->height);
  return {x * sx, y * sy, w * sx, h * sy};
}

std::optional<AtlasSlot> GuiAtlas::Allocate(int w, int h) {
  // The 2 leaves a free texel on either side, and guarantees that a slot passing this test fits in
  // a new page.
  if (w <= 0 || h <= 0 || w > kPageWidth - 2 || h > kMaxPageSide - 2) return std::nullopt;
  auto& pages = AtlasPages();
  for (Page& p : pages)
    if (auto s = AllocateIn(p, w, h)) return s;
  Page p;
  int height = kPageHeight;
  while (height < h + 2) height *= 2;
  // Transparent white, so that filtering at glyph edges fades the glyph's own colour out.
  p.tex = Texture::Solid("gui_atlas_" + std::to_string(pages.size()), kPageWidth, std::min(height, kMaxPageSide),
                         {255, 255, 255, 0});
  // Slots lie one texel apart, so smaller mip levels would blend neighbours together.
  p.tex->mipmaps = false;
  p.tex->wrap = Texture::Wrap::Clamp;
  p.bottom = 1;
  pages.push_back(std::move(p));
  AtlasTextures().push_back(pages.back().tex);
  return AllocateIn(pages.back(), w, h);
}

const std::vector<TexturePtr>& GuiAtlas::Pages() { return AtlasTextures(); }

// Finds the owning pointer for a raw one, such as a glyph's page; null when TEXTURE is no atlas
// page. The result points into the list, so it holds only until a page is added or the atlas is
// reset.
const TexturePtr* GuiAtlas::FindPage(const Texture* texture) {
  for (const TexturePtr& p : AtlasTextures())
    if (p.get() == texture) return &p;
  return nullptr;
}

// Cached glyphs hold their own TexturePtr and go on using the old pages until Fonts::Reset drops
// them.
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
  // Empty for glyphs without pixels, such as a space, or without room; these still advance the
  // pen.
  std::optional<AtlasSlot> slot;
  // From the slot, ready for layout.
  const Texture* page = nullptr;
  Rect uv;
  float w = 0.0f, h = 0.0f;
};

struct SizeMetrics {
  float ascender = 0.0f, lineHeight = 0.0f;
};

// Shaped texts of one face, found by text, size, markup and colour: open addressing on a hash,
// so that the frequent hit costs one hash of a short text and one comparison.
class ShapeCache {
 public:
  struct Entry {
    // Kept so that Rehash need not read the texts again, and so that Find can reject most entries
    // with one comparison.
    uint64_t hash;
    int px;
    bool rich;
    glm::vec4 color;
    std::string text;
    std::vector<ShapedLine> lines;
  };
  static uint64_t Hash(int px, bool rich, glm::vec4 color, std::string_view text) {
    // Eight bytes at a time: the texts are short and hashed on every draw.
    uint64_t h = text.size() * 0x9e3779b97f4a7c15ull;
    const char* p = text.data();
    size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      h = (h ^ w) * 0xff51afd7ed558ccdull;
      h ^= h >> 32;
    }
    if (n) {
      // The last bytes, gathered in a register (a short copy through memory would stall the load).
      uint64_t w = 0;
      if (text.size() >= 8) {
        // Takes the last 8 bytes, overlapping those already hashed: for 11 bytes the loop reads 0
        // to 7 and this reads 3 to 10.
        std::memcpy(&w, text.data() + text.size() - 8, 8);
      } else {
        for (size_t i = 0; i < n; ++i) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
      }
      h = (h ^ w) * 0xc4ceb9fe1a85ec53ull;
      h ^= h >> 29;
    }
    uint32_t bits[4];
    std::memcpy(bits, &color[0], sizeof bits);
    // Size and markup share one number: px 16 with markup gives 33. Different colours may fold to
    // the same bits; Find compares the full key, so that costs only a probe.
    uint64_t extra = (static_cast<uint64_t>(px) << 1 | (rich ? 1 : 0)) ^
                     (static_cast<uint64_t>(bits[0] ^ bits[2]) << 32 | (bits[1] ^ bits[3]));
    h ^= extra + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0x9e3779b97f4a7c15ull;
  }
  const Entry* Find(uint64_t h, int px, bool rich, glm::vec4 color, std::string_view text) const {
    if (slots_.empty()) return nullptr;
    size_t mask = slots_.size() - 1;
    // Linear probing from the hash's upper bits, which the final multiplication mixes best. The
    // mask needs a power of two, and the loop ends only because Add keeps free slots.
    for (size_t i = h >> 20 & mask;; i = (i + 1) & mask) {
      int32_t e = slots_[i];
      if (e < 0) return nullptr;
      const Entry& x = entries_[static_cast<size_t>(e)];
      if (x.hash == h && x.px == px && x.rich == rich && x.color == color && x.text == text) return &x;
    }
  }
  const Entry& Add(Entry e) {
    // Keeps the table at most half full: 256 slots hold 128 entries, and the 129th doubles them.
    // Growing comes before the push, since Rehash places every entry present.
    if ((entries_.size() + 1) * 2 > slots_.size()) Rehash(std::max<size_t>(256, slots_.size() * 2));
    entries_.push_back(std::move(e));
    Place(entries_.size() - 1);
    return entries_.back();
  }
  size_t size() const { return entries_.size(); }
  // The slot table keeps its size, so refilling the cache does not rehash.
  void Clear() {
    entries_.clear();
    std::fill(slots_.begin(), slots_.end(), -1);
  }

 private:
  void Place(size_t index) {
    size_t mask = slots_.size() - 1;
    size_t i = entries_[index].hash >> 20 & mask;
    while (slots_[i] >= 0) i = (i + 1) & mask;
    slots_[i] = static_cast<int32_t>(index);
  }
  void Rehash(size_t n) {
    slots_.assign(n, -1);
    for (size_t k = 0; k < entries_.size(); ++k) Place(k);
  }
  std::vector<Entry> entries_;
  std::vector<int32_t> slots_;
};

struct Face {
  // Keeps the font alive: FreeType reads its data in place without copying, and its address is the
  // key in FontState::faces, so it must not be reused.
  FontPtr font;
  FT_Face face = nullptr;
  bool kerning = false;
  int currentPx = 0;
  std::unordered_map<uint64_t, Glyph> glyphs;
  std::map<int, SizeMetrics> metrics;
  ShapeCache shaped;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

struct FontState {
  FT_Library lib = nullptr;
  std::map<const Font*, std::unique_ptr<Face>> faces;
  uint64_t generation = 1;  // bumped when faces go away
  ~FontState() {
    // Faces go first, because FT_Done_FreeType destroys the library's remaining faces and ~Face
    // would then release them twice.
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
  // A font that could not be read stays in the map with a null face, so it is tried and logged
  // once.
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

// A FreeType face has one current size, so code that loads glyphs or reads size metrics must call
// this first.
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
  // FreeType gives 26.6 fixed point, 64 units to the pixel: 1152 is 18 pixels.
  m.ascender = static_cast<float>(f->face->size->metrics.ascender) / 64.0f;
  m.lineHeight = static_cast<float>(f->face->size->metrics.height) / 64.0f;
  return f->metrics[px] = m;
}

// Returns the cached glyph or renders it now. Failures are cached too, with no page. References
// stay valid as more glyphs are added, since unordered_map does not move its elements.
const Glyph& GetGlyph(Face* f, int px, char32_t cp) {
  // Size in the upper half, code point in the lower: 'A' at 16 pixels is 0x1000000041.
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
        g.page = g.slot->page.get();
        g.uv = g.slot->uv();
        g.w = static_cast<float>(w);
        g.h = static_cast<float>(h);
      }
    }
  }
  return f->glyphs[key] = g;
}

float Kerning(Face* f, char32_t a, char32_t b) {
  // A is 0 at the start of a line, where there is no pair to kern.
  if (!f->kerning || !a) return 0.0f;
  FT_Vector k;
  if (FT_Get_Kerning(f->face, FT_Get_Char_Index(f->face, a), FT_Get_Char_Index(f->face, b), FT_KERNING_DEFAULT, &k) != 0)
    return 0.0f;
  return static_cast<float>(k.x) / 64.0f;
}

constexpr size_t kMaxShapedTexts = 4096;

uint32_t PackRgba(glm::vec4 c) {
  // Clamping keeps a channel from spilling into the next; adding 0.5 rounds, so 0.5 becomes 128.
  // Red lands in the lowest byte.
  glm::vec4 k = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
  return static_cast<uint32_t>(k.r) | static_cast<uint32_t>(k.g) << 8 | static_cast<uint32_t>(k.b) << 16 |
         static_cast<uint32_t>(k.a) << 24;
}

// The result lives in the face's cache: a later miss may move the entries or clear them all, so
// don't hold it across another call.
const std::vector<ShapedLine>& ShapeIn(Face* f, int px, std::string_view text, bool rich, glm::vec4 color) {
  uint64_t h = ShapeCache::Hash(px, rich, color, text);
  if (const ShapeCache::Entry* e = f->shaped.Find(h, px, rich, color, text)) return e->lines;
  if (f->shaped.size() >= kMaxShapedTexts) f->shaped.Clear();  // texts that change every pass
  bool tags = rich && text.find('<') != std::string_view::npos;
  std::vector<TextRun> runs = tags ? ParseColorMarkup(text, color) : std::vector<TextRun>{{std::string(text), color}};
  // Tagged colours keep the fading (alpha) of the text they are in.
  for (TextRun& r : runs)
    if (r.color != color) r.color.a *= color.a;
  // There is always one line, so Measure gives an empty text the height of a line, and "a\n" that
  // of two.
  std::vector<ShapedLine> lines(1);
  char32_t prev = 0;
  for (const TextRun& r : runs) {
    std::string_view sv = r.text;
    for (size_t i = 0; i < sv.size();) {
      char32_t cp = NextCodePoint(sv, i);
      // Dropped, so "\r\n" breaks the line once.
      if (cp == '\r') continue;
      if (cp == '\n') {
        lines.emplace_back();
        prev = 0;
        continue;
      }
      ShapedLine& l = lines.back();
      l.width += Kerning(f, prev, cp);
      const Glyph& g = GetGlyph(f, px, cp);
      // The glyph is placed at a whole pixel while the width keeps its fraction, so rounding does
      // not add up: advances of 7.4 put pens at 0, 7 and 15.
      if (g.page)
        l.glyphs.push_back({std::round(l.width) + static_cast<float>(g.left), static_cast<float>(g.top), g.w, g.h, g.uv,
                            g.page, r.color, PackRgba(r.color)});
      l.width += g.advance;
      prev = cp;
    }
  }
  return f->shaped.Add({h, px, rich, color, std::string(text), std::move(lines)}).lines;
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
  // Colour does not affect the size, but it is part of the key, so only opaque white draws share
  // this entry.
  const std::vector<ShapedLine>& lines = ShapeIn(f, px, text, rich, glm::vec4(1.0f));
  float w = 0.0f;
  for (const ShapedLine& l : lines) w = std::max(w, l.width);
  return {std::ceil(w), Metrics(f, px).lineHeight * static_cast<float>(lines.size())};
}

ShapedText Fonts::Shape(const FontPtr& font, int px, std::string_view text, bool rich, glm::vec4 color) {
  if (px <= 0 || text.empty()) return {};
  // Texts come in long runs of one font and size: the last face and metrics are kept.
  static const Font* lastFont = nullptr;
  static int lastPx = 0;
  static Face* lastFace = nullptr;
  static SizeMetrics lastMetrics;
  static uint64_t lastGeneration = 0;
  // The generation catches a Fonts::Reset, after which lastFace would dangle although font and
  // size still match.
  if (font.get() != lastFont || px != lastPx || !lastFace || FS().generation != lastGeneration) {
    lastFace = GetFace(font);
    if (!lastFace) return {};
    lastFont = font.get();
    lastPx = px;
    lastMetrics = Metrics(lastFace, px);
    lastGeneration = FS().generation;
  }
  return {&ShapeIn(lastFace, px, text, rich, color), lastMetrics.ascender, lastMetrics.lineHeight};
}

void Fonts::Layout(const FontPtr& font, int px, std::string_view text, bool rich, glm::vec4 color, const Rect& r,
                   TextAnchor anchor, std::vector<GlyphQuad>& out, glm::vec2 offset) {
  ShapedText t = Shape(font, px, text, rich, color);
  if (!t.lines) return;
  int a = static_cast<int>(anchor);
  // The anchor counts across three columns, then down three rows: 5 is column 2, row 1, so hx is 1
  // and vy 0.5, the right edge at middle height.
  float hx = (a % 3) * 0.5f, vy = (a / 3) * 0.5f;
  float top = r.y + (r.height - t.lineHeight * static_cast<float>(t.lines->size())) * vy + offset.y;
  for (size_t li = 0; li < t.lines->size(); ++li) {
    const ShapedLine& l = (*t.lines)[li];
    // Each line's origin is rounded to whole pixels; with whole glyph offsets, the quads then
    // match the atlas texels.
    float pen = RoundHalfAway(r.x + (r.width - l.width) * hx + offset.x);
    float baseline = RoundHalfAway(top + t.ascender + t.lineHeight * static_cast<float>(li));
    for (const ShapedGlyph& g : l.glyphs) out.push_back({{pen + g.x, baseline - g.top, g.w, g.h}, g.uv, g.page, g.color});
  }
}

// Sums the code points that start before BYTE, so an offset inside a character counts all of it.
// Markup and line breaks get no special treatment.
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

void Fonts::Reset() {
  FS().faces.clear();
  ++FS().generation;
}

}  // namespace engine
