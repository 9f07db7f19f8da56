#include "engine/gui/GUI.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/gui/GuiMesh.h"

namespace engine {
namespace {

enum class ControlKind : uint64_t { Button = 1, TextField = 2, Slider = 3 };

// A control drawn in a pass: where it took input, for settling who owns a press next frame.
struct Control {
  uint64_t id;
  Rect rect;  // screen rectangle before the matrix
  Rect clip;
  int depth;
  int seq;
  bool turned;        // drawn under a GUI matrix other than the identity
  glm::mat3 inverse;  // of that matrix (only when turned)
  bool button = false;  // a button or a slider, which the d-pad can focus
  bool slider = false;  // a slider: left and right on the d-pad move its value while focused
};

// One recorded draw, small and plain: what it refers to (texture, font, text, matrix, scene)
// lives in the frame's tables, and its quads are already written (span).
struct Record {
  DrawCommand::Kind kind;
  bool richText;    // text only, as the text fields below
  TextAnchor anchor;
  int depth;
  uint32_t ref;     // texture, font or scene table index
  uint32_t matrix;  // matrix table index, 0: identity
  uint32_t textBegin, textSize;
  int fontSize;
  Rect rect, clip, uv;  // uv: textures only
  glm::vec4 color;
  glm::vec2 textOffset;
  GuiMeshBuilder::Span span;
};

// Ids drawn in this pass, counted: open addressing, emptied by bumping the generation.
class IdCounts {
 public:
  int Next(uint64_t id) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    size_t mask = slots_.size() - 1;
    for (size_t i = (id * 0x9e3779b97f4a7c15ull) >> 40 & mask;; i = (i + 1) & mask) {
      Slot& e = slots_[i];
      if (e.gen != gen_) {
        e = {id, gen_, 1};
        ++used_;
        return 0;
      }
      if (e.id == id) return e.count++;
    }
  }
  void Clear() {
    ++gen_;
    used_ = 0;
  }

 private:
  struct Slot {
    uint64_t id = 0;
    uint32_t gen = 0;
    int count = 0;
  };
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(std::max<size_t>(256, old.size() * 2), Slot{});
    uint32_t g = gen_;
    gen_ = 1;
    used_ = 0;
    for (const Slot& e : old)
      if (e.gen == g && g != 0)
        for (int k = 0; k < e.count; ++k) Next(e.id);
  }
  std::vector<Slot> slots_;
  uint32_t gen_ = 1;
  size_t used_ = 0;
};

struct ScrollFrame {
  glm::vec2 origin;
  Rect clip;
};

struct State {
  State() { builder.Begin(mesh); }
  State& operator=(State&& o) noexcept = default;
  // The pass's draws and the tables they refer to.
  PodBuffer<Record> records;
  std::vector<TexturePtr> textures;
  std::vector<FontPtr> fonts;
  std::vector<std::shared_ptr<const ScenePass>> scenes;
  std::vector<glm::mat3> matrices{glm::mat3(1.0f)};
  std::string text;
  // Where a texture or font was put in its table this pass, by address.
  struct Seen {
    const void* ptr = nullptr;
    uint32_t gen = 0, index = 0;
  };
  std::array<Seen, 64> seenTextures{}, seenFonts{};
  uint32_t gen = 1;
  GuiMesh mesh;
  GuiMeshBuilder builder;
  // The readable form, made on demand.
  std::vector<DrawCommand> cmds;
  bool cmdsMade = false;
  std::vector<Control> controls, prevControls;
  IdCounts occurrences;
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
  // Game-controller navigation: the focused button and the one A pressed in this pass.
  uint64_t navFocus = 0, navPress = 0;
  // Steps the d-pad gives the focused slider in this pass (left -1, right +1 each).
  int navStep = 0;
  // Keys and text of this frame.
  std::array<bool, static_cast<size_t>(KeyCode::Count)> used{};
  std::string typed;
};
// One GUI for the process, reached without the guard of a function-local static (every draw
// goes through here).
State gState;
State& St() { return gState; }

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
  int n = s.occurrences.Next(h);
  return Mix(h, static_cast<uint64_t>(n)) | 1;
}

glm::vec2 Apply(const glm::mat3& m, glm::vec2 p) { return glm::vec2(m * glm::vec3(p, 1.0f)); }

// Bit for bit (a matrix that is the identity only numerically, say turned by 0 degrees, is just
// transformed): a few wide compares instead of nine float ones, on every draw.
const glm::mat3 kIdentity(1.0f);
[[gnu::always_inline]] inline bool Identity(const glm::mat3& m) {
  return std::memcmp(&m, &kIdentity, sizeof m) == 0;
}

bool HitControl(const Control& c, glm::vec2 p) {
  if (HasClip(c.clip) && !c.clip.Contains(p)) return false;
  return c.rect.Contains(c.turned ? Apply(c.inverse, p) : p);
}

// Records the control and tells whether the pointer is on it now.
bool Register(uint64_t id, const Rect& screen) {
  State& s = St();
  Control& c = s.controls.emplace_back();
  c = {id, screen, s.clip, GUI::depth, s.seq++, !Identity(GUI::matrix), glm::mat3(1.0f)};
  if (c.turned) c.inverse = glm::inverse(GUI::matrix);
  return HitControl(c, GUI::pointer());
}

// The table index of the current GUI matrix (0: the identity, which needs no transform).
[[gnu::always_inline]] inline uint32_t MatrixIndex() {
  State& s = St();
  if (Identity(GUI::matrix)) return 0;
  if (s.matrices.back() == GUI::matrix) return static_cast<uint32_t>(s.matrices.size() - 1);
  s.matrices.push_back(GUI::matrix);
  return static_cast<uint32_t>(s.matrices.size() - 1);
}

template <class T>
[[gnu::always_inline]] inline uint32_t TableIndex(std::vector<std::shared_ptr<T>>& table, std::array<State::Seen, 64>& seen,
                    const std::shared_ptr<T>& p) {
  State& s = St();
  State::Seen& e = seen[(reinterpret_cast<uintptr_t>(p.get()) >> 4) % seen.size()];
  if (e.gen == s.gen && e.ptr == p.get()) return e.index;
  table.push_back(p);
  e = {p.get(), s.gen, static_cast<uint32_t>(table.size() - 1)};
  return e.index;
}

[[gnu::always_inline]] inline Record& NewRecord(DrawCommand::Kind kind, const Rect& screen, const Rect& clip) {
  State& s = St();
  s.cmdsMade = false;
  // Only what every kind has; each kind fills its own fields (the rest are never read).
  Record& r = *s.records.Grow(1);
  r.kind = kind;
  r.depth = GUI::depth;
  r.matrix = MatrixIndex();
  r.rect = screen;
  r.clip = clip;
  return r;
}

const glm::mat3* MatrixOf(const Record& r) { return r.matrix ? &St().matrices[r.matrix] : nullptr; }

[[gnu::always_inline]] inline void AddTexture(const Rect& screen, const TexturePtr& texture, const Rect& uv,
                                              glm::vec4 c, const Rect& clip) {
  State& s = St();
  Record& r = NewRecord(DrawCommand::Kind::Texture, screen, clip);
  r.ref = TableIndex(s.textures, s.seenTextures, texture);
  r.uv = uv;
  r.color = c;
  uint32_t first = s.builder.quads();
  s.builder.Textured(texture, clip, MatrixOf(r), screen, uv, c);
  r.span = {first, s.builder.quads() - first, 0};
}

void AddText(const Rect& screen, std::string_view text, const TextStyle& style, glm::vec2 offset) {
  State& s = St();
  Rect clip = style.clipping ? ClipAnd(s.clip, screen) : s.clip;
  Record& r = NewRecord(DrawCommand::Kind::Text, screen, clip);
  const FontPtr& font = style.font ? style.font : GUI::defaultFont;
  r.ref = TableIndex(s.fonts, s.seenFonts, font);
  r.textBegin = static_cast<uint32_t>(s.text.size());
  r.textSize = static_cast<uint32_t>(text.size());
  s.text.append(text);
  r.fontSize = style.fontSize;
  r.anchor = style.alignment;
  r.richText = style.richText;
  r.color = style.textColor * GUI::color;
  r.textOffset = offset;
  uint32_t first = s.builder.quads();
  s.builder.Text(font, style.fontSize, text, style.richText, r.color, screen, style.alignment, offset, clip,
                 MatrixOf(r));
  r.span = {first, s.builder.quads() - first, 0};
}

// The readable commands of the records, in their order.
void MakeCommands() {
  State& s = St();
  if (s.cmdsMade) return;
  s.cmds.clear();
  s.cmds.reserve(s.records.size());
  for (const Record& r : s.records) {
    DrawCommand& c = s.cmds.emplace_back();
    c.kind = r.kind;
    c.depth = r.depth;
    c.rect = r.rect;
    c.matrix = s.matrices[r.matrix];
    c.clip = r.clip;
    c.color = r.color;
    switch (r.kind) {
      case DrawCommand::Kind::Texture:
        c.texture = s.textures[r.ref];
        c.uv = r.uv;
        break;
      case DrawCommand::Kind::Text:
        c.text = s.text.substr(r.textBegin, r.textSize);
        c.font = s.fonts[r.ref];
        c.fontSize = r.fontSize;
        c.anchor = r.anchor;
        c.richText = r.richText;
        c.textOffset = r.textOffset;
        break;
      case DrawCommand::Kind::Scene: c.scene = s.scenes[r.ref]; break;
    }
  }
  s.cmdsMade = true;
}

// A press on a control makes it the press's owner unless a control above it (lower depth, or
// drawn earlier at the same depth) was under the pointer in the last frame.
void MaybeTake(uint64_t id, bool hit) {
  State& s = St();
  if (GUI::pointerPressed() && hit && s.hot == 0 && (s.top == 0 || s.top == id)) s.hot = id;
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

// The part of a control that can be seen (inside its clip).
Rect Visible(const Control& c) { return HasClip(c.clip) ? Rect::Intersect(c.rect, c.clip) : c.rect; }

// The button the d-pad moves to from FOCUS in direction DIR (unit, y down) among the buttons of
// the topmost layer; with no focus (or one no longer drawn) the first button in reading order.
uint64_t NextFocus(const std::vector<Control>& controls, uint64_t focus, glm::vec2 dir) {
  int top = INT32_MAX;
  for (const Control& c : controls)
    if (c.button && Visible(c).width > 0 && Visible(c).height > 0) top = std::min(top, c.depth);
  std::vector<const Control*> buttons;
  const Control* at = nullptr;
  for (const Control& c : controls) {
    if (!c.button || c.depth != top || Visible(c).width <= 0 || Visible(c).height <= 0) continue;
    buttons.push_back(&c);
    if (c.id == focus) at = &c;
  }
  if (buttons.empty()) return 0;
  if (!at) {
    auto first = std::min_element(buttons.begin(), buttons.end(), [](const Control* a, const Control* b) {
      Rect ra = Visible(*a), rb = Visible(*b);
      return ra.y != rb.y ? ra.y < rb.y : ra.x < rb.x;
    });
    return (*first)->id;
  }
  const glm::vec2 from = Visible(*at).center();
  const Control* best = nullptr;
  float bestScore = 0.0f;
  for (const Control* c : buttons) {
    if (c == at) continue;
    const glm::vec2 d = Visible(*c).center() - from;
    const float along = glm::dot(d, dir);
    if (along <= 1.0f) continue;
    // Straight ahead wins over a nearer button off to the side.
    const float score = along + 2.0f * std::abs(d.x * dir.y - d.y * dir.x);
    if (!best || score < bestScore) {
      best = c;
      bestScore = score;
    }
  }
  return best ? best->id : focus;
}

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

void GUI::DrawTexture(const Rect& r, const TexturePtr& texture) {
  if (!texture || r.width == 0.0f || r.height == 0.0f) return;
  AddTexture(ToScreen(r), texture, {0, 0, 1, 1}, color, St().clip);
}

void GUI::DrawTextureWithTexCoords(const Rect& r, const TexturePtr& texture, const Rect& uv) {
  if (!texture || r.width == 0.0f || r.height == 0.0f) return;
  AddTexture(ToScreen(r), texture, uv, color, St().clip);
}

void GUI::Label(const Rect& r, std::string_view text, const TextStyle& style) {
  if (text.empty()) return;
  AddText(ToScreen(r), text, style, {0.0f, 0.0f});
}

glm::vec2 GUI::CalcSize(std::string_view text, const TextStyle& style) {
  return Fonts::Measure(style.font ? style.font : defaultFont, style.fontSize, text, style.richText);
}

void GUI::DrawScene(std::shared_ptr<const ScenePass> pass) {
  if (!pass) return;
  State& s = St();
  Record& r = NewRecord(DrawCommand::Kind::Scene,
                        {0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)}, s.clip);
  r.ref = static_cast<uint32_t>(s.scenes.size());
  r.color = glm::vec4(1.0f);
  s.scenes.push_back(pass);
  r.span = s.builder.Scene(std::move(pass), s.clip);
}

// The focus ring of the d-pad around R, above what the control's owner drew for it.
void GUI::DrawFocusRing(const Rect& r) {
  const glm::vec4 c = color;
  const int d = depth;
  color = {1.0f, 0.85f, 0.2f, 1.0f};
  depth = d - 1;
  const float t = std::max(2.0f, static_cast<float>(Screen::height) / 360.0f);
  DrawTexture({r.x - t, r.y - t, r.width + 2 * t, t}, White());
  DrawTexture({r.x - t, r.yMax(), r.width + 2 * t, t}, White());
  DrawTexture({r.x - t, r.y, t, r.height}, White());
  DrawTexture({r.xMax(), r.y, t, r.height}, White());
  color = c;
  depth = d;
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
  s.controls.back().button = true;
  MaybeTake(id, hit);
  if (id == s.navFocus) DrawFocusRing(r);
  if (id == s.navPress) {
    s.navPress = 0;
    return true;
  }
  return pointerReleased() && s.hot == id && hit;
}

std::string GUI::TextField(const Rect& r, const std::string& textIn, const TextStyle& style, ControlKey key) {
  State& s = St();
  uint64_t id = MakeId(ControlKind::TextField, key);
  std::string name = std::move(s.nextName);
  s.nextName.clear();
  if (!name.empty() && name == s.pendingFocus) {
    // A request for the field that already has the focus leaves its caret where it is.
    if (s.focused != id) s.caretToEnd = true;
    s.focused = id;
    s.focusedName = name;
    s.pendingFocus.clear();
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
  if (!text.empty()) AddText(sr, text, st, offset);
  if (focused && std::fmod(Time::realtimeSinceStartup - s.lastEdit, 1.0f) < 0.5f) {
    float lh = Fonts::LineHeight(font, style.fontSize);
    float top = std::round(r.y + (r.height - lh) * (a / 3) * 0.5f);
    float w = std::max(1.0f, std::round(static_cast<float>(style.fontSize) / 14.0f));
    AddTexture(ToScreen({std::round(lineStart + caretX + offset.x), top, w, lh}), White(), {0, 0, 1, 1},
               style.textColor * color, ClipAnd(s.clip, sr));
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
  // Several fields may share a name (one per screen, never drawn together): the focus only
  // stays where it is when the focused control is drawn in this pass. One that is no longer
  // drawn (a closed console, a left screen) hands the name on to the next field drawn with it.
  if (name == s.focusedName && s.focused != 0 &&
      std::any_of(s.controls.begin(), s.controls.end(), [&](const Control& c) { return c.id == s.focused; }))
    return;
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
  s.controls.back().button = s.controls.back().slider = true;
  float lo = std::min(start, end), hi = std::max(start, end);
  float thumbW = std::min(style.thumbWidth, r.width);
  float range = r.width - thumbW;
  auto thumbAt = [&](float v) {
    float t = end != start ? (v - start) / (end - start) : 0.0f;
    return Rect{r.x + std::clamp(t, 0.0f, 1.0f) * range, r.y, thumbW, r.height};
  };
  value = std::clamp(value, lo, hi);
  Rect thumb = thumbAt(value);
  glm::vec2 p = (Identity(matrix) ? pointer() : Apply(glm::inverse(matrix), pointer())) - s.origin;
  bool wasHot = s.hot == id;
  MaybeTake(id, hit);
  if (!wasHot && s.hot == id) s.grab = thumb.Contains(p) ? p.x - thumb.x : thumbW * 0.5f;
  if (s.hot == id && (pointerHeld() || pointerReleased())) {
    float t = range > 0 ? (p.x - s.grab - r.x) / range : 0.0f;
    value = std::clamp(start + std::clamp(t, 0.0f, 1.0f) * (end - start), lo, hi);
    thumb = thumbAt(value);
  }
  if (id == s.navFocus && s.navStep != 0 && style.step > 0.0f) {
    value = std::clamp(value + static_cast<float>(s.navStep) * style.step * (end >= start ? 1.0f : -1.0f), lo, hi);
    thumb = thumbAt(value);
  }
  DrawTexture(r, style.track);
  if (id == s.navFocus) DrawFocusRing(r);
  Control thumbArea{0, ToScreen(thumb), s.clip, 0, 0, !Identity(matrix), glm::mat3(1.0f)};
  if (thumbArea.turned) thumbArea.inverse = glm::inverse(matrix);
  bool active = s.hot == id || HitControl(thumbArea, pointer());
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
  s.records.clear();
  s.textures.clear();
  s.fonts.clear();
  s.scenes.clear();
  s.matrices.resize(1);
  s.text.clear();
  ++s.gen;
  s.builder.Begin(s.mesh);
  s.cmds.clear();
  s.cmdsMade = false;
  s.prevControls.swap(s.controls);
  s.controls.clear();
  s.occurrences.Clear();
  s.idScopes.clear();
  s.seq = 0;
  s.scrolls.clear();
  s.origin = {0.0f, 0.0f};
  s.clip = {0, 0, -1, -1};
  s.nextName.clear();
  s.used.fill(false);
  s.typed = Input::inputString();
  // A focus whose control was not drawn in the last pass went with its screen.
  if (s.focused != 0 && std::none_of(s.prevControls.begin(), s.prevControls.end(),
                                     [&](const Control& c) { return c.id == s.focused; })) {
    s.focused = 0;
    s.focusedName.clear();
  }
  depth = 0;
  color = glm::vec4(1.0f);
  matrix = glm::mat3(1.0f);
  TouchScreenKeyboard::wanted = false;
  // The topmost control under the pointer in the last frame decides who may take a press now.
  s.top = 0;
  const Control* best = nullptr;
  glm::vec2 p = pointer();
  for (const Control& c : s.prevControls) {
    if (!HitControl(c, p)) continue;
    if (!best || c.depth < best->depth || (c.depth == best->depth && c.seq < best->seq)) best = &c;
  }
  if (best) s.top = best->id;
  // The d-pad walks the buttons of the last pass and A presses the focused one; the pointer
  // takes over again as soon as it moves or presses.
  s.navPress = 0;
  if (Input::mouseDelta() != glm::vec2(0.0f) || pointerPressed()) s.navFocus = 0;
  const std::pair<PadButton, glm::vec2> pad[] = {{PadButton::DPadUp, {0, -1}}, {PadButton::DPadDown, {0, 1}},
                                                 {PadButton::DPadLeft, {-1, 0}}, {PadButton::DPadRight, {1, 0}}};
  s.navStep = 0;
  for (const auto& [b, dir] : pad) {
    if (!Input::GetPadButtonDown(b)) continue;
    auto at = std::find_if(s.prevControls.begin(), s.prevControls.end(),
                           [&](const Control& c) { return s.navFocus && c.id == s.navFocus; });
    // Left and right move a focused slider's value; up and down leave it for the next control.
    if (at != s.prevControls.end() && at->slider && dir.y == 0.0f)
      s.navStep += static_cast<int>(dir.x);
    else
      s.navFocus = NextFocus(s.prevControls, s.navFocus, dir);
  }
  if (s.navFocus && std::none_of(s.prevControls.begin(), s.prevControls.end(),
                                 [&](const Control& c) { return c.id == s.navFocus; }))
    s.navFocus = 0;
  if (s.navFocus && Input::GetPadButtonDown(PadButton::A)) s.navPress = s.navFocus;
}

uint64_t GUI::focusedButton() { return St().navFocus; }

void GUI::EndFrame() {
  State& s = St();
  if (pointerReleased() || !pointerHeld()) s.hot = 0;
  // Most passes draw at one depth; only reorder (by index) when needed.
  auto deeper = [](const Record& a, const Record& b) { return a.depth > b.depth; };
  if (std::is_sorted(s.records.begin(), s.records.end(), deeper)) {
    s.builder.Finish();
  } else {
    std::vector<uint32_t> order(s.records.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return deeper(s.records[a], s.records[b]); });
    PodBuffer<Record> sorted;
    std::vector<GuiMeshBuilder::Span> spans;
    spans.reserve(s.records.size());
    for (uint32_t i : order) {
      sorted.push_back(s.records[i]);
      spans.push_back(s.records[i].span);
    }
    s.records.swap(sorted);
    s.builder.Finish(&spans);
  }
  s.cmdsMade = false;
}

const std::vector<DrawCommand>& GUI::commands() {
  MakeCommands();
  return St().cmds;
}

const GuiMesh& GUI::mesh() { return St().mesh; }

void GUI::Reset() {
  State& s = St();
  s = State{};
  s.builder.Begin(s.mesh);
  depth = 0;
  color = glm::vec4(1.0f);
  matrix = glm::mat3(1.0f);
  defaultFont.reset();
}

}  // namespace engine
