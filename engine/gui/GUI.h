// The immediate-mode GUI: each GUI pass calls these to draw and to ask for input; the calls
// record draw commands, which the renderer consumes and tests read without a GPU.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/gui/Rect.h"
#include "engine/gui/Text.h"
#include "engine/input/Input.h"

namespace engine {

struct ScenePass;
struct GuiMesh;

/// How a text is drawn: font, pixel size, alignment, colour, colour markup, clipping.
struct TextStyle {
  FontPtr font;
  int fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
  glm::vec4 textColor{1.0f};
  bool richText = true;
  /// Clip the text to its rectangle (otherwise it may overflow it).
  bool clipping = false;
};

/// One recorded drawing operation of a GUI pass.
struct DrawCommand {
  enum class Kind { Texture, Text, Scene };
  Kind kind = Kind::Texture;
  /// GUI.depth when it was recorded; lower depth is drawn later (on top).
  int depth = 0;
  /// Where, in screen pixels before `matrix` (scroll views already applied).
  Rect rect;
  /// The GUI matrix (rotation about a pivot) applied to the rectangle's corners.
  glm::mat3 matrix{1.0f};
  /// Screen rectangle outside which nothing of this command shows; width < 0: none.
  Rect clip{0, 0, -1, -1};
  /// Tint of a texture, or the colour of a text (before markup).
  glm::vec4 color{1.0f};
  // Texture
  TexturePtr texture;
  Rect uv{0, 0, 1, 1};  // texture coordinates, origin at the top left
  // Text
  std::string text;
  FontPtr font;
  int fontSize = 0;
  TextAnchor anchor = TextAnchor::UpperLeft;
  bool richText = false;
  glm::vec2 textOffset{0.0f};  // shift of the text inside rect (scrolled text fields)
  // Scene: a camera's view rendered at this point of the GUI (over what is drawn before).
  std::shared_ptr<const ScenePass> scene;
};

/// Thumb of a horizontal slider; the track is drawn with `track` over the whole rectangle.
struct SliderStyle {
  TexturePtr track;
  TexturePtr thumb;
  TexturePtr thumbActive;  // while hovered or dragged
  float thumbWidth = 20.0f;
  /// How far one press of the d-pad's left or right moves the value while the game controller
  /// has the slider focused (0: the d-pad leaves it).
  float step = 0.0f;
};

/// Which control a call draws, from one pass to the next: by default the place in the source the
/// call comes from, or a key the caller gives (a row's name or index), within the open id scopes
/// (GUI::PushId). Never the rectangle, so a control that slides or pops in keeps its press. The
/// same key drawn again in one pass (a loop over rows) is told apart by its order in the pass.
struct ControlKey {
  uint64_t value = 0;
  /// The calling line; as a default argument it is the caller's line.
  static ControlKey Here(const char* file = __builtin_FILE(), int line = __builtin_LINE());
  static ControlKey Of(std::string_view name);
  static ControlKey Of(int64_t n);
};

class GUI {
 public:
  /// Drawing depth of the following calls; lower depth draws on top and gets input first.
  static inline int depth = 0;
  /// Tint of textures and text drawn from now on.
  static inline glm::vec4 color{1.0f};
  /// The transform applied to what is drawn (GUI rotation); identity by default.
  static inline glm::mat3 matrix{1.0f};
  /// Font used by text whose style has none.
  static inline FontPtr defaultFont;

  /// Multiplies the GUI matrix by a rotation of ANGLE degrees (clockwise on screen) about PIVOT.
  static void RotateAroundPivot(float angle, glm::vec2 pivot);

  // Drawing.
  /// TEXTURE stretched over R (nothing when it is none), tinted by `color`.
  static void DrawTexture(const Rect& r, const TexturePtr& texture);
  /// The UV area of TEXTURE (0..1, origin top left) stretched over R.
  static void DrawTextureWithTexCoords(const Rect& r, const TexturePtr& texture, const Rect& uv);
  static void Label(const Rect& r, std::string_view text, const TextStyle& style);
  /// Single-line size of TEXT in the style's font and size (markup not counted when rich).
  static glm::vec2 CalcSize(std::string_view text, const TextStyle& style);
  /// Renders a camera's view now, in the order of the GUI (see GUI3D-like previews).
  static void DrawScene(std::shared_ptr<const ScenePass> pass);

  // Controls. The GUI follows one pointer (the mouse, or the first finger on a touch screen):
  // controls that need several fingers at once (in-match sticks and fire buttons) read
  // Input::touches() themselves instead of using these.
  /// Opens an id scope: the keys of the controls drawn until PopId are taken within KEY (one
  /// screen's, one row's), so that controls elsewhere do not shift them.
  static void PushId(ControlKey key);
  static void PopId();
  /// An invisible button over R: true in the pass in which a press that began on it ends on it.
  static bool Button(const Rect& r, ControlKey key = ControlKey::Here());
  /// A one-line text field editing TEXT; returns the new text. Typed text goes to the focused
  /// field; a press on a field focuses it. The text is drawn clipped, without markup.
  static std::string TextField(const Rect& r, const std::string& text, const TextStyle& style,
                               ControlKey key = ControlKey::Here());
  /// Names the next control drawn (for FocusControl).
  static void SetNextControlName(std::string name);
  /// Gives keyboard focus to the control named NAME (from the next control drawn with it).
  static void FocusControl(std::string name);
  static const std::string& GetNameOfFocusedControl();
  /// Puts the caret of the focused text field at the end of its text.
  static void MoveCaretToEnd();
  /// Opens a clipped view R of content CONTENT scrolled to POS; returns the scroll position
  /// (clamped, and moved by the mouse wheel over the view). Content coordinates start at the
  /// view's top left.
  static glm::vec2 BeginScrollView(const Rect& view, glm::vec2 pos, const Rect& content);
  static void EndScrollView();
  /// A horizontal slider over R; returns the new value in [start, end].
  static float HorizontalSlider(const Rect& r, float value, float start, float end, const SliderStyle& style,
                                ControlKey key = ControlKey::Here());

  /// The d-pad focus ring around R.
  static void DrawFocusRing(const Rect& r);

  // The primary pointer (mouse or first finger) in GUI coordinates, and its button.
  static glm::vec2 pointer();
  static bool pointerHeld();
  static bool pointerPressed();   // went down in this frame
  static bool pointerReleased();  // went up in this frame
  /// The button the game controller's d-pad has focused (0: none); A presses it. The pointer
  /// moving or pressing lets go of the focus.
  static uint64_t focusedButton();

  // Keyboard events of this pass. A used key is not reported again in the same frame.
  /// True when K went down (or repeats) in this frame and no control used it yet.
  static bool KeyPressed(KeyCode k);
  static void UseKey(KeyCode k);
  /// Text typed in this frame not yet taken by a text field; callers may filter it.
  static std::string& typedText();

  // Frame.
  static void BeginFrame();
  /// Ends the passes: sorts the commands by depth (stable) and settles the pointer's owner.
  static void EndFrame();
  /// The commands of the last frame, in drawing order once EndFrame has run: the readable form
  /// of what was recorded, made when asked for (tests and tools read it; the renderer takes mesh).
  static const std::vector<DrawCommand>& commands();
  /// The frame's quads and batches, written while recording and put in drawing order by
  /// EndFrame.
  static const GuiMesh& mesh();
  /// Clears every state (tests).
  static void Reset();
};

}  // namespace engine
