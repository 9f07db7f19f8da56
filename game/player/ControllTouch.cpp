/*
 * Gives a finger on the glass at most one role (stick, key or look) and turns the roles into move
 * and look values and key presses. The finger ids persist between frames, so an update first
 * checks whether a role's finger is still down and only then looks for a new one. Touch positions
 * count y from the bottom while the rectangles count it from the top, so the key test flips y. The
 * key rectangles come from OnResize and must fit the screen size passed to UpdateTouch.
 */
#include "game/player/ControllTouch.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/Platform.h"
#include "engine/gui/GUI.h"
#include "game/gui/GUIM.h"
#include "game/gui/TEX.h"
#include "game/hud/HUD.h"
#include "game/gui/MenuDraw.h"
#include "game/player/Controll.h"
#include "game/player/ControllInput.h"
#include "game/player/GUIOptions.h"
#include "game/weapons/Shooter.h"

using engine::GUI;
using engine::Rect;
using engine::Touch;

namespace {

// Scales a length laid out for a screen 720 pixels high: 100 becomes 150 at h = 1080. Widths use
// the height too, so square keys stay square at any aspect ratio.
float Y(float h, float v) { return h / 720.0f * v; }

constexpr glm::vec4 kCa{1, 1, 1, 0.25f};  // key areas of the debug overlay
constexpr glm::vec4 kCb{0, 0, 0, 0.25f};  // stick base and key backdrops

bool Scope(int id) { return id == 3 || id == 12 || id == 15 || id == 22 || id == 23; }
bool Knife(int id) { return id == 17 || id == 18 || id == 19; }

}  // namespace

void ControllTouch::Awake() {
  cs = this;
  OnResize();
}

void ControllTouch::OnDestroy() {
  if (cs == this) cs = nullptr;
}

void ControllTouch::LoadEnd() {
  tJoy = menu::Picture("arrow_radar2");
  tBack = menu::Picture("GUI/hud/mobile/hud_back");
  tClass = menu::Picture("GUI/hud/mobile/hud_class");
  tMenu = menu::Picture("GUI/hud/mobile/hud_menu");
  tReload = menu::Picture("GUI/hud/mobile/hud_reload");
  tZoom = menu::Picture("GUI/hud/mobile/hud_zoom");
  tJump = menu::Picture("GUI/hud/mobile/hud_jump");
  tKnife = menu::Picture("GUI/hud/mobile/hud_knife");
  tChat = menu::Picture("GUI/hud/mobile/hud_chat");
  OnResize();
}

std::array<Rect, 12> ControllTouch::Layout(float w, float h) {
  auto y = [h](float v) { return Y(h, v); };
  const float half = std::trunc(w / 2);
  std::array<Rect, 12> r{};
  // At 1280 x 720 this spans x 840 to 1020 and the reload key starts at 1044. At 960 x 720 it
  // spans 680 to 860, over a reload key at 724 to 824, so the test below moves it to x 724, y 500.
  r[kSwap] = {y(200) + half, h - y(120), y(180), y(90)};
  r[kSkill] = {0.5f * w - y(50), h - y(135), y(100), y(100)};
  r[kSpecial] = {w - y(120), 0.5f * h - y(100), y(100), y(100)};
  r[kReload] = {w - y(236), h - y(108), y(100), y(100)};
  r[kZoomOrFire] = {w - y(240), 0.5f * h - y(80), y(100), y(100)};
  r[kMenu] = {y(10), y(10), y(60), y(60)};
  r[kClass] = {w - y(70), y(10), y(60), y(60)};
  r[kScore] = {0.5f * w - y(40), 0, y(80), y(80)};
  r[kJump] = {w - y(120), h - y(120), y(115), y(115)};
  r[kKnife] = {y(80) + half, h - y(120), y(100), y(90)};
  r[kChat] = {y(10) + y(90), y(10), y(60), y(60)};
  // On screens narrower than 16:9 the swap key would lie over the reload key: it moves up,
  // above the reload and jump keys, where the right thumb still reaches it.
  if (Rect::Intersect(r[kSwap], r[kReload]).width > 0 || Rect::Intersect(r[kSwap], r[kJump]).width > 0)
    r[kSwap] = {w - y(236), h - y(220), y(180), y(90)};
  return r;
}

glm::vec2 ControllTouch::StickValue(glm::vec2 p, float h) {
  const glm::vec2 c{Y(h, 192), Y(h, 164)};
  const glm::vec2 d = p - c;
  const float len = glm::length(d);
  // A finger exactly on the centre has no direction: the stick is at rest.
  if (!(len > 0.0f) || !std::isfinite(len)) return {0.0f, 0.0f};
  const glm::vec2 dir = d / len;
  // Throttle grows with distance and stays at 1 from 128 units on. At h = 720 a finger at (256,
  // 164) is 64 right of the centre, so k is 0.5 and the result is (0, 0.5): forward comes first.
  const float k = std::min(len / Y(h, 128), 1.0f);
  return {k * dir.y, k * dir.x};
}

bool ControllTouch::Visible() { return engine::Input::touchDevice || engine::Input::touchSeen(); }

void ControllTouch::OnResize() {
  const float w = static_cast<float>(engine::Screen::width), h = static_cast<float>(engine::Screen::height);
  rSkill = Layout(w, h);
  OnResizeStick(h);
}

void ControllTouch::OnResizeStick(float h) {
  auto y = [h](float v) { return Y(h, v); };
  // The centre in GUI pixels: Y(192) from the left, Y(164) from the bottom.
  const glm::vec2 c{y(192), h - y(164)};
  rJoy = {c.x - y(2), c.y - y(2), y(4), y(4)};
  rJoyImg = {c.x - y(64), c.y - y(64), y(128), y(128)};
  // The knob moves at most 40 units, although the finger needs 128 for full throttle. movex is
  // subtracted because GUI y grows downward: full forward at h = 720 puts the knob at y 516, above
  // the centre at 556.
  const glm::vec2 k = c + glm::vec2(movez * y(40), -movex * y(40));
  rJoyMove = {k.x - y(2), k.y - y(2), y(4), y(4)};
  rJoyMoveImg = {k.x - y(36), k.y - y(36), y(72), y(72)};
}

bool ControllTouch::Free(int finger, int otherRole) const {
  if (finger == otherRole) return false;
  return std::find(fingerKeys.begin(), fingerKeys.end(), finger) == fingerKeys.end();
}

// A finger still down after this has no role, so the next UpdateTouch takes it as new and can
// press the key under it again.
void ControllTouch::Release() {
  fingerMove = fingerLook = -1;
  fingerKeys.fill(-1);
  movex = movez = tx = ty = 0.0f;
}

void ControllTouch::UpdateTouch() {
  std::vector<int> pressed;
  UpdateTouch(engine::Input::touches(), static_cast<float>(engine::Screen::width),
              static_cast<float>(engine::Screen::height), &pressed);
  // Actions run after the roles are settled. The cast relies on Key and Action sharing their
  // numbers, so both enums must change together.
  for (int k : pressed) ControllInput::Press(static_cast<ControllInput::Action>(k));
}

void ControllTouch::UpdateTouch(const std::vector<Touch>& touches, float w, float h, std::vector<int>* pressed) {
  tx = ty = 0.0f;
  // The keys go before the look because keys such as jump and reload lie inside the look area; the
  // other way round, the look could claim their fingers.
  UpdateMoveKey(touches, w, h);
  UpdateKey(touches, h, pressed);
  UpdateLook(touches, w, h);
}

namespace {

const Touch* Find(const std::vector<Touch>& t, int finger) {
  // A negative id marks an empty role. A lifted finger counts as missing too, so its role is freed
  // in the frame it ends.
  if (finger < 0) return nullptr;
  for (const Touch& x : t)
    if (x.fingerId == finger && x.phase != engine::TouchPhase::Ended && x.phase != engine::TouchPhase::Canceled)
      return &x;
  return nullptr;
}

bool Down(const Touch& x) { return x.phase != engine::TouchPhase::Ended && x.phase != engine::TouchPhase::Canceled; }

}  // namespace

void ControllTouch::UpdateMoveKey(const std::vector<Touch>& t, float w, float h) {
  movex = movez = 0.0f;
  const Touch* f = Find(t, fingerMove);
  // The area is not tested again for a finger that keeps the role, so the thumb may slide past the
  // stick's edge.
  if (!f || !Free(f->fingerId, fingerLook)) {
    fingerMove = -1;
    f = nullptr;
    for (const Touch& x : t) {
      if (!Down(x) || !Free(x.fingerId, fingerLook)) continue;
      // The left half, below the top strip.
      if (x.position.x < w / 2 - Y(h, 80) && x.position.y < h - Y(h, 100)) {
        f = &x;
        fingerMove = x.fingerId;
        break;
      }
    }
  }
  if (f) {
    glm::vec2 v = StickValue(f->position, h);
    movex = v.x;
    movez = v.y;
  }
  OnResizeStick(h);
}

void ControllTouch::UpdateKey(const std::vector<Touch>& t, float h, std::vector<int>* pressed) {
  for (int k = 0; k < kKeyCount; ++k) {
    int& held = fingerKeys[static_cast<size_t>(k)];
    // A key whose finger stays down is skipped, so it reports once per hold and does not repeat,
    // even if the finger slides off it.
    if (const Touch* f = Find(t, held); f && f->fingerId != fingerLook && f->fingerId != fingerMove) continue;
    held = -1;
    for (const Touch& x : t) {
      if (!Down(x) || x.fingerId == fingerLook || x.fingerId == fingerMove) continue;
      // A finger holds one control: one that already holds a key takes no other.
      if (std::find(fingerKeys.begin(), fingerKeys.end(), x.fingerId) != fingerKeys.end()) continue;
      if (!rSkill[static_cast<size_t>(k)].Contains({x.position.x, h - x.position.y})) continue;
      held = x.fingerId;
      if (pressed) pressed->push_back(k);
      break;
    }
  }
}

void ControllTouch::UpdateLook(const std::vector<Touch>& t, float w, float h) {
  const Touch* f = Find(t, fingerLook);
  if (!f || !Free(f->fingerId, fingerMove)) {
    fingerLook = -1;
    f = nullptr;
    for (const Touch& x : t) {
      if (!Down(x) || !Free(x.fingerId, fingerMove)) continue;
      if (x.position.x > w / 2 - Y(h, 80) && x.position.y < h - Y(h, 100)) {
        f = &x;
        fingerLook = x.fingerId;
        // Starting lastLook at the touch point makes the first delta zero, so the view does not
        // jump when a finger lands.
        startpos = lastLook = x.position;
        break;
      }
    }
  }
  if (!f) return;
  const glm::vec2 d = f->position - lastLook;
  lastLook = f->position;
  // At sens 5, 20 pixels right give 20 * 5 * 0.01 = 1 and 20 pixels up give 0.4, so pitch turns
  // slower than heading.
  tx = d.x * Controll::sens * 0.01f;
  ty = d.y * Controll::sens * 0.004f;
}

// ---------------------------------------------------------------- drawing

void ControllTouch::OnGUI() {
  // The settings opened over a match cover it, keys and stick included.
  if (!HUD::show || !Visible() || GUIOptions::show) return;
  const int depth = GUI::depth;
  GUI::depth = -1;
  if (tBack) {
    GUI::color = kCb;
    GUI::DrawTexture(rJoyImg, tBack);
    GUI::color = glm::vec4(1.0f);
    GUI::DrawTexture(rJoyMoveImg, tBack);
  }
  DrawFaces();
  if (showdebug) DrawDebug();
  GUI::color = glm::vec4(1.0f);
  GUI::depth = depth;
}

void ControllTouch::DrawFaces() {
  // A missing icon hides the face, but UpdateKey tests the rectangle alone, so the key still takes
  // fingers.
  auto face = [](int k, const engine::TexturePtr& icon) {
    if (!icon) return;
    const Rect& r = rSkill[static_cast<size_t>(k)];
    GUI::color = kCb;
    if (tBack) GUI::DrawTexture(r, tBack);
    GUI::color = glm::vec4(1.0f);
    GUI::DrawTexture(r, icon);
  };
  // The menu, class and chat keys give way to the pause menu while it is open.
  if (!ControllInput::MenuOpen()) {
    face(kMenu, tMenu);
    face(kClass, tClass);
    face(kChat, tChat);
  }
  face(kReload, tReload);
  const int cw = Shooter::cw;
  if (Scope(cw))
    face(kZoomOrFire, tZoom);
  else if (Knife(cw))
    face(kZoomOrFire, tKnife);
  face(kJump, tJump);
}

void ControllTouch::DrawDebug() {
  for (int k = 0; k < kKeyCount; ++k) {
    const Rect& r = rSkill[static_cast<size_t>(k)];
    GUI::color = kCa;
    GUI::DrawTexture(r, TEX::tWhite);
    GUI::color = glm::vec4(1.0f);
    GUIM::DrawText(r, "BTN_" + std::to_string(k), 4, BaseColor::Black, 0, 24, false);
  }
  const float h = static_cast<float>(engine::Screen::height);
  float y = Y(h, 32);
  auto line = [&](const std::string& s) {
    GUIM::DrawText({Y(h, 10), y, Y(h, 600), Y(h, 24)}, s, 3, BaseColor::White, 0, 16, true);
    y += Y(h, 22);
  };
  line(fmt::format("Move {}( {} {} )", fingerMove, movex, movez));
  line(fmt::format("Look {}( {} {} )", fingerLook, tx, ty));
  for (int k = 0; k < 12; ++k) line(fmt::format("btn{} {}", k, fingerKeys[static_cast<size_t>(k)]));
}

void ControllTouch::ResetStatics() {
  // With cs null, ControllInput skips the touch update until a new Awake; the key rectangles stay
  // empty until OnResize.
  cs = nullptr;
  movex = movez = tx = ty = 0.0f;
  rSkill = {};
  showdebug = false;
  tJoy = tBack = tClass = tMenu = tReload = tZoom = tJump = tKnife = tChat = nullptr;
}
