/*
 * Draws the game's texts, buttons, boxes and scroll views on top of engine::GUI. Text calls fill
 * the shared guistyle through SetStyle and then draw with it, so a call that changes another style
 * flag has to put it back; tinted drawing likewise sets GUI::color and returns it to white.
 * BeginScrollView stores offsets that the pointer tests use until EndScrollView clears them. Init
 * fills the palette and basic textures, and LoadEnd supplies the remaining ones, so Init has to
 * run first.
 */
#include "game/gui/GUIM.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/assets/Decode.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/io/Resources.h"
#include "engine/scene/GameObject.h"
#include "game/content/CLoader.h"
#include "game/gui/TEX.h"

using engine::GUI;
using engine::TexturePtr;

namespace {

// Pixels per reference unit: 1.5 on a screen 1080 pixels high.
float Scale() { return static_cast<float>(engine::Screen::height) / 720.0f; }

// Returns null when the bytes are missing, cannot be decoded or give an invalid font, so callers
// can try another source.
engine::FontPtr BuiltinFont() {
  auto bytes = engine::Resources::ReadBytes("Fonts/RussoOne-Regular");
  if (!bytes) return nullptr;
  std::string error;
  engine::FontPtr f = engine::DecodeFont("RussoOne-Regular", std::move(*bytes), &error);
  if (!f || !engine::Fonts::Valid(f)) {
    engine::Log("GUIM - built-in font: {}", f ? "not readable" : error);
    return nullptr;
  }
  return f;
}

// GUI::color is global and would tint whatever is drawn next, so it goes back to white.
void DrawTinted(const Rect& r, const TexturePtr& t, glm::vec4 tint) {
  GUI::color = tint;
  GUI::DrawTexture(r, t);
  GUI::color = glm::vec4(1.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle

void GUIM::Init() {
  // Color uses the BaseColor value as an index, so the order here must follow the enum. The last
  // two entries have no enumerator.
  colorlist = {{
      {0, 0, 0, 1},
      {1, 1, 1, 1},
      {1, 0, 0, 1},
      {0, 1, 0, 1},
      {0, 0.5f, 1, 1},
      {1, 0.8f, 0, 1},
      {0.5f, 0.5f, 0.5f, 1},
      {1, 0.7f, 0, 1},
      {1, 0.4f, 0.35f, 1},
      {0.75f, 0.75f, 0.75f, 1},
      {0.784f, 0.784f, 0.784f, 1},
      {1, 0.7f, 0, 0.4f},
      {1, 0.35f, 0.07f, 1},
  }};
  guistyle = engine::TextStyle{};
  guistyle.richText = true;
  currwidth = engine::Screen::width;
  currheight = engine::Screen::height;
  // A first button texture, replaced by "black" in LoadEnd.
  tButton = TEX::GetTextureByName("lightgray");
  tAlpha = TEX::GetTextureByName("alpha");
}

// Keeps a font that is already loaded; otherwise tries the built-in one, then the one from
// CLoader.
void GUIM::LoadFont() {
  if (fontlist[0]) return;
  fontlist[0] = BuiltinFont();
  if (!fontlist[0]) fontlist[0] = CLoader::LoadFont("RussoOne-Regular");
}

void GUIM::LoadEnd() {
  if (!fontlist[0]) fontlist[0] = BuiltinFont();
  if (!fontlist[0]) engine::Log("GUIM - error load font 0");
  for (int i = 0; i < 4; ++i) tBar[static_cast<size_t>(i)] = TEX::GetTextureByName("lightgray");
  tBar[4] = TEX::GetTextureByName("red");
  tBar[5] = TEX::GetTextureByName("gray");
  tButton = TEX::GetTextureByName("black");
  tButtonPic[0] = TEX::GetTextureByName("button_start");
  tButtonPic[1] = TEX::GetTextureByName("button_body");
  tButtonPic[2] = TEX::GetTextureByName("button_end");
}

// Restarting the count before each pass gives the same control the same "elementN" name, as long
// as the controls come in the same order.
void GUIM::ResetGUI() { nextelement = 0; }

void GUIM::Update() {
  int w = engine::Screen::width;
  if (w == lastwidth) return;
  if (!goGUI) goGUI = engine::GameObject::Find("GUI");
  lastwidth = w;
  if (goGUI) {
    // Walks the hierarchy depth first, parents before children. An inactive object is skipped
    // together with everything below it.
    std::function<void(engine::GameObject*)> send = [&](engine::GameObject* o) {
      if (o->IsDestroyed() || !o->activeSelf()) return;
      // The count is taken first, so components added by a handler are not called in this round;
      // the second bound covers handlers that remove some.
      size_t n = o->components().size();
      for (size_t i = 0; i < n && i < o->components().size(); ++i) o->components()[i]->OnResize();
      // A copy, so that a handler that adds or removes children does not disturb this loop.
      std::vector<engine::Transform*> kids = o->transform.children();
      for (engine::Transform* t : kids) send(t->gameObject);
    };
    send(goGUI);
  }
  // Set after the broadcast: during OnResize these still hold the earlier size, and engine::Screen
  // has the new one.
  currwidth = engine::Screen::width;
  currheight = engine::Screen::height;
}

// ---------------------------------------------------------------------------------------------
// Scaling, style and text

float GUIM::YRES(float val) { return Scale() * val; }

// Rounds down: size 15 on a screen 800 pixels high is 16.67, so 16.
int GUIM::FontPx(float fontsize) { return static_cast<int>(std::trunc(Scale() * fontsize)); }

glm::vec4 GUIM::Color(BaseColor c) {
  auto i = static_cast<size_t>(c);
  return i < colorlist.size() ? colorlist[i] : glm::vec4(1.0f);
}

// Sets font, anchor, size and colour but leaves richText and clipping alone. An anchor outside
// 0..8 is clamped, and a fontpos outside the list selects a null font; the static none gives the
// reference something lasting to bind to.
void GUIM::SetStyle(int pos, BaseColor color, int fontpos, int px) {
  static const engine::FontPtr none;
  const engine::FontPtr& font =
      fontpos >= 0 && fontpos < static_cast<int>(fontlist.size()) ? fontlist[static_cast<size_t>(fontpos)] : none;
  if (guistyle.font != font) guistyle.font = font;  // every text sets it: no reference counting when unchanged
  guistyle.alignment = static_cast<engine::TextAnchor>(std::clamp(pos, 0, 8));
  guistyle.fontSize = px;
  guistyle.textColor = Color(color);
}

void GUIM::Label(const Rect& r, const std::string& text) { GUI::Label(r, text, guistyle); }

// Overwrites the shared style. The font size is in reference units and is scaled as for drawing,
// so the result matches text drawn at that size.
glm::vec2 GUIM::CalcSize(const std::string& text, int fontpos, int fontsize) {
  SetStyle(0, BaseColor::White, fontpos, FontPx(static_cast<float>(fontsize)));
  return GUI::CalcSize(text, guistyle);
}

void GUIM::DrawText(const Rect& r, const std::string& text, int pos, BaseColor fontcolor, int fontpos, float fontsize,
                    bool fontshadow) {
  int px = FontPx(fontsize);
  if (fontshadow) {
    // The shadow offset grows with the screen within 1 to 4 pixels: 2 at a height of 720, 3 at
    // 1080, and 4 from 1440 up.
    float d = std::clamp(std::trunc(2.0f * Scale()), 1.0f, 4.0f);
    SetStyle(pos, BaseColor::Black, fontpos, px);
    Label({r.x + d, r.y + d, r.width, r.height}, text);
  }
  SetStyle(pos, fontcolor, fontpos, px);
  Label(r, text);
}

// Three layers from back to front: the shadow colour 3 pixels off, black 2 pixels off, then the
// text. These offsets are in pixels and do not scale.
void GUIM::DrawTextShadow(const Rect& r, const std::string& text, int pos, BaseColor fontcolor, int fontpos,
                          int fontsize, BaseColor shadowcolor) {
  int px = FontPx(static_cast<float>(fontsize));
  SetStyle(pos, shadowcolor, fontpos, px);
  Label({r.x + 3, r.y + 3, r.width, r.height}, text);
  SetStyle(pos, BaseColor::Black, fontpos, px);
  Label({r.x + 2, r.y + 2, r.width, r.height}, text);
  SetStyle(pos, fontcolor, fontpos, px);
  Label(r, text);
}

// The shadow copy loses every colour tag, not only the game's five usual colours, so that a tag
// in another colour (the kill feed's "#76d0ff") does not show up as text in the shadow.
void GUIM::DrawTextColor(const Rect& r, const std::string& text, int pos, BaseColor fontcolor, int fontpos,
                         int fontsize, bool fontshadow) {
  int px = FontPx(static_cast<float>(fontsize));
  if (fontshadow) {
    SetStyle(pos, BaseColor::Black, fontpos, px);
    guistyle.richText = false;
    Label({r.x + 1, r.y + 1, r.width, r.height}, engine::StripColorMarkup(text));
    // Back on before the main text, whose colour tags must be read as markup.
    guistyle.richText = true;
  }
  SetStyle(pos, fontcolor, fontpos, px);
  Label(r, text);
}

void GUIM::DrawEdit(const Rect& r, std::string& text, int pos, BaseColor fontcolor, int fontpos, int fontsize,
                    bool fontshadow, engine::ControlKey key) {
  // Names the field for the FocusControl call at the end, which asks for the focus again on each
  // pass that draws it.
  GUI::SetNextControlName("123");
  int px = FontPx(static_cast<float>(fontsize));
  // Typed tags must show as plain characters, and long text must not run out of the field. Both
  // flags are put back below for the other text calls.
  guistyle.richText = false;
  guistyle.clipping = true;
  if (fontshadow) {
    SetStyle(pos, BaseColor::Black, fontpos, px);
    Label({r.x + 1, r.y + 1, r.width, r.height}, text);
  }
  SetStyle(pos, fontcolor, fontpos, px);
  // If the field throws, text is not assigned and the style flags are still restored below.
  try {
    text = GUI::TextField(r, text, guistyle, key);
  } catch (const std::exception& e) {
    engine::Log("GUIM - text field: {}", e.what());
  }
  guistyle.richText = true;
  guistyle.clipping = false;
  GUI::FocusControl("123");
}

// ---------------------------------------------------------------------------------------------
// Focus

void GUIM::AutoSetName() { GUI::SetNextControlName("element" + std::to_string(nextelement++)); }

// Focuses the control named by the latest AutoSetName, so one such call must come first after
// ResetGUI.
void GUIM::SetFocus() { GUI::FocusControl("element" + std::to_string(nextelement - 1)); }

// Gives the reserved name to an empty button far off screen, a control that is neither seen nor
// hit by the pointer.
void GUIM::SetFocusHack() {
  GUI::SetNextControlName(hackControlName);
  GUI::Button({-10000, -10000, 0, 0});
}

// ---------------------------------------------------------------------------------------------
// Pointer tests and buttons

glm::vec2 GUIM::Pointer() { return GUI::pointer(); }

// Takes the pointer from screen to content coordinates. In a view at y 100 scrolled by 40, a
// pointer at y 150 tests as 90. Outside a view the offsets are 0 and nothing shifts.
bool GUIM::Contains(const Rect& r, glm::vec2 mpos) { return r.Contains({mpos.x - offsetx, mpos.y - offsety + offsety2}); }

bool GUIM::Contains(const Rect& r) { return Contains(r, Pointer()); }

// rmin is tested in screen coordinates and r in content coordinates, so an item scrolled out of
// the visible area rmin does not count as hit.
bool GUIM::Contains(const Rect& r, const Rect& rmin) { return rmin.Contains(Pointer()) && Contains(r, Pointer()); }

bool GUIM::HideButton(const Rect& r, engine::ControlKey key) { return GUI::Button(r, key); }

// True on every pass while the pointer is held inside r, not once per press.
bool GUIM::HideButtonDown(const Rect& r) { return GUI::pointerHeld() && Contains(r); }

// Draws first, then lays an invisible button over the same rectangle to detect the press. Until
// tButton is loaded it draws nothing and cannot be pressed.
bool GUIM::Button(const Rect& r, BaseColor c, const std::string& text, int anchor, BaseColor tc, int fp, int size,
                  bool shadow, engine::ControlKey key) {
  if (!tButton) return false;
  DrawTinted(r, tButton, Color(c));
  if (Contains(r)) {
    int uid = static_cast<int>(std::trunc(r.x + r.y + r.width + r.height));
    float now = engine::Time::time;
    if (uid != hover_uid) hover_time = 0.0f;
    if (hover_time == 0.0f) {
      hover_uid = uid;
      hover_time = now;
    }
    if (now - hover_time > 0.0f) DrawTinted(r, tButton, Color(BaseColor::Yellow));
    tc = BaseColor::Blue;
  } else if (hover_time != 0.0f) {
    hover_time = 0.0f;
    hover_uid = 0;
  }
  DrawText(r, text, anchor, tc, fp, static_cast<float>(size), shadow);
  return HideButton(r, key);
}

bool GUIM::ButtonPic(const Rect& r, BaseColor c, const std::string& text, int anchor, BaseColor tc, int fp, int size,
                     bool shadow, const TexturePtr& tPic, engine::ControlKey key) {
  if (!tButtonPic[0]) return false;
  glm::vec4 tint = Color(c);
  // Without the pointer over it the button is drawn at three quarters brightness; alpha stays as
  // it is.
  float k = Contains(r) ? 1.0f : 0.75f;
  GUI::color = {tint.r * k, tint.g * k, tint.b * k, tint.a};
  // The artwork is taller than the button: for a height of 40 it is 64, so it reaches below r,
  // while text and press area keep to r. The end pieces are squares of that height, drawn over the
  // body.
  float h16 = 1.6f * r.height;
  GUI::DrawTexture({r.x, r.y, r.width, h16}, tButtonPic[1]);
  GUI::DrawTexture({r.x, r.y, h16, h16}, tButtonPic[0]);
  GUI::DrawTexture({r.x + r.width - h16, r.y, h16, h16}, tButtonPic[2]);
  if (tPic) GUI::DrawTexture({r.x, r.y, 1.6f * r.width, h16}, tPic);
  GUI::color = glm::vec4(1.0f);
  DrawText(r, text, anchor, tc, fp, static_cast<float>(size), shadow);
  return HideButton(r, key);
}

// ---------------------------------------------------------------------------------------------
// Boxes

void GUIM::DrawBoxes(const Rect& r, const TexturePtr& t, float a, float edge) {
  // Line thickness in whole pixels, at least one so that it does not vanish on small screens: 1 at
  // a height of 1080, 2 at 1440.
  float b = std::max(std::trunc(Scale()), 1.0f);
  GUI::color = {1, 1, 1, a};
  // The larger quad sticks out by b on each side and r is drawn again over it, so the inside comes
  // out denser than the rim.
  GUI::DrawTexture({r.x - b, r.y - b, r.width + 2 * b, r.height + 2 * b}, t);
  GUI::DrawTexture(r, t);
  GUI::color = {1, 1, 1, edge};
  // The strips lie just outside that rim and span only r's own width or height, which leaves the
  // corners open.
  GUI::DrawTexture({r.x, r.y - 2 * b, r.width, b}, t);
  GUI::DrawTexture({r.x, r.y + r.height + b, r.width, b}, t);
  GUI::DrawTexture({r.x - 2 * b, r.y, b, r.height}, t);
  GUI::DrawTexture({r.x + r.width + b, r.y, b, r.height}, t);
  GUI::color = glm::vec4(1.0f);
}

void GUIM::DrawBox(const Rect& r, const TexturePtr& t) { DrawBoxes(r, t, 0.4f, 0.2f); }

// With a at 0.2 this equals the overload without an opacity.
void GUIM::DrawBox(const Rect& r, const TexturePtr& t, float a) { DrawBoxes(r, t, 2 * a, a); }

// Draws four strips touching r from outside and leaves the inside untouched.
void GUIM::DrawBoxBorder(const Rect& r, const TexturePtr& t, float a) {
  float b = std::max(std::trunc(Scale()), 1.0f);
  GUI::color = {1, 1, 1, a};
  GUI::DrawTexture({r.x, r.y - b, r.width, b}, t);
  GUI::DrawTexture({r.x, r.y + r.height, r.width, b}, t);
  GUI::DrawTexture({r.x - b, r.y, b, r.height}, t);
  GUI::DrawTexture({r.x + r.width, r.y, b, r.height}, t);
  GUI::color = glm::vec4(1.0f);
}

// ---------------------------------------------------------------------------------------------
// Scroll views and the slider

glm::vec2 GUIM::BeginScrollView(const Rect& viewzone, glm::vec2 scrollViewVector, const Rect& scrollzone) {
  offsetx = viewzone.x;
  offsety = viewzone.y;
  glm::vec2 p = BeginScrollViewORG(viewzone, scrollViewVector, scrollzone);
  // Uses the position that GUI returned, not the one passed in, so that pointer tests agree with
  // the view. There is one set of offsets, so an inner view would overwrite those of an outer one.
  offsety2 = p.y;
  return p;
}

void GUIM::EndScrollView() {
  GUI::EndScrollView();
  // Drawn after the view is closed because rBar is in the coordinates outside it.
  DrawBar(tBar[0], tBar[1], tBar[2]);
  offsetx = offsety = offsety2 = 0.0f;
}

// Computes the indicator but leaves the offsets alone, so Contains does not follow the scrolling
// of a view opened directly with this call.
glm::vec2 GUIM::BeginScrollViewORG(const Rect& viewzone, glm::vec2 scrollViewVector, const Rect& scrollzone) {
  glm::vec2 p = GUI::BeginScrollView(viewzone, scrollViewVector, scrollzone);
  if (scrollzone.height <= viewzone.height) {
    // Content that fits needs no indicator; a height of 0 makes DrawBar return at once.
    rBar = {0, 0, 0, 0};
  } else {
    // The indicator's share of the view equals the view's share of the content. A view 400 high at
    // y 100 over content of 1600, scrolled by 800, gives a bar 100 high at y 300.
    rBar = {viewzone.x + viewzone.width - 14, viewzone.y + p.y * viewzone.height / scrollzone.height, 14,
            viewzone.height * viewzone.height / scrollzone.height};
  }
  return p;
}

// Draws no indicator; a caller that wants one calls DrawBar itself.
void GUIM::EndScrollViewORG() { GUI::EndScrollView(); }

void GUIM::DrawBar(const TexturePtr& top, const TexturePtr& middle, const TexturePtr& bottom) {
  if (rBar.height == 0.0f) return;
  GUI::DrawTexture({rBar.x, rBar.y, rBar.width, 4}, top);
  // A bar of 8 pixels or less consists of its two 4-pixel ends alone.
  if (rBar.height - 8 > 0) GUI::DrawTexture({rBar.x, rBar.y, rBar.width, rBar.height + 2}, middle);
  GUI::DrawTexture({rBar.x, rBar.y + rBar.height - 4, rBar.width, 4}, bottom);
}

float GUIM::DrawSlider(const Rect& r, float start, float end, float val, engine::ControlKey key, float step) {
  engine::SliderStyle s;
  s.step = step;
  s.track = tAlpha;
  s.thumb = TEX::GetTextureByName("blue");
  // Falls back to the normal thumb while LoadEnd has not yet filled tBar.
  s.thumbActive = tBar[4] ? tBar[4] : s.thumb;
  s.thumbWidth = 2.0f * r.height;
  return GUI::HorizontalSlider(r, val, start, end, s, key);
}

// Releases the fonts and textures held here. The palette becomes all zeros, so Color gives
// transparent black until Init runs again.
void GUIM::ResetStatics() {
  colorlist = {};
  guistyle = engine::TextStyle{};
  fontlist = {};
  nextelement = 0;
  tBar = {};
  offsetx = offsety = offsety2 = 0.0f;
  tButton = tAlpha = nullptr;
  tButtonPic = {};
  currwidth = currheight = 0;
  rBar = {};
  hover_uid = 0;
  hover_time = 0.0f;
}
