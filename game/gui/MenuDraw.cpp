/*
 * Draws the menus' shared look in immediate mode: a widget is painted and tested for a press
 * within one call, so a screen must call it again on every pass it should appear. Colour blocks go
 * through Fill and pictures through Image, which both leave GUI::color at opaque white. Buttons
 * paint first and then return what GUIM::HideButton reports for the same rectangle. Pictures come
 * from Picture, which may give null while content loads, so the icon widgets have a drawn
 * fallback. BuyDialog builds on all of these, while its open flag and chosen currency stay with
 * the caller.
 */
#include "game/gui/MenuDraw.h"

#include <algorithm>
#include <map>

#include "engine/assets/Decode.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Time.h"
#include "engine/assets/Builtin.h"
#include "engine/io/Resources.h"
#include "game/state/Lang.h"
#include "game/gui/TEX.h"

using engine::GUI;
using engine::TexturePtr;

namespace menu {

float W() { return static_cast<float>(engine::Screen::width); }
float H() { return static_cast<float>(engine::Screen::height); }

TexturePtr Picture(const std::string& path) {
  // Both lookups can be slow (a file read, a walk over the packs), and screens ask every pass.
  static std::map<std::string, TexturePtr> cache;
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  TexturePtr t = engine::Resources::Exists(path) ? engine::BuiltinAssets::Image(path) : nullptr;
  // Also tried when the built-in name exists but Image gave null, so a pack texture can still
  // stand in.
  if (!t) t = TEX::GetTextureByName(path);
  // A miss is not kept: the packs that hold the picture may still be loading.
  if (t) cache.emplace(path, t);
  return t;
}

// Tints the white texture with C. The colour is reset to white, not to its previous value, so a
// caller that set GUI::color itself must set it again afterwards.
void Fill(const Rect& r, glm::vec4 c) {
  GUI::color = c;
  GUI::DrawTexture(r, TEX::tWhite);
  GUI::color = glm::vec4(1.0f);
}

void Panel(const Rect& r) {
  Fill(r, kPanel);
  // At least one pixel: if S(1) is 0.67, trunc gives 0 and the edge lines would vanish without the
  // max.
  float b = std::max(1.0f, std::trunc(S(1)));
  glm::vec4 edge{1, 1, 1, 0.07f};
  Fill({r.x, r.y, r.width, b}, edge);
  Fill({r.x, r.yMax() - b, r.width, b}, {0, 0, 0, 0.35f});
}

// A null texture draws nothing, so the result of Picture can be passed on unchecked.
void Image(const Rect& r, const TexturePtr& t, glm::vec4 c) {
  if (!t) return;
  GUI::color = c;
  GUI::DrawTexture(r, t);
  GUI::color = glm::vec4(1.0f);
}

bool Hover(const Rect& r) { return GUIM::Contains(r); }

bool ActionButton(const Rect& r, const std::string& text, int size, engine::ControlKey key) {
  bool over = Hover(r);
  // The shadow goes first so that the face covers all but its lowest S(3). That strip lies outside
  // R and takes no press.
  Fill({r.x, r.y + S(3), r.width, r.height}, {0, 0, 0, 0.35f});
  Fill(r, over ? kAccentHover : kAccent);
  Fill({r.x, r.yMax() - S(4), r.width, S(4)}, {0, 0, 0, 0.18f});
  GUIM::DrawText(r, text, 4, BaseColor::Black, 0, static_cast<float>(size), false);
  return GUIM::HideButton(r, key);
}

// ON changes only the underline and the text colour; a press is reported either way, so the caller
// decides what pressing an active button means.
bool PlainButton(const Rect& r, const std::string& text, int size, bool on, engine::ControlKey key) {
  bool over = Hover(r);
  Fill(r, over ? kRowHover : kRow);
  if (on) Fill({r.x, r.yMax() - S(3), r.width, S(3)}, kAccent);
  GUIM::DrawText(r, text, 4, on ? BaseColor::Yellow : BaseColor::White, 0, static_cast<float>(size), true);
  return GUIM::HideButton(r, key);
}

// Makes no HideButton call, so it has no press to report and uses no control key.
void DisabledButton(const Rect& r, const std::string& text, int size) {
  Fill(r, {0.7f, 0.25f, 0.15f, 0.55f});
  GUIM::DrawText(r, text, 4, BaseColor::LightGray, 0, static_cast<float>(size), false);
}

bool IconButton(const Rect& r, const TexturePtr& icon, const std::string& fallback, glm::vec4 back,
                engine::ControlKey key) {
  bool over = Hover(r);
  // On hover each channel, alpha included, moves a quarter of the way to 1: 0.4 becomes 0.55.
  Fill(r, over ? glm::mix(back, glm::vec4(1), 0.25f) : back);
  // Taken from the width and used on all four sides: a 100 pixel square leaves 18 around a 64
  // pixel picture. A rectangle much flatter than it is wide would squeeze the picture's height.
  float inset = r.width * 0.18f;
  if (icon)
    Image({r.x + inset, r.y + inset, r.width - 2 * inset, r.height - 2 * inset}, icon, {0.08f, 0.08f, 0.1f, 1});
  else
    GUIM::DrawText(r, fallback, 4, BaseColor::Black, 0, r.height / GUIM::YRES(1) * 0.5f, false);
  return GUIM::HideButton(r, key);
}

glm::vec4 ClassColor(int classid) {
  switch (classid) {
    case 0: return {1.0f, 90 / 255.0f, 20 / 255.0f, 1};
    case 1: return {1.0f, 180 / 255.0f, 0, 1};
    case 2: return {40 / 255.0f, 170 / 255.0f, 110 / 255.0f, 1};
    case 3: return {0, 150 / 255.0f, 1.0f, 1};
    case 4: return {0.78f, 0.78f, 0.82f, 1};
    case 5: return {0.72f, 0.45f, 1.0f, 1};
    default: return {0.5f, 0.5f, 0.5f, 1};
  }
}

namespace {

// Only ids 0..3 have a picture while letters go up to 5. ClassEmblem's range checks repeat these
// lengths, so change them together.
constexpr const char* kClassIcons[] = {"GUI/icon/class_assault", "GUI/icon/class_scout", "GUI/icon/class_defence",
                                       "GUI/icon/class_sniper"};
constexpr const char* kClassLetters[] = {"A", "S", "H", "R", "P", "X"};

}  // namespace

void ClassEmblem(const Rect& r, int classid, float alpha) {
  glm::vec4 c = ClassColor(classid);
  c.a *= alpha;
  // Ids 4 and 5 always get the badge below, and an id outside 0..5 gets a grey one with "?".
  TexturePtr icon = classid >= 0 && classid < 4 ? Picture(kClassIcons[classid]) : nullptr;
  if (icon) {
    Image(r, icon, c);
    return;
  }
  // No picture yet: a badge in the class colour with the class's letter.
  Fill(r, {c.r * 0.3f, c.g * 0.3f, c.b * 0.3f, 0.9f * alpha});
  float b = std::max(1.0f, std::trunc(S(2)));
  Fill({r.x, r.y, r.width, b}, c);
  Fill({r.x, r.yMax() - b, r.width, b}, c);
  Fill({r.x, r.y, b, r.height}, c);
  Fill({r.xMax() - b, r.y, b, r.height}, c);
  const char* letter = classid >= 0 && classid < 6 ? kClassLetters[classid] : "?";
  // DrawText takes its size in reference units, so the pixel height is divided by YRES(1) first:
  // 60 pixels at 1.5 pixels per unit is 40 units, giving size 22.
  GUIM::DrawText(r, letter, 4, BaseColor::White, 0, r.height / GUIM::YRES(1) * 0.55f, true);
}

namespace {

// C and LETTER serve only the fallback; a found picture is drawn without the tint.
void Mark(const Rect& r, const char* path, glm::vec4 c, const char* letter) {
  if (TexturePtr t = Picture(path)) {
    Image(r, t);
    return;
  }
  Fill(r, c);
  GUIM::DrawText(r, letter, 4, BaseColor::Black, 0, r.height / GUIM::YRES(1) * 0.7f, false);
}

}  // namespace

void CoinMark(const Rect& r) { Mark(r, "GUI/money", kCoin, "$"); }
void CrystalMark(const Rect& r) { Mark(r, "GUI/crystal", kCrystal, "C"); }

float StepArrowPhase(float phase, float dt) {
  phase += 0.75f * dt;
  return phase > 1.0f ? 0.0f : phase;
}

bool BackButton(const std::string& text, float& phase, Rect at, engine::ControlKey key) {
  phase = StepArrowPhase(phase, engine::Time::deltaTime);
  // A rectangle without width selects the default place near the bottom left corner.
  Rect r = at.width > 0 ? at : Rect{S(100), H() - S(89), S(200), S(48)};
  TexturePtr arrow = Picture("GUI/arrback");
  if (arrow) {
    // A ghost copy slides left by up to S(12) and fades out as PHASE nears 1. The press area stays
    // at R.
    Image({r.x - S(12) * phase, r.y, r.width, r.height}, arrow, {0.8f, 0.8f, 0.8f, 1 - phase});
    Image(r, arrow, {0.8f, 0.8f, 0.8f, 1});
    GUIM::DrawText(r, text, 4, BaseColor::Black, 0, 16, false);
    return GUIM::HideButton(r, key);
  }
  // Without the arrow picture: a light button with a drawn arrow head that slides left.
  bool over = Hover(r);
  Fill({r.x - S(12) * phase, r.y, r.width, r.height}, {0.8f, 0.8f, 0.8f, 0.25f * (1 - phase)});
  Fill(r, over ? glm::vec4(0.92f, 0.92f, 0.92f, 1) : glm::vec4(0.8f, 0.8f, 0.8f, 1));
  GUIM::DrawText({r.x + S(12), r.y, S(30), r.height}, "<", 3, BaseColor::Black, 0, 22, false);
  GUIM::DrawText(r, text, 4, BaseColor::Black, 0, 16, false);
  return GUIM::HideButton(r, key);
}

void Title(const std::string& text, const std::string& sub) {
  GUIM::DrawText({S(100), S(116), W() - S(200), S(40)}, text, 3, BaseColor::White, 0, 26, true);
  if (!sub.empty()) GUIM::DrawText({S(100), S(150), W() - S(200), S(24)}, sub, 3, BaseColor::LightGray, 0, 14, true);
}

void PricePanel(const std::string& coin, const std::string& crystal) {
  float w = W(), h = H();
  GUIM::DrawText({w / 2 - S(130), h - S(110), S(80), S(90)}, coin, 5, BaseColor::White, 0, 28, true);
  GUIM::DrawText({w / 2 + S(20), h - S(110), S(80), S(90)}, crystal, 3, BaseColor::White, 0, 28, true);
  Fill({w / 2 - S(2), h - S(100), S(4), S(70)}, {1, 1, 1, 0.85f});
  CoinMark({w / 2 - S(44), h - S(82), S(30), S(30)});
  // The crystal mark follows the measured text, so the size here must match the 28 the amount is
  // drawn with.
  float cw = GUIM::CalcSize(crystal, 0, 28).x;
  CrystalMark({w / 2 + S(20) + cw + S(6), h - S(82), S(30), S(30)});
}

void PlayPickup() {
  static engine::AudioClipPtr clip;
  static bool tried = false;
  if (!tried) {
    // Set before the attempt, so a missing or undecodable sound is not read again on every call.
    tried = true;
    if (auto bytes = engine::Resources::ReadBytes("Sounds/pickup")) {
      std::string error;
      clip = engine::DecodeOgg("pickup", *bytes, &error);
      if (!clip) engine::Log("Menus - pickup sound: {}", error);
    }
  }
  engine::GameObject* cam = engine::GameObject::FindRoot("MenuCamera");
  if (!clip || !cam) return;
  auto* src = cam->GetComponent<engine::AudioSource>();
  // The source is added on first use and found again by later calls.
  if (!src) src = cam->AddComponent<engine::AudioSource>();
  src->PlayOneShot(clip);
}

std::string LevelNote(int level) {
  return Lang::GetString("_REQUIRED") + " " + std::to_string(level) + " " + Lang::GetString("_LEVEL");
}

// Returns -1 until a purchase is confirmed, then 0 for coins or 1 for crystals. OPEN turning false
// together with -1 means the player cancelled.
int BuyDialog(bool& open, int& currency, const BuyOffer& o) {
  if (!open) return -1;
  float w = W(), h = H();
  // Scopes the control keys used inside. Push, depth change and their undoing must stay paired, so
  // add no return between here and the end.
  GUI::PushId(engine::ControlKey::Of("BuyDialog"));
  // Over the screen: drawn on top, and it takes the pointer before what lies under it.
  int depth = GUI::depth;
  GUI::depth = depth - 1;
  Fill({0, 0, w, h}, {0, 0, 0, 0.5f});
  Rect p{w / 2 - S(300), h / 2 - S(200), S(600), S(400)};
  Fill(p, {kPanel.r, kPanel.g, kPanel.b, 0.97f});
  Fill({p.x + S(13), p.y + S(13), S(521), S(41)}, kRow);
  GUIM::DrawText({p.x + S(29), p.y + S(13), S(505), S(41)}, o.title, 3, BaseColor::Yellow, 0, 16, true);
  int result = -1;
  if (IconButton({p.x + S(546), p.y + S(13), S(41), S(41)}, Picture("GUI/close"), "X", kAccent)) open = false;
  if (PlainButton({p.x + S(16), p.y + S(343), S(140), S(41)}, Lang::GetString("_CANCEL"), 16)) open = false;
  GUIM::DrawText({p.x, p.y + S(70), S(600), S(32)}, Lang::GetString("_SELECT_CURRENCY") + ":", 4, BaseColor::White, 0,
                 14, false);
  auto choice = [&](float y, int cur, int price, bool allowed, bool crystal, engine::ControlKey key) {
    Rect b{p.x + S(160), p.y + y, S(280), S(50)};
    Fill(b, currency == cur ? glm::vec4(0, 0.58f, 1, 1) : Hover(b) ? kRowHover : glm::vec4(0.35f, 0.35f, 0.35f, 1));
    std::string t = std::to_string(price);
    float tw = GUIM::CalcSize(t, 0, 22).x;
    // Shifted left to make room for the mark: at scale 1 a 40 wide price starts 30 left of the
    // centre and its mark 20 right of it.
    float tx = b.center().x - tw / 2 - S(10);
    GUIM::DrawText({tx, b.y, tw, S(50)}, t, 3, BaseColor::White, 0, 22, true);
    Rect mark{tx + tw + S(10), b.y + S(10), S(30), S(30)};
    crystal ? CrystalMark(mark) : CoinMark(mark);
    if (!allowed) Fill(b, {0, 0, 0, 0.3f});
    // HideButton is called even when the choice is not allowed, so the press is taken but CURRENCY
    // stays as it was.
    if (GUIM::HideButton(b, key) && allowed) currency = cur;
  };
  choice(S(110), 0, o.coin, o.coinAllowed, false, engine::ControlKey::Of("coin"));
  // Crystals can be picked even when crystalAllowed is false; the message below then replaces the
  // confirm button.
  choice(S(170), 1, o.crystal, true, true, engine::ControlKey::Of("crystal"));
  if (currency == 1 && !o.crystalAllowed) {
    GUIM::DrawText({p.x, p.y + S(250), S(600), S(32)}, Lang::GetString("_NO_CRYSTAL"), 4, BaseColor::Orange, 0, 16,
                   true);
  } else if (currency >= 0 && open) {
    // Reached only while OPEN still holds, so a pass that handled close or cancel cannot also
    // confirm.
    if (ActionButton({p.x + S(364), p.y + S(343), S(220), S(41)}, Lang::GetString("_CONFIRM_BUY"), 16)) {
      result = currency;
      open = false;
    }
  }
  // Drawn last at the dialog's depth: the dialog's own buttons come first, the screen under it
  // gets no press.
  GUIM::HideButton({0, 0, w, h});
  GUI::depth = depth;
  GUI::PopId();
  return result;
}

}  // namespace menu
