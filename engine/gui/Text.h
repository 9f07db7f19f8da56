// Text of the GUI: colour markup, the glyph atlas, and measuring and laying out text in a font
// at a pixel size (glyphs rasterised by FreeType on first use).
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/gui/Rect.h"

namespace engine {

/// X rounded to the nearest whole number, halves away from zero (as std::round, for the sizes of
/// a screen), without a library call: text is placed on whole pixels many times a pass.
inline float RoundHalfAway(float x) {
  return static_cast<float>(static_cast<int64_t>(x + (x < 0.0f ? -0.5f : 0.5f)));
}

/// Where text sits in its rectangle: 0 upper-left ... 8 lower-right, row by row.
enum class TextAnchor : int {
  UpperLeft = 0,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

/// A stretch of text drawn in one colour.
struct TextRun {
  std::string text;
  glm::vec4 color{1.0f};
};

/// Parses a colour as colour tags write it: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a name
/// ("red", "yellow", "white", "black", "green", "blue", "orange", "grey", "cyan", ...).
std::optional<glm::vec4> ParseColor(std::string_view colorText);

/// Splits TEXT at "<color=...>" and "</color>" tags (they nest); text outside tags has BASE.
/// A tag that does not parse, or a closing tag without an opening one, stays as plain text.
std::vector<TextRun> ParseColorMarkup(std::string_view text, glm::vec4 base);

/// TEXT with every colour tag that ParseColorMarkup would apply removed.
std::string StripColorMarkup(std::string_view text);

/// Reads one UTF-8 code point at I and advances I; malformed bytes give U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i);

/// An area of an atlas page (a texture shared by glyphs and small GUI textures).
struct AtlasSlot {
  TexturePtr page;
  int x = 0, y = 0, w = 0, h = 0;
  /// Texture coordinates of the area, 0..1, origin at the top left of the page.
  Rect uv() const;
};

/// The GUI's atlas pages. Areas are never freed one by one; Reset drops every page.
class GuiAtlas {
 public:
  /// Pages are this wide and, unless an area needs more, this high: a screen's glyphs fill a
  /// few dozen rows, and a page's pixels are kept twice (for writing and by the GPU).
  static constexpr int kPageWidth = 1024;
  static constexpr int kPageHeight = 256;
  /// The largest side of a page (and so of an area, less its free pixel).
  static constexpr int kMaxPageSide = 1024;
  /// An area of W x H pixels (with a free pixel around it), or none when W or H is too large.
  static std::optional<AtlasSlot> Allocate(int w, int h);
  static const std::vector<TexturePtr>& Pages();
  /// The page that is TEXTURE, or none.
  static const TexturePtr* FindPage(const Texture* texture);
  static void Reset();
};

/// One glyph to draw: the pixels of RECT show the UV area of PAGE (an atlas page, alive until
/// GuiAtlas::Reset) in COLOR.
struct GlyphQuad {
  Rect rect;
  Rect uv;
  const Texture* page = nullptr;
  glm::vec4 color{1.0f};
};

/// One glyph of a shaped line: its bitmap placed from the line start (on whole pixels) and from
/// the baseline (TOP: up from it), the UV area of PAGE that holds it, its colour.
struct ShapedGlyph {
  float x, top, w, h;
  Rect uv;
  const Texture* page;
  glm::vec4 color;
  uint32_t rgba;  // COLOR as bytes, red first
};
struct ShapedLine {
  float width = 0.0f;
  std::vector<ShapedGlyph> glyphs;  // only those with pixels
};
/// A text shaped in a font at a size and colour, kept by Fonts (valid until the next Shape, Measure
/// or Layout): screens draw the same texts every pass, so each is shaped once.
struct ShapedText {
  const std::vector<ShapedLine>* lines = nullptr;  // none: nothing to draw
  float ascender = 0.0f, lineHeight = 0.0f;
};

/// Fonts at pixel sizes: metrics, measuring and layout. Lines break at line feeds only.
class Fonts {
 public:
  /// True when the font's data is a font FreeType can read.
  static bool Valid(const FontPtr& font);
  /// Distance between two baselines at PX pixels.
  static float LineHeight(const FontPtr& font, int px);
  /// Width of the widest line and height of all lines of TEXT (markup not counted when RICH).
  static glm::vec2 Measure(const FontPtr& font, int px, std::string_view text, bool rich);
  /// TEXT broken into lines of placed glyphs (markup applied when RICH, in COLOR otherwise).
  static ShapedText Shape(const FontPtr& font, int px, std::string_view text, bool rich, glm::vec4 color);
  /// Appends the glyphs of TEXT placed in R by ANCHOR, on whole pixels. OFFSET shifts the text
  /// inside R (text fields scroll their text with it).
  static void Layout(const FontPtr& font, int px, std::string_view text, bool rich, glm::vec4 color, const Rect& r,
                     TextAnchor anchor, std::vector<GlyphQuad>& out, glm::vec2 offset = {0.0f, 0.0f});
  /// X of the caret before byte BYTE of TEXT (plain text, one line) relative to the line start.
  static float CaretX(const FontPtr& font, int px, std::string_view text, size_t byte);
  /// Drops every face and glyph (tests).
  static void Reset();
};

}  // namespace engine
