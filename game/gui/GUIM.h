// The GUI toolkit every screen draws with: the resolution rule (reference units of a screen 720
// pixels high), the palette, text with shadows and colour markup, boxes, buttons, pointer tests,
// scroll views with their indicator, the slider, the text-entry field and the resize broadcast.
#pragma once
#include <array>
#include <glm/glm.hpp>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/gui/GUI.h"
#include "engine/gui/Rect.h"
#include "engine/scene/Component.h"
#include "game/state/BaseColor.h"

namespace engine {
class GameObject;
}

using Rect = engine::Rect;

class GUIM : public engine::Component {
 public:
  static inline std::array<glm::vec4, 13> colorlist{};
  /// The one text style of every text, label, text field and invisible button.
  static inline engine::TextStyle guistyle;
  /// Slot 0: the game font "RussoOne-Regular"; slot 1 stays empty.
  static inline std::array<engine::FontPtr, 2> fontlist;
  static inline int nextelement = 0;
  /// 0-3 "lightgray" (scroll indicator), 4 "red" (slider thumb while touched), 5 "gray".
  static inline std::array<engine::TexturePtr, 6> tBar;
  /// The open scroll view's visible-area origin and vertical scroll position; 0 outside one.
  static inline float offsetx = 0.0f, offsety = 0.0f, offsety2 = 0.0f;
  static inline engine::TexturePtr tButton;
  static inline engine::TexturePtr tAlpha;
  static inline std::array<engine::TexturePtr, 3> tButtonPic;
  /// The screen size as last seen.
  static inline int currwidth = 0, currheight = 0;
  static inline const std::string hackControlName = "matrix";
  /// The scroll indicator of the last BeginScrollView (height 0: none).
  static inline Rect rBar;
  /// The hover highlight of Button: one pair for all buttons.
  static inline int hover_uid = 0;
  static inline float hover_time = 0.0f;

  /// Screen width at the last resize broadcast (0: none yet, so the first frame sends one).
  int lastwidth = 0;
  engine::GameObject* goGUI = nullptr;

  // Life cycle.
  static void Init();
  static void LoadFont();
  void LoadEnd() override;
  static void ResetGUI();
  /// Sends OnResize through the "GUI" object's hierarchy when the screen width changed.
  void Update() override;

  // Scaling and measuring.
  static float YRES(float val);
  /// Pixel size of a font size in reference units: trunc(s x size).
  static int FontPx(float fontsize);
  static glm::vec2 CalcSize(const std::string& text, int fontpos, int fontsize);

  // Text.
  static void DrawText(const Rect& r, const std::string& text, int pos, BaseColor fontcolor, int fontpos,
                       float fontsize, bool fontshadow);
  static void DrawTextShadow(const Rect& r, const std::string& text, int pos, BaseColor fontcolor, int fontpos,
                             int fontsize, BaseColor shadowcolor);
  static void DrawTextColor(const Rect& r, const std::string& text, int pos, BaseColor fontcolor, int fontpos,
                            int fontsize, bool fontshadow);
  static void DrawEdit(const Rect& r, std::string& text, int pos, BaseColor fontcolor, int fontpos, int fontsize,
                       bool fontshadow, engine::ControlKey key = engine::ControlKey::Here());

  // Focus.
  static void AutoSetName();
  static void SetFocus();
  static void SetFocusHack();

  // Pointer tests.
  /// The primary pointer in GUI coordinates (origin top left).
  static glm::vec2 Pointer();
  static bool Contains(const Rect& r, glm::vec2 mpos);
  static bool Contains(const Rect& r);
  static bool Contains(const Rect& r, const Rect& rmin);

  // Buttons. A button is known from pass to pass by KEY (by default the calling line; see
  // engine::ControlKey), not by its rectangle, so one that slides or grows keeps its press.
  static bool HideButton(const Rect& r, engine::ControlKey key = engine::ControlKey::Here());
  static bool HideButtonDown(const Rect& r);
  static bool Button(const Rect& r, BaseColor c, const std::string& text, int anchor, BaseColor tc, int fp, int size,
                     bool shadow, engine::ControlKey key = engine::ControlKey::Here());
  static bool ButtonPic(const Rect& r, BaseColor c, const std::string& text, int anchor, BaseColor tc, int fp, int size,
                        bool shadow, const engine::TexturePtr& tPic = nullptr,
                        engine::ControlKey key = engine::ControlKey::Here());

  // Boxes.
  static void DrawBox(const Rect& r, const engine::TexturePtr& t);
  static void DrawBox(const Rect& r, const engine::TexturePtr& t, float a);
  static void DrawBoxBorder(const Rect& r, const engine::TexturePtr& t, float a);

  // Scroll views.
  static glm::vec2 BeginScrollView(const Rect& viewzone, glm::vec2 scrollViewVector, const Rect& scrollzone);
  static void EndScrollView();
  static glm::vec2 BeginScrollViewORG(const Rect& viewzone, glm::vec2 scrollViewVector, const Rect& scrollzone);
  static void EndScrollViewORG();
  static void DrawBar(const engine::TexturePtr& top, const engine::TexturePtr& middle, const engine::TexturePtr& bottom);

  /// A slider; STEP is what one press of the d-pad's left or right changes while it is focused.
  static float DrawSlider(const Rect& r, float start, float end, float val,
                          engine::ControlKey key = engine::ControlKey::Here(), float step = 0.0f);

  /// Palette colour of C (white for an index outside the palette).
  static glm::vec4 Color(BaseColor c);

  static void ResetStatics();

 private:
  static void SetStyle(int pos, BaseColor color, int fontpos, int px);
  static void Label(const Rect& r, const std::string& text);
  static void DrawBoxes(const Rect& r, const engine::TexturePtr& t, float a, float edge);
};
