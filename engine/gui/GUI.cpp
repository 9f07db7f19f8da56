#include "engine/gui/GUI.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <unordered_map>

#include "engine/core/Platform.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

enum class ControlKind : uint64_t { Button = 1, TextField = 2, Slider = 3 };

// A control drawn in a pass: where it took input, for settling who owns a press next frame.
struct Control {
  uint64_t id;
  Rect rect;  // screen rectangle before the matrix
  Rect clip;
  glm::mat3 inverse;
  int depth;
  int seq;
};

struct ScrollFrame {
  glm::vec2 origin;
  Rect clip;
};

struct State {
  std::vector<DrawCommand> cmds;
  std::vector<Control> controls, prevControls;
  std::unordered_map<uint64_t, int> occurrences;
  std::vector<uint64_t> idScopes;
  int seq = 0;
  uint64_t hot = 0;  // the control that owns the current press
  uint64_t top = 0;  // the topmost control under the pointer in the last frame
  // Scroll views.
  std::vector<ScrollFrame> scrolls;
  glm::vec2 origin{0.0f};
  Rect clip{0, 0, -1, -1};
  // Keyboard focus.
  std::string nextName, pendingFocus, focusedName;
  uint64_t focused = 0;
  size_t caret = 0;
  bool caretToEnd = false;
  float textScroll = 0.0f;
  float lastEdit = 0.0f;
  // Slider drag: where on the thumb it was grabbed.
  float grab = 0.0f;
  // Keys and text of this frame.
  std::array<bool, static_cast<size_t>(KeyCode::Count)> used{};
  std::string typed;
};
State& St() {
  static State s;
  return s;
}

bool HasClip(const Rect& c) { return c.width >= 0.0f; }

Rect ClipAnd(const Rect& a, const Rect& b) {
  if (!HasClip(a)) return b;
  if (!HasClip(b)) return a;
  return Rect::Intersect(a, b);
}

Rect ToScreen(const Rect& r) {
  const State& s = St();
  return {r.x + s.origin.x, r.y + s.origin.y, r.width, r.height};
}

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

// A control's identity: its kind and key within the open id scopes; the n-th control of the
// same kind and key in a pass gets its own id.
uint64_t MakeId(ControlKind kind, ControlKey key) {
  State& s = St();
  uint64_t h = Mix(s.idScopes.empty() ? 0 : s.idScopes.back(), static_cast<uint64_t>(kind));
  h = Mix(h, key.value);
  int n = s.occurrences[h]++;
  return Mix(h, static_cast<uint64_t>(n)) | 1;
}

glm::vec2 Apply(const glm::mat3& m, glm::vec2 p) { return glm::vec2(m * glm::vec3(p, 1.0f)); }

bool HitScreen(const Rect& screen, const Rect& clip, const glm::mat3& inverse, glm::vec2 p) {
  if (HasClip(clip) && !clip.Contains(p)) return false;
  return screen.Contains(Apply(inverse, p));
}

// Records the control and tells whether the pointer is on it now.
bool Register(uint64_t id, const Rect& screen) {
  State& s = St();
  glm::mat3 inv = glm::inverse(GUI::matrix);
  s.controls.push_back({id, screen, s.clip, inv, GUI::depth, s.seq++});
  return HitScreen(screen, s.clip, inv, GUI::pointer());
}

// A press on a control makes it the press's owner unless a control above it (lower depth, or
// drawn earlier at the same depth) was under the pointer in the last frame.
void MaybeTake(uint64_t id, bool hit) {
  State& s = St();
  if (GUI::pointerPressed() && hit && s.hot == 0 && (s.top == 0 || s.top == id)) s.hot = id;
}

DrawCommand& Push(DrawCommand::Kind kind, const Rect& screen) {
  State& s = St();
  DrawCommand& c = s.cmds.emplace_back();
  c.kind = kind;
  c.depth = GUI::depth;
  c.rect = screen;
  c.matrix = GUI::matrix;
  c.clip = s.clip;
  return c;
}

const TexturePtr& White() {
  static TexturePtr t = [] {
    auto w = Texture::Solid("gui_white", 4, 4, {255, 255, 255, 255});
    w->mipmaps = false;
    return w;
  }();
  return t;
}

size_t PrevCodePoint(const std::string& s, size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}
size_t NextCodePointStart(const std::string& s, size_t i) {
  if (i >= s.size()) return s.size();
  NextCodePoint(s, i);
  return i;
}

// Typed text without control characters (a text field is one line).
std::string Printable(const std::string& in) {
  std::string out;
  for (char c : in)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  return out;
}

TextAnchor LeftOf(TextAnchor a) { return static_cast<TextAnchor>(static_cast<int>(a) / 3 * 3); }

}  // namespace

ControlKey ControlKey::Here(const char* file, int line) {
  // The file name is a literal of the calling translation unit: its address is fixed for the run.
  return {Mix(reinterpret_cast<uintptr_t>(file), static_cast<uint64_t>(line))};
}

ControlKey ControlKey::Of(std::string_view name) {
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return {Mix(h, 0x6e616d65)};
}

ControlKey ControlKey::Of(int64_t n) { return {Mix(static_cast<uint64_t>(n), 0x6e756d62)}; }

void GUI::PushId(ControlKey key) {
  State& s = St();
  s.idScopes.push_back(Mix(s.idScopes.empty() ? 0 : s.idScopes.back(), key.value));
}

void GUI::PopId() {
  State& s = St();
  if (!s.idScopes.empty()) s.idScopes.pop_back();
}

void GUI::RotateAroundPivot(float angle, glm::vec2 pivot) {
  // GUI y grows downwards, so a positive angle turns clockwise on the screen.
  float r = glm::radians(angle), c = std::cos(r), s = std::sin(r);
  glm::mat3 t(1.0f), rot(1.0f), back(1.0f);
  t[2] = glm::vec3(pivot, 1.0f);
  back[2] = glm::vec3(-pivot, 1.0f);
  rot[0] = glm::vec3(c, s, 0.0f);
  rot[1] = glm::vec3(-s, c, 0.0f);
  matrix = t * rot * back * matrix;
}

void GUI::DrawTexture(const Rect& r, const TexturePtr& texture) { DrawTextureWithTexCoords(r, texture, {0, 0, 1, 1}); }

void GUI::DrawTextureWithTexCoords(const Rect& r, const TexturePtr& texture, const Rect& uv) {
  if (!texture || r.width == 0.0f || r.height == 0.0f) return;
  DrawCommand& c = Push(DrawCommand::Kind::Texture, ToScreen(r));
  c.texture = texture;
  c.uv = uv;
  c.color = color;
}

void GUI::Label(const Rect& r, std::string_view text, const TextStyle& style) {
  if (text.empty()) return;
  Rect sr = ToScreen(r);
  DrawCommand& c = Push(DrawCommand::Kind::Text, sr);
  c.text = std::string(text);
  c.font = style.font ? style.font : defaultFont;
  c.fontSize = style.fontSize;
  c.anchor = style.alignment;
  c.richText = style.richText;
  c.color = style.textColor * color;
  if (style.clipping) c.clip = ClipAnd(c.clip, sr);
}

glm::vec2 GUI::CalcSize(std::string_view text, const TextStyle& style) {
  return Fonts::Measure(style.font ? style.font : defaultFont, style.fontSize, text, style.richText);
}

void GUI::DrawScene(std::shared_ptr<const ScenePass> pass) {
  if (!pass) return;
  DrawCommand& c = Push(DrawCommand::Kind::Scene, {0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)});
  c.scene = std::move(pass);
}

bool GUI::Button(const Rect& r, ControlKey key) {
  State& s = St();
  uint64_t id = MakeId(ControlKind::Button, key);
  // A named button can hold the keyboard focus (to park it away from every text field).
  if (!s.nextName.empty() && s.nextName == s.pendingFocus) {
    s.focused = id;
    s.focusedName = s.nextName;
    s.pendingFocus.clear();
  }
  s.nextName.clear();
  bool hit = Register(id, ToScreen(r));
  MaybeTake(id, hit);
  return pointerReleased() && s.hot == id && hit;
}

std::string GUI::TextField(const Rect& r, const std::string& textIn, const TextStyle& style, ControlKey key) {
  State& s = St();
  uint64_t id = MakeId(ControlKind::TextField, key);
  std::string name = std::move(s.nextName);
  s.nextName.clear();
  if (!name.empty() && name == s.pendingFocus) {
    s.focused = id;
    s.focusedName = name;
    s.pendingFocus.clear();
    s.caretToEnd = true;
  }
  Rect sr = ToScreen(r);
  bool hit = Register(id, sr);
  MaybeTake(id, hit);
  if (pointerPressed() && hit && s.hot == id) {
    s.focused = id;
    s.focusedName = name;
    s.caretToEnd = true;
  }
  std::string text = textIn;
  FontPtr font = style.font ? style.font : defaultFont;
  bool focused = s.focused == id;
  if (focused) {
    TouchScreenKeyboard::wanted = true;
    if (s.caretToEnd) {
      s.caret = text.size();
      s.caretToEnd = false;
    }
    s.caret = std::min(s.caret, text.size());
    while (s.caret > 0 && s.caret < text.size() && (static_cast<unsigned char>(text[s.caret]) & 0xC0) == 0x80) --s.caret;
    std::string add = Printable(s.typed);
    s.typed.clear();
    bool edited = !add.empty();
    text.insert(s.caret, add);
    s.caret += add.size();
    if (KeyPressed(KeyCode::Backspace)) {
      UseKey(KeyCode::Backspace);
      size_t p = PrevCodePoint(text, s.caret);
      text.erase(p, s.caret - p);
      s.caret = p;
      edited = true;
    }
    if (KeyPressed(KeyCode::Delete)) {
      UseKey(KeyCode::Delete);
      text.erase(s.caret, NextCodePointStart(text, s.caret) - s.caret);
      edited = true;
    }
    auto move = [&](KeyCode k, size_t to) {
      if (!KeyPressed(k)) return;
      UseKey(k);
      s.caret = to;
      edited = true;
    };
    move(KeyCode::LeftArrow, PrevCodePoint(text, s.caret));
    move(KeyCode::RightArrow, NextCodePointStart(text, s.caret));
    move(KeyCode::Home, 0);
    move(KeyCode::End, text.size());
    if (edited) s.lastEdit = Time::realtimeSinceStartup;
  }

  // Text wider than the field is shown left-aligned and scrolled so that the caret stays visible.
  TextStyle st = style;
  st.font = font;
  st.richText = false;
  st.clipping = true;
  glm::vec2 size = Fonts::Measure(font, style.fontSize, text, false);
  float caretX = focused ? Fonts::CaretX(font, style.fontSize, text, s.caret) : 0.0f;
  glm::vec2 offset{0.0f};
  int a = static_cast<int>(style.alignment);
  float lineStart = r.x + (r.width - size.x) * (a % 3) * 0.5f;
  if (size.x > r.width - 2.0f) {
    st.alignment = LeftOf(style.alignment);
    lineStart = r.x;
    if (focused) {
      s.textScroll = std::clamp(s.textScroll, caretX - r.width + 2.0f, caretX);
      s.textScroll = std::clamp(s.textScroll, 0.0f, std::max(0.0f, size.x - r.width + 2.0f));
      offset.x = -std::round(s.textScroll);
    }
  } else if (focused) {
    s.textScroll = 0.0f;
  }
  if (!text.empty()) {
    Label(r, text, st);
    St().cmds.back().textOffset = offset;
  }
  if (focused && std::fmod(Time::realtimeSinceStartup - s.lastEdit, 1.0f) < 0.5f) {
    float lh = Fonts::LineHeight(font, style.fontSize);
    float top = std::round(r.y + (r.height - lh) * (a / 3) * 0.5f);
    float w = std::max(1.0f, std::round(static_cast<float>(style.fontSize) / 14.0f));
    glm::vec4 keep = color;
    color = style.textColor * keep;
    DrawCommand& c = Push(DrawCommand::Kind::Texture, ToScreen({std::round(lineStart + caretX + offset.x), top, w, lh}));
    c.texture = White();
    c.color = color;
    c.clip = ClipAnd(c.clip, sr);
    color = keep;
  }
  return text;
}

void GUI::SetNextControlName(std::string name) { St().nextName = std::move(name); }

void GUI::FocusControl(std::string name) {
  State& s = St();
  if (name.empty()) {
    s.focused = 0;
    s.focusedName.clear();
    s.pendingFocus.clear();
    return;
  }
  if (name == s.focusedName && s.focused != 0) return;
  s.pendingFocus = std::move(name);
}

const std::string& GUI::GetNameOfFocusedControl() { return St().focusedName; }

void GUI::MoveCaretToEnd() { St().caretToEnd = true; }

glm::vec2 GUI::BeginScrollView(const Rect& view, glm::vec2 pos, const Rect& content) {
  State& s = St();
  Rect sv = ToScreen(view);
  Rect clip = ClipAnd(s.clip, sv);
  float maxX = std::max(0.0f, content.width - view.width), maxY = std::max(0.0f, content.height - view.height);
  glm::vec2 wheel = Input::mouseScrollDelta();
  if (wheel.y != 0.0f && clip.Contains(pointer())) pos.y -= wheel.y * 40.0f;
  pos.x = std::clamp(pos.x, 0.0f, maxX);
  pos.y = std::clamp(pos.y, 0.0f, maxY);
  s.scrolls.push_back({s.origin, s.clip});
  s.origin = sv.position() - pos;
  s.clip = clip;
  return pos;
}

void GUI::EndScrollView() {
  State& s = St();
  if (s.scrolls.empty()) return;
  s.origin = s.scrolls.back().origin;
  s.clip = s.scrolls.back().clip;
  s.scrolls.pop_back();
}

float GUI::HorizontalSlider(const Rect& r, float value, float start, float end, const SliderStyle& style,
                            ControlKey key) {
  State& s = St();
  uint64_t id = MakeId(ControlKind::Slider, key);
  s.nextName.clear();
  Rect sr = ToScreen(r);
  bool hit = Register(id, sr);
  float lo = std::min(start, end), hi = std::max(start, end);
  float thumbW = std::min(style.thumbWidth, r.width);
  float range = r.width - thumbW;
  auto thumbAt = [&](float v) {
    float t = end != start ? (v - start) / (end - start) : 0.0f;
    return Rect{r.x + std::clamp(t, 0.0f, 1.0f) * range, r.y, thumbW, r.height};
  };
  value = std::clamp(value, lo, hi);
  Rect thumb = thumbAt(value);
  glm::vec2 p = glm::vec2(glm::inverse(matrix) * glm::vec3(pointer(), 1.0f)) - s.origin;
  bool wasHot = s.hot == id;
  MaybeTake(id, hit);
  if (!wasHot && s.hot == id) s.grab = thumb.Contains(p) ? p.x - thumb.x : thumbW * 0.5f;
  if (s.hot == id && (pointerHeld() || pointerReleased())) {
    float t = range > 0 ? (p.x - s.grab - r.x) / range : 0.0f;
    value = std::clamp(start + std::clamp(t, 0.0f, 1.0f) * (end - start), lo, hi);
    thumb = thumbAt(value);
  }
  DrawTexture(r, style.track);
  bool active = s.hot == id || HitScreen(ToScreen(thumb), s.clip, glm::inverse(matrix), pointer());
  DrawTexture(thumb, active && style.thumbActive ? style.thumbActive : style.thumb);
  return value;
}

glm::vec2 GUI::pointer() {
  glm::vec3 m = Input::mousePosition();
  return {m.x, static_cast<float>(Screen::height) - m.y};
}
bool GUI::pointerHeld() { return Input::GetMouseButton(0); }
bool GUI::pointerPressed() { return Input::GetMouseButtonDown(0); }
bool GUI::pointerReleased() { return Input::GetMouseButtonUp(0); }

bool GUI::KeyPressed(KeyCode k) {
  if (k <= KeyCode::None || k >= KeyCode::Count || St().used[static_cast<size_t>(k)]) return false;
  return Input::GetKeyDown(k) || Input::GetKeyRepeat(k);
}

void GUI::UseKey(KeyCode k) {
  if (k > KeyCode::None && k < KeyCode::Count) St().used[static_cast<size_t>(k)] = true;
}

std::string& GUI::typedText() { return St().typed; }

void GUI::BeginFrame() {
  State& s = St();
  s.cmds.clear();
  s.prevControls.swap(s.controls);
  s.controls.clear();
  s.occurrences.clear();
  s.idScopes.clear();
  s.seq = 0;
  s.scrolls.clear();
  s.origin = {0.0f, 0.0f};
  s.clip = {0, 0, -1, -1};
  s.nextName.clear();
  s.used.fill(false);
  s.typed = Input::inputString();
  depth = 0;
  color = glm::vec4(1.0f);
  matrix = glm::mat3(1.0f);
  TouchScreenKeyboard::wanted = false;
  // The topmost control under the pointer in the last frame decides who may take a press now.
  s.top = 0;
  const Control* best = nullptr;
  glm::vec2 p = pointer();
  for (const Control& c : s.prevControls) {
    if (!HitScreen(c.rect, c.clip, c.inverse, p)) continue;
    if (!best || c.depth < best->depth || (c.depth == best->depth && c.seq < best->seq)) best = &c;
  }
  if (best) s.top = best->id;
}

void GUI::EndFrame() {
  State& s = St();
  if (pointerReleased() || !pointerHeld()) s.hot = 0;
  // Most passes draw at one depth; only reorder (by index, the commands are large) when needed.
  auto deeper = [](const DrawCommand& a, const DrawCommand& b) { return a.depth > b.depth; };
  if (std::is_sorted(s.cmds.begin(), s.cmds.end(), deeper)) return;
  std::vector<size_t> order(s.cmds.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return deeper(s.cmds[a], s.cmds[b]); });
  std::vector<DrawCommand> sorted;
  sorted.reserve(s.cmds.size());
  for (size_t i : order) sorted.push_back(std::move(s.cmds[i]));
  s.cmds.swap(sorted);
}

const std::vector<DrawCommand>& GUI::commands() { return St().cmds; }

void GUI::Reset() {
  St() = State{};
  depth = 0;
  color = glm::vec4(1.0f);
  matrix = glm::mat3(1.0f);
  defaultFont.reset();
}

}  // namespace engine
