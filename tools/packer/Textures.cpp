/*
 * Paints textures texel by texel from integer noise and fixed colours, so the same arguments give
 * the same picture. Hash is the source of randomness and Smooth interpolates it into soft
 * blotches, while Scale and Mix turn the results into shades. Atlas lays out a 4 x 4 grid of
 * palette cells, and SkinAtlas runs Atlas first, then repaints the body cells through SkinTexel
 * with a style that StyleFor can supply. Surface, ButtonPiece, Field and Glow work without a
 * palette. Nothing is kept between calls; texture name, seed and style all come from the caller.
 */
#include "tools/packer/Textures.h"

#include <algorithm>
#include <cmath>

#include "tools/packer/Model.h"

namespace packer {

// Casting to unsigned makes negative coordinates and overflowing products wrap in a defined way.
// Keeping 24 bits lets the value fit a float exactly, so the largest result is 16777215 /
// 16777216, still below 1.
float Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / 16777216.0f;
}

namespace {

// Smooth value noise at scale S (texels per lattice cell), tiling over PERIOD texels.
float Smooth(float x, float y, float s, uint32_t seed, int period = 128) {
  // Number of lattice cells before the pattern repeats: S = 16 over 128 texels gives 8, so lattice
  // column 8 reads column 0 again. The floor of 1 keeps the modulo below from dividing by zero
  // when S exceeds PERIOD.
  int n = std::max(1, static_cast<int>(period / s));
  float fx = x / s, fy = y / s;
  int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  float tx = fx - ix, ty = fy - iy;
  // Eases the fractions so the slope is zero at each lattice line, which hides the creases plain
  // linear blending would show; 0.25 becomes 0.156 and 0.5 stays 0.5.
  tx = tx * tx * (3 - 2 * tx), ty = ty * ty * (3 - 2 * ty);
  // The double modulo folds negative indices into range, because % keeps the sign in C++: with n =
  // 8, index -1 becomes 7.
  auto v = [&](int a, int b) { return Hash(((a % n) + n) % n, ((b % n) + n) % n, seed); };
  float a = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * tx;
  float b = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * tx;
  return a + (b - a) * ty;
}

// Multiplies the colour but leaves alpha alone. The clamp must come before the cast, since
// converting a float above 255 to uint8_t is undefined; 200 * 1.5 gives 255, not a wrapped value.
glm::u8vec4 Scale(glm::u8vec4 c, float k) {
  auto f = [&](uint8_t v) { return static_cast<uint8_t>(std::clamp(v * k, 0.0f, 255.0f)); };
  return {f(c.r), f(c.g), f(c.b), c.a};
}

// Blends all four channels, alpha included. The subtraction happens in int, so a falling channel
// works too: 200 to 100 at T = 0.5 gives 150.
glm::u8vec4 Mix(glm::u8vec4 a, glm::u8vec4 b, float t) {
  auto f = [&](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::clamp(x + (y - x) * t, 0.0f, 255.0f)); };
  return {f(a.r, b.r), f(a.g, b.g), f(a.b, b.b), f(a.a, b.a)};
}

// Starts fully transparent; the callers below then write each texel, so none of this fill is left
// in their results.
engine::TexturePtr Blank(const std::string& name, int w, int h) {
  auto t = engine::Texture::Solid(name, w, h, {0, 0, 0, 0});
  return t;
}

// Cells a skin paints over; the rest (bright steel, brass, red, glass, blade, white) stays.
bool BodyCell(int cell) {
  return cell == kGunmetal || cell == kSteel || cell == kPolymer || cell == kWood || cell == kDarkWood ||
         cell == kAccent || cell == kOlive || cell == kLeather;
}

// LX and LY are the position inside the cell and shape the rim; GX and GY are the atlas position
// and drive the noise, so two cells do not show the same grain.
glm::u8vec4 CellTexel(const Palette& p, int cell, int lx, int ly, uint32_t seed, int gx, int gy) {
  glm::u8vec4 c = p.cells[cell];
  float grain = 0.94f + 0.08f * Hash(gx, gy, seed + cell);
  // Wood gets bands along the cell's rows, bent by smooth noise; the factor swings between 0.72
  // and 1.08.
  if (cell == kWood || cell == kDarkWood) grain *= 0.9f + 0.18f * std::sin(ly * 0.9f + 3 * Smooth(gx, gy, 8, seed));
  // Distance to the nearest cell border. The three outermost rings are shaded 0.8, 0.865 and 0.93,
  // and from ring 3 inward the colour is unchanged.
  int rim = std::min({lx, ly, kCellSize - 1 - lx, kCellSize - 1 - ly});
  float edge = rim < 3 ? 0.8f + 0.065f * rim : 1.0f;
  return Scale(c, grain * edge);
}

// Works in atlas coordinates rather than cell coordinates, so a pattern runs on across
// neighbouring cells instead of restarting in each one.
glm::u8vec4 SkinTexel(const SkinStyle& s, int gx, int gy, uint32_t seed) {
  switch (s.kind) {
    case SkinStyle::Kind::Solid: return Scale(s.a, 0.94f + 0.08f * Hash(gx, gy, seed));
    case SkinStyle::Kind::Camo: {
      // Two noise fields with different offset, scale and seed, so their patches do not line up.
      // The second is tested last and wins: n1 = 0.6 picks b, but with n2 = 0.7 the texel still
      // becomes c.
      float n1 = Smooth(gx, gy, 16, seed), n2 = Smooth(gx + 40, gy + 17, 11, seed + 7);
      glm::u8vec4 c = n1 > 0.55f ? s.b : s.a;
      if (n2 > 0.62f) c = s.c;
      return Scale(c, 0.95f + 0.06f * Hash(gx, gy, seed));
    }
    case SkinStyle::Kind::Gold: {
      float t = 0.5f + 0.5f * std::sin((gx + gy) * 0.15f);
      return Scale(Mix(s.a, s.b, t), 0.92f + 0.12f * Hash(gx, gy, seed));
    }
    case SkinStyle::Kind::Stripes: {
      // The noise term bends the slanted stripes. With the threshold at 0.35 instead of 0, colour
      // b covers a little under two fifths of a period and a stays the ground colour.
      float w = std::sin((gx * 0.7f + gy * 0.35f) * 0.45f + 2.5f * Smooth(gx, gy, 12, seed));
      return w > 0.35f ? s.b : s.a;
    }
    case SkinStyle::Kind::Hex: {
      // Cells of 8 x 8 texels with every other column shifted by 4. At (10, 5) the column is 1,
      // the shifted row is 9, so cell row 1 and local (2, 1): fill. At (10, 4) the local row is 0,
      // which draws the line colour.
      int hx = gx / 8, hy = (gy + (hx % 2) * 4) / 8;
      int lx = gx % 8, ly = (gy + (hx % 2) * 4) % 8;
      bool line = lx == 0 || ly == 0;
      return line ? s.b : Scale(s.a, 0.85f + 0.3f * Hash(hx, hy, seed));
    }
    case SkinStyle::Kind::Wood: {
      float ring = std::sin(gy * 0.6f + 6 * Smooth(gx, gy, 20, seed));
      return Mix(s.a, s.b, 0.5f + 0.5f * ring);
    }
    case SkinStyle::Kind::Stone: {
      // The weights add up to 1, so n stays within the 0 to 1 range Mix expects; coarse noise adds
      // broad tone to the fine speckle.
      float n = Smooth(gx, gy, 6, seed) * 0.6f + Smooth(gx, gy, 24, seed + 3) * 0.4f;
      return Mix(s.b, s.a, n);
    }
    case SkinStyle::Kind::Flag: {
      bool stripe = (gy / 5) % 2 == 0;
      bool canton = (gx % 32) < 14 && (gy % 32) < 14;
      // The canton is tested before the stripes and so covers them. Its noise is sampled once per
      // 3 x 3 block, making roughly one block in five a white dot.
      return canton ? ((Hash(gx / 3, gy / 3, seed) > 0.8f) ? glm::u8vec4{240, 240, 240, 255} : s.c) : (stripe ? s.a : s.b);
    }
    case SkinStyle::Kind::Art: {
      float n = Smooth(gx, gy, 10, seed);
      return n > 0.66f ? s.a : n > 0.4f ? s.b : s.c;
    }
  }
  // Reached only for a kind outside the enumerators, as each case above returns; it keeps a
  // defined result on that path.
  return s.a;
}

}  // namespace

// Each of the sixteen cells needs a colour here, because Atlas reads them all and a glm vector may
// be left unset by its default constructor.
Palette::Palette() {
  cells[kGunmetal] = {52, 56, 62, 255};
  cells[kSteel] = {92, 98, 106, 255};
  cells[kBright] = {160, 166, 172, 255};
  cells[kPolymer] = {34, 35, 38, 255};
  cells[kWood] = {146, 94, 48, 255};
  cells[kDarkWood] = {96, 60, 30, 255};
  cells[kAccent] = {168, 146, 104, 255};
  cells[kRubber] = {40, 40, 40, 255};
  cells[kBrass] = {205, 165, 52, 255};
  cells[kRed] = {200, 50, 40, 255};
  cells[kGlass] = {70, 150, 200, 255};
  cells[kBlade] = {206, 212, 218, 255};
  cells[kLeather] = {110, 74, 46, 255};
  cells[kOrange] = {230, 126, 34, 255};
  cells[kWhite] = {232, 232, 232, 255};
  cells[kOlive] = {92, 106, 60, 255};
}

engine::TexturePtr Atlas(const std::string& name, const Palette& p, uint32_t seed) {
  auto t = Blank(name, kAtlasSize, kAtlasSize);
  for (int y = 0; y < kAtlasSize; ++y)
    for (int x = 0; x < kAtlasSize; ++x) {
      // Row-major cell index. With 32-texel cells, texel (70, 40) lies in column 2 of row 1,
      // giving cell 6. The factor 4 and the sixteen palette entries have to change together with
      // the atlas and cell sizes.
      int cell = (y / kCellSize) * 4 + x / kCellSize;
      t->SetPixel(x, y, CellTexel(p, cell, x % kCellSize, y % kCellSize, seed, x, y));
    }
  return t;
}

engine::TexturePtr SkinAtlas(const std::string& name, const Palette& p, const SkinStyle& s, uint32_t seed) {
  auto t = Atlas(name, p, seed);
  for (int y = 0; y < kAtlasSize; ++y)
    for (int x = 0; x < kAtlasSize; ++x) {
      int cell = (y / kCellSize) * 4 + x / kCellSize;
      // Skipped cells keep the texels that Atlas has already painted.
      if (!BodyCell(cell)) continue;
      int lx = x % kCellSize, ly = y % kCellSize;
      // Same rim formula as in CellTexel; keep the two alike, or skinned cells get a different
      // border from the untouched ones beside them.
      int rim = std::min({lx, ly, kCellSize - 1 - lx, kCellSize - 1 - ly});
      float edge = rim < 3 ? 0.8f + 0.065f * rim : 1.0f;
      // Darker parts of the gun stay a little darker under the skin, so the parts still read.
      float depth = (cell == kPolymer || cell == kDarkWood) ? 0.8f : 1.0f;
      // Both factors multiply, so the outermost ring of a polymer cell ends at 0.8 * 0.8 = 0.64 of
      // the skin colour.
      t->SetPixel(x, y, Scale(SkinTexel(s, x, y, seed), edge * depth));
    }
  return t;
}

// Matches the name exactly, case included. Some names share a style, and a name found in no line
// gets the plain grey at the end rather than an error.
SkinStyle StyleFor(const std::string& k) {
  using K = SkinStyle::Kind;
  auto S = [](K kind, glm::u8vec4 a, glm::u8vec4 b = {0, 0, 0, 255}, glm::u8vec4 c = {0, 0, 0, 255}) {
    return SkinStyle{kind, a, b, c};
  };
  if (k == "GOLD") return S(K::Gold, {236, 190, 70, 255}, {170, 120, 30, 255});
  if (k == "BLUE") return S(K::Solid, {40, 100, 200, 255});
  if (k == "RED") return S(K::Solid, {180, 30, 30, 255});
  if (k == "BLACK") return S(K::Solid, {28, 28, 30, 255});
  if (k == "YELLOW") return S(K::Solid, {235, 200, 40, 255});
  if (k == "ORANGE") return S(K::Stripes, {235, 120, 20, 255}, {40, 40, 40, 255});
  if (k == "CAMOUFLAGE" || k == "GREENCAMO") return S(K::Camo, {88, 104, 58, 255}, {54, 66, 38, 255}, {130, 112, 74, 255});
  if (k == "GREYCAMO") return S(K::Camo, {120, 120, 124, 255}, {80, 82, 86, 255}, {170, 170, 172, 255});
  if (k == "TIGER") return S(K::Stripes, {225, 130, 30, 255}, {25, 20, 18, 255});
  if (k == "SHARK") return S(K::Camo, {110, 130, 150, 255}, {70, 85, 100, 255}, {200, 205, 210, 255});
  if (k == "KELT") return S(K::Hex, {40, 120, 70, 255}, {210, 190, 80, 255});
  if (k == "BLACK_SNAKE") return S(K::Hex, {30, 34, 30, 255}, {90, 160, 60, 255});
  if (k == "RED_ART" || k == "ABSTRACT") return S(K::Art, {220, 40, 60, 255}, {250, 210, 60, 255}, {40, 40, 120, 255});
  if (k == "OWL") return S(K::Camo, {150, 120, 90, 255}, {90, 70, 50, 255}, {230, 220, 200, 255});
  if (k == "ALLIGATOR") return S(K::Hex, {70, 100, 50, 255}, {40, 60, 30, 255});
  if (k == "WOLF") return S(K::Camo, {140, 140, 150, 255}, {90, 90, 100, 255}, {220, 220, 225, 255});
  if (k == "BLOOD") return S(K::Art, {150, 10, 10, 255}, {90, 5, 5, 255}, {40, 40, 40, 255});
  if (k == "HOME") return S(K::Stripes, {230, 230, 230, 255}, {200, 40, 40, 255});
  if (k == "BEAR") return S(K::Camo, {110, 74, 46, 255}, {70, 46, 28, 255}, {150, 110, 70, 255});
  if (k == "PIRANHA") return S(K::Stripes, {200, 40, 40, 255}, {40, 40, 44, 255});
  if (k == "STONE") return S(K::Stone, {170, 166, 160, 255}, {90, 88, 84, 255});
  if (k == "VULKAN") return S(K::Art, {250, 120, 20, 255}, {160, 30, 10, 255}, {30, 24, 22, 255});
  if (k == "NEON") return S(K::Hex, {20, 24, 40, 255}, {40, 240, 220, 255});
  if (k == "CYBER") return S(K::Hex, {40, 30, 70, 255}, {230, 60, 200, 255});
  if (k == "WOOD") return S(K::Wood, {160, 104, 56, 255}, {100, 62, 30, 255});
  if (k == "STEAMPUNK") return S(K::Gold, {180, 120, 60, 255}, {110, 70, 30, 255});
  if (k == "STOP") return S(K::Stripes, {220, 30, 30, 255}, {240, 240, 240, 255});
  if (k == "POLICE") return S(K::Stripes, {30, 40, 90, 255}, {240, 240, 240, 255});
  if (k == "CRYSTAL") return S(K::Hex, {150, 210, 240, 255}, {240, 250, 255, 255});
  if (k == "AMERICAN") return S(K::Flag, {200, 30, 40, 255}, {235, 235, 235, 255}, {30, 50, 120, 255});
  if (k == "FLASH") return S(K::Stripes, {240, 200, 20, 255}, {200, 30, 30, 255});
  if (k == "LION") return S(K::Camo, {220, 160, 60, 255}, {160, 100, 30, 255}, {90, 50, 20, 255});
  return S(K::Solid, {128, 128, 128, 255});
}

engine::TexturePtr Surface(const std::string& name, const std::string& kind, uint32_t seed) {
  auto t = Blank(name, 128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      glm::u8vec4 c;
      // The weights 0.5, 0.3 and 0.2 sum to 1, so n stays in the 0 to 1 range that the shades
      // below are tuned for.
      float n = Smooth(x, y, 16, seed) * 0.5f + Smooth(x, y, 4, seed + 1) * 0.3f + Hash(x, y, seed) * 0.2f;
      if (kind == "concrete") {
        c = Scale({118, 116, 110, 255}, 0.85f + 0.25f * n);
        if (x % 64 == 0 || y % 64 == 0) c = Scale(c, 0.75f);
      } else if (kind == "metal") {
        c = Scale({110, 116, 124, 255}, 0.85f + 0.2f * n);
        // Panels of 32 texels: a dark seam, then rivets 4 texels in from the corners, then a
        // diagonal tread. The tread stops short of the rivets, so it never brightens them.
        int lx = x % 32, ly = y % 32;
        if (lx == 0 || ly == 0) c = Scale(c, 0.6f);
        if ((lx == 4 || lx == 28) && (ly == 4 || ly == 28)) c = {170, 176, 182, 255};
        if (((x + y) / 4) % 4 == 0 && lx > 6 && lx < 26 && ly > 6 && ly < 26) c = Scale(c, 1.08f);
      } else if (kind == "grass") {
        c = Mix({58, 88, 38, 255}, {86, 116, 50, 255}, n);
        if (Hash(x, y, seed + 9) > 0.93f) c = {108, 134, 62, 255};
      } else if (kind == "sand") {
        c = Mix({196, 168, 118, 255}, {222, 196, 146, 255}, n);
        c = Scale(c, 0.95f + 0.08f * std::sin(x * 0.3f + 4 * Smooth(x, y, 32, seed)));
      } else if (kind == "brick") {
        // Odd rows shift by half a brick. At y = 20 the row is 1 and the shift 16, so mortar falls
        // at x = 16, where an even row has it at x = 0. Hashing the brick's column and row gives
        // each brick one shade.
        int row = y / 16, off = (row % 2) * 16;
        bool mortar = y % 16 == 0 || (x + off) % 32 == 0;
        c = mortar ? glm::u8vec4{180, 176, 168, 255} : Scale({150, 70, 50, 255}, 0.85f + 0.3f * Hash((x + off) / 32, row, seed));
      } else if (kind == "crate") {
        int lx = x % 64, ly = y % 64;
        // Besides the 6-texel border, the diagonal where lx and ly differ by less than 4 counts as
        // frame and forms the brace.
        bool frame = lx < 6 || ly < 6 || lx > 57 || ly > 57 || std::abs(lx - ly) < 4;
        c = Scale(frame ? glm::u8vec4{120, 80, 40, 255} : glm::u8vec4{160, 112, 60, 255}, 0.9f + 0.2f * n);
      } else if (kind == "container") {
        c = Scale({60, 110, 140, 255}, 0.85f + 0.15f * n);
        if ((x / 8) % 2 == 0) c = Scale(c, 0.85f);
      } else if (kind == "stripe") {
        c = ((x + y) / 16) % 2 ? glm::u8vec4{230, 190, 30, 255} : glm::u8vec4{40, 40, 40, 255};
      } else {  // plaster
        // A kind not named above also ends here, so a misspelt one yields plaster instead of
        // failing.
        c = Scale({200, 190, 170, 255}, 0.9f + 0.15f * n);
      }
      t->SetPixel(x, y, c);
    }
  return t;
}

engine::TexturePtr ButtonPiece(const std::string& name, int piece) {
  const int w = 64, h = 64;
  auto t = Blank(name, w, h);
  glm::u8vec4 top{255, 255, 255, 255}, bottom{200, 200, 200, 255};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float fy = (y + 0.5f) / h;
      glm::u8vec4 c = Mix(top, bottom, fy);
      if (y < 3) c = Scale(c, 1.0f);
      if (y > h - 5) c = Scale(c, 0.7f);
      float a = 1.0f;
      if (piece != 1) {
        // Caps: a half disc on the outer side, slanted like the menu's arrow buttons.
        float cx = piece == 0 ? w - 0.5f : 0.5f;
        // The centre lies on the side that meets the body. There dx is about 0 and d at most 0.5,
        // so the cap is opaque over its full height; on the far side d nears 1 and it fades out.
        float dx = (x + 0.5f - cx) / w, dy = (y + 0.5f - h * 0.5f) / (h * 0.5f);
        float d = std::sqrt(dx * dx * 1.0f + dy * dy * 0.25f);
        // Turns the last sixteenth of the radius into a soft edge: d = 0.9375 is still opaque, d =
        // 0.96875 is half transparent.
        a = std::clamp((1.0f - d) * 16.0f, 0.0f, 1.0f);
        if (d > 0.94f) c = Scale(c, 0.75f);
      }
      c.a = static_cast<uint8_t>(255 * a);
      t->SetPixel(x, y, c);
    }
  return t;
}

engine::TexturePtr HandTexture(const std::string& name) {
  Palette p;
  // These cells are the ones the Arms function in Weapons.cpp assigns to fist, sleeve, pad and
  // wrist, so the two must stay in step.
  p.Set(kGunmetal, {46, 52, 40, 255})    // glove
      .Set(kSteel, {70, 80, 56, 255})    // sleeve
      .Set(kPolymer, {30, 30, 28, 255})  // knuckle pads
      .Set(kAccent, {196, 150, 120, 255});  // wrist skin
  return Atlas(name, p, 91);
}

engine::TexturePtr Field(const std::string& name, glm::u8vec4 color) {
  auto t = Blank(name, 64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      int edge = std::min({x, y, 63 - x, 63 - y});
      // The factors scale the given alpha. With alpha 255 the rim is 255, the next band 127, and
      // the fill alternates between 30 and 45 every four rows.
      float a = edge < 2 ? 1.0f : edge < 6 ? 0.5f : 0.12f + 0.06f * ((y / 4) % 2);
      glm::u8vec4 c = color;
      c.a = static_cast<uint8_t>(color.a * a);
      t->SetPixel(x, y, c);
    }
  return t;
}

engine::TexturePtr Glow(const std::string& name, glm::u8vec4 color) {
  auto t = Blank(name, 64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      float dx = (x + 0.5f - 32) / 32, dy = (y + 0.5f - 32) / 32;
      float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      glm::u8vec4 c = color;
      // Squaring the falloff concentrates the light: halfway out, alpha is a quarter. The colour
      // itself stays constant, so filtering brings in no dark fringe.
      c.a = static_cast<uint8_t>(color.a * a * a);
      t->SetPixel(x, y, c);
    }
  return t;
}

}  // namespace packer
