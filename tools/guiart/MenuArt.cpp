// The menus' and the shop's pictures: white icons for tinting, coloured currencies and badges.
#include <cmath>

#include "tools/guiart/Glyphs.h"
#include "tools/guiart/Pictures.h"

namespace art {
namespace {

const glm::vec4 kWhite{1, 1, 1, 1};
// The lines below take this through Hex, which turns a 0xRRGGBB number into the colour vectors
// that the paint calls expect.
const glm::vec4 kOrange = Hex(0xff8c1a);

// The path serves twice, as the texture's name and as the picture's. It carries no extension
// because main.cpp adds ".png" when it saves.
Picture Done(const std::string& path, const Canvas& c) { return {path, c.ToTexture(path)}; }

// MARGIN is a fraction of SIZE left free on either side of the symbol's square frame. At 128
// pixels and 0.08 the frame starts at 10.24 and is 107.52 wide, so the symbol stays centred
// whatever the size.
Picture IconPic(const std::string& path, int size, const std::function<Sdf(const Frame&)>& symbol, float margin = 0.08f) {
  Canvas c(size, size);
  c.Icon(symbol(Frame{{size * margin, size * margin}, size * (1 - 2 * margin)}));
  return Done(path, c);
}

// A distance function that is negative everywhere counts the whole plane as inside, so painting it
// fills the canvas edge to edge.
float All(glm::vec2) { return -1; }

Picture SelectClass() {
  Canvas c(360, 96);
  Sdf bar = Box({180, 48}, {176, 44}, 10);
  // Opacity falls linearly with x, from 1 at the left edge to 0.55 at x = 360; the colour stays
  // white so that a tint still works.
  c.PaintWith(bar, [](glm::vec2 p) { return glm::vec4(1, 1, 1, 1 - 0.45f * p.x / 360); });
  c.Paint(Box({10, 48}, {6, 40}, 4), kWhite);
  return Done("GUI/selectclass", c);
}

// The loadout slots: a bordered panel with faint stripes in one corner; the weapon icon sits on it.
Picture Slot(int n) {
  Canvas c(400, 160);
  // Box takes a centre and half extents, so this panel spans 4..396 by 4..156 and leaves a 4-pixel
  // rim of empty canvas.
  Sdf panel = Box({200, 80}, {196, 76}, 14);
  c.Paint(Grow(panel, -3), {1, 1, 1, 0.55f});
  // The border is the panel minus its 3-pixel-smaller self. It does not overlap the fill above, so
  // the two opacities do not add up.
  c.Paint(Subtract(panel, Grow(panel, -3)), kWhite);
  std::vector<Sdf> stripes;
  // Six parallel diagonals, 18 pixels apart. The last runs from x = 390 to 490, past the canvas,
  // and the intersection below trims them to the panel's inside.
  for (int i = 0; i < 6; ++i) stripes.push_back(Segment({300.0f + i * 18, 160}, {400.0f + i * 18, 60}, 6));
  c.Paint(Intersect(Grow(panel, -3), Union(stripes)), {1, 1, 1, 0.35f});
  Frame f{{16, 104}, 40};
  // Slot 0 gets three bullets, slot 1 a single one, and any other number the knife; MenuPictures
  // passes 0 to 2.
  Sdf mark = n == 0 ? glyph::Bullets(f, 3) : n == 1 ? glyph::Bullets(f, 1) : glyph::Knife(f);
  c.Paint(mark, {1, 1, 1, 0.8f});
  return Done("GUI/menuslot" + std::to_string(n), c);
}

Picture Slide() {
  Canvas c(512, 128);
  c.Paint(All, kWhite);
  c.Fade([](glm::vec2 p) {
    float d = (p.x - 256) + (p.y - 64) * 0.6f;  // a slanted band through the middle
    // A Gaussian across the slanted line where d is 0: that line crosses x = 294.4 at the top and
    // 217.6 at the bottom. The value peaks at 0.85 and is about 0.52 at d = 30.
    return 0.85f * std::exp(-d * d / (2 * 30.0f * 30.0f));
  });
  return Done("GUI/slide", c);
}

Picture Coin() {
  Canvas c(128, 128);
  glm::vec2 m{64, 64};
  // The shadow goes down first, shifted by (3, 4), so the coin painted next hides all of it but
  // the lower right edge.
  c.Paint(Move(Circle(m, 56), {3, 4}), {0, 0, 0, 0.4f}, 4);
  c.Paint(Circle(m, 56), Hex(0xc98d16));
  // The inner disc spans y = 16..112, hence the offset and the 96: y = 64 gives an even mix. The
  // clamp holds the end colours for samples just outside that span.
  c.PaintWith(Circle(m, 48), [&](glm::vec2 p) { return glm::mix(Hex(0xffe08a), Hex(0xffc83d), std::clamp((p.y - 16) / 96, 0.0f, 1.0f)); });
  c.Paint(Ring(m, 40, 4), Hex(0xc98d16));
  c.Paint(glyph::Star(Frame{{36, 34}, 56}), Hex(0xe0a520));
  return Done("GUI/money", c);
}

Picture Crystal() {
  Canvas c(128, 128);
  // Corners are written as fractions of the canvas, so facets that repeat a corner meet exactly;
  // P(0.5f, 0.92f) lands at (64, 117.76).
  auto P = [](float x, float y) { return glm::vec2(x * 128, y * 128); };
  std::vector<glm::vec2> gem = {P(0.3f, 0.14f), P(0.7f, 0.14f), P(0.9f, 0.38f), P(0.5f, 0.92f), P(0.1f, 0.38f)};
  c.Paint(Move(Polygon(gem), {3, 4}), {0, 0, 0, 0.4f}, 4);
  // The whole outline is filled first because the four facets below leave the two lower side
  // triangles open, and this colour shows there.
  c.Paint(Polygon(gem), Hex(0x2aa8d0));
  c.Paint(Polygon({P(0.3f, 0.14f), P(0.7f, 0.14f), P(0.62f, 0.38f), P(0.38f, 0.38f)}), Hex(0xb8f4ff));
  c.Paint(Polygon({P(0.38f, 0.38f), P(0.62f, 0.38f), P(0.5f, 0.92f)}), Hex(0x5fe0ff));
  c.Paint(Polygon({P(0.1f, 0.38f), P(0.3f, 0.14f), P(0.38f, 0.38f)}), Hex(0x8aeaff));
  c.Paint(Polygon({P(0.9f, 0.38f), P(0.7f, 0.14f), P(0.62f, 0.38f)}), Hex(0x3fc4ea));
  return Done("GUI/crystal", c);
}

// The wings that join the top bar's band to the logo's backing: a chamfer each side.
Picture Wing(bool left) {
  Canvas c(64, 64);
  // The two triangles mirror each other: the left wing has its right angle at the top right, the
  // right wing at the top left.
  Sdf tri = left ? Polygon({{0, 0}, {64, 0}, {64, 64}}) : Polygon({{0, 0}, {64, 0}, {0, 64}});
  c.Paint(tri, kWhite);
  return Done(left ? "GUI/logoback_left" : "GUI/logoback_right", c);
}

// The back button: a bar with an arrow's point on the left.
Picture ArrowBack() {
  Canvas c(400, 96);
  // The bar starts at x = 76 and the point's base stands at 86, just where the bar's 10-pixel
  // corners end, so the union covers the rounding and shows no notch.
  Sdf shape = Union(Box({236, 48}, {160, 44}, 10), Polygon({{86, 4}, {86, 92}, {8, 48}}));
  c.Paint(Grow(shape, -1), kWhite);
  return Done("GUI/arrback", c);
}

Picture Purchased() {
  Canvas c(96, 96);
  glm::vec2 m{48, 48};
  c.Paint(Move(Circle(m, 42), {2, 3}), {0, 0, 0, 0.4f}, 3);
  c.Paint(Circle(m, 42), Hex(0x5fd35f));
  c.Paint(glyph::Check(Frame{{14, 14}, 68}), kWhite);
  return Done("GUI/purchased_icon", c);
}

// Placeholders: a dashed frame with a question mark.
Picture Placeholder(const std::string& path, bool swatches) {
  Canvas c(256, 128);
  Sdf frame = Box({128, 64}, {118, 56}, 12);
  Sdf edge = Subtract(frame, Grow(frame, -4));
  std::vector<Sdf> gaps;
  // The cuts are 6 pixels wide and repeat every 16, leaving 10-pixel dashes along the top and
  // bottom.
  for (int i = 0; i < 16; ++i) gaps.push_back(Box({8.0f + i * 16, 64}, {3, 70}));
  c.Paint(Subtract(edge, Union(gaps)), {1, 1, 1, 0.8f});
  if (swatches) {
    const unsigned cols[] = {0xd8412f, 0xffc83d, 0x5fd35f, 0x2f6fd8};
    // The swatches cover x = 40..116 with 4-pixel gaps, which is why the question mark moves from
    // 128 to 170 when they are drawn.
    for (int i = 0; i < 4; ++i) c.Paint(Box({48.0f + i * 20, 90}, {8, 8}, 3), Hex(cols[i], 0.9f));
  }
  c.Text("?", {swatches ? 170.0f : 128.0f, 64}, 72, {1, 1, 1, 0.9f});
  return Done(path, c);
}

// "No skin": the frame struck through.
Picture EmptySkin() {
  Canvas c(256, 128);
  // The same outline as the placeholder's, but without gaps, so the 4-pixel border is unbroken.
  Sdf frame = Box({128, 64}, {118, 56}, 12);
  c.Paint(Subtract(frame, Grow(frame, -4)), {1, 1, 1, 0.6f});
  c.Icon(Subtract(Ring({128, 64}, 36, 8), Box({128, 64}, {60, 4})));
  c.Icon(Rotate(Box({128, 64}, {46, 5}, 3), {128, 64}, -45));
  return Done("empty_skin", c);
}

Picture Exp() {
  Canvas c(64, 64);
  c.Paint(Move(glyph::Star(Frame{{2, 2}, 60}), {2, 2}), {0, 0, 0, 0.45f}, 3);
  c.Paint(glyph::Star(Frame{{2, 2}, 60}), Hex(0xffd23f));
  c.Paint(glyph::Star(Frame{{14, 16}, 36}), Hex(0xffe8a0));
  return Done("GUI/exp_icon", c);
}

// The application's icon: the logo's orange V on the dark panel colour.
Picture AppIcon() {
  Canvas c(256, 256);
  Sdf tile = Box({128, 128}, {120, 120}, 40);
  // No clamp is needed here, since y / 256 stays within 0..1 on this canvas; the V's gradient
  // below starts at 62 and does need one.
  c.PaintWith(tile, [](glm::vec2 p) { return glm::mix(Hex(0x262d38), Hex(0x12161d), p.y / 256); });
  c.Paint(Subtract(tile, Grow(tile, -6)), kOrange);
  Sdf v = Polygon({{58, 62}, {100, 62}, {128, 150}, {156, 62}, {198, 62}, {148, 196}, {108, 196}});
  c.Paint(Move(v, {5, 6}), {0, 0, 0, 0.5f}, 4);
  c.PaintWith(v, [](glm::vec2 p) { return glm::mix(Hex(0xffd23f), kOrange, std::clamp((p.y - 62) / 134, 0.0f, 1.0f)); });
  return Done("vt_icon", c);
}

}  // namespace

// The order here is the order on the contact sheet. Paths must stay unique, as main.cpp saves by
// path and a repeat would overwrite the earlier picture. It also calls art::SetFont first, because
// the placeholders draw text.
std::vector<Picture> MenuPictures() {
  std::vector<Picture> out;
  out.push_back(IconPic("GUI/icon/class_assault", 128, [](const Frame& f) { return glyph::Chevrons(f); }));
  out.push_back(IconPic("GUI/icon/class_scout", 128, [](const Frame& f) { return glyph::Bolt(f); }));
  out.push_back(IconPic("GUI/icon/class_defence", 128, [](const Frame& f) { return glyph::Shield(f); }));
  out.push_back(IconPic("GUI/icon/class_sniper", 128, [](const Frame& f) { return glyph::Reticle(f); }));
  out.push_back(SelectClass());
  for (int i = 0; i < 3; ++i) out.push_back(Slot(i));
  out.push_back(IconPic("GUI/plicon", 128, [](const Frame& f) { return glyph::Bust(f, -1); }));
  out.push_back(Slide());
  out.push_back(IconPic("GUI/menu/homeicon", 128, [](const Frame& f) { return glyph::House(f); }, 0.12f));
  out.push_back(IconPic("GUI/menu/settingsicon", 128, [](const Frame& f) { return glyph::Gear(f); }, 0.1f));
  out.push_back(IconPic("GUI/menu/fullscreen", 128, [](const Frame& f) { return glyph::Corners(f); }, 0.12f));
  out.push_back(Coin());
  out.push_back(Crystal());
  out.push_back(Wing(true));
  out.push_back(Wing(false));
  out.push_back(IconPic("GUI/close", 96, [](const Frame& f) { return glyph::Close(f); }, 0.1f));
  out.push_back(ArrowBack());
  out.push_back(IconPic("GUI/wrotate_left", 128, [](const Frame& f) { return glyph::Rotation(f, false); }));
  out.push_back(IconPic("GUI/wrotate_right", 128, [](const Frame& f) { return glyph::Rotation(f, true); }));
  out.push_back(Purchased());
  out.push_back(IconPic("GUI/lock", 160, [](const Frame& f) { return glyph::Lock(f); }));
  out.push_back(EmptySkin());
  // std::function lets plain glyph functions share a table with lambdas that fix an extra
  // argument, such as the bullet count.
  struct Perk {
    const char* name;
    std::function<Sdf(const Frame&)> symbol;
  };
  const Perk perks[] = {{"HEALTH", glyph::Heart},
                        {"REGENERATION", glyph::Regen},
                        {"ARMOR", glyph::Shield},
                        {"ULTIMATE", glyph::Bolt},
                        {"SPECIAL", glyph::Grenade},
                        {"AMMO", [](const Frame& f) { return glyph::Bullets(f, 3); }},
                        {"CLIP", glyph::Magazine},
                        {"DAMAGE", [](const Frame& f) { return glyph::Burst(f, 8); }},
                        {"shield", glyph::RiotShield}};
  // The name is appended as written, so its letter case becomes part of the file name.
  for (const Perk& p : perks) out.push_back(IconPic(std::string("GUI/perks/perk_") + p.name, 128, p.symbol, 0.1f));
  out.push_back(IconPic("GUI/circle", 96, [](const Frame& f) { return Circle(f.c(), f.L(0.5f)); }, 0.04f));
  out.push_back(IconPic("GUI/view", 96, [](const Frame& f) { return glyph::Eye(f); }, 0.04f));
  // Without a "GUI/" prefix these land at the top of the data folder, as do empty_skin and
  // vt_icon.
  out.push_back(Placeholder("404_weapon_default_icon", false));
  out.push_back(Placeholder("404_weapon_skin_icon", true));
  out.push_back(Exp());
  out.push_back(AppIcon());
  return out;
}

}  // namespace art
