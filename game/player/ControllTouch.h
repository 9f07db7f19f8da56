// The touch controls of a match: a fixed stick on the lower left for moving, a look area on the
// right half for turning, and eleven on-screen keys. Each finger has exactly one role for as long
// as it stays down. The stick, the keys' faces and, on request, a debug overlay of the key areas
// are drawn over the HUD.
//
// The engine's GUI follows one pointer (the mouse or the first finger), so these controls read
// every finger from engine::Input::touches() themselves.
#pragma once
#include <array>
#include <glm/glm.hpp>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/gui/Rect.h"
#include "engine/input/Input.h"
#include "engine/scene/Component.h"

class ControllTouch : public engine::Component {
 public:
  static inline ControllTouch* cs = nullptr;

  // What the controls give the match this frame.
  /// Stick forward value, -1..1 (up on the screen is forward).
  static inline float movex = 0.0f;
  /// Stick sideways value, -1..1 (right is positive).
  static inline float movez = 0.0f;
  /// Look deltas of this frame, already scaled by the sensitivity.
  static inline float tx = 0.0f, ty = 0.0f;

  /// Key areas in GUI pixels (origin top left); entry 11 has no key.
  static inline std::array<engine::Rect, 12> rSkill{};
  /// The key numbers.
  enum Key : int {
    kSwap = 0, kSkill, kSpecial, kReload, kZoomOrFire, kMenu, kClass, kScore, kJump, kKnife, kChat, kKeyCount
  };
  /// Debug overlay of the key areas and finger roles.
  static inline bool showdebug = false;
  static inline engine::TexturePtr tJoy, tBack, tClass, tMenu, tReload, tZoom, tJump, tKnife, tChat;

  // Finger roles: -1 for none, else the finger id.
  int fingerMove = -1;
  int fingerLook = -1;
  std::array<int, 12> fingerKeys{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  /// Where the look finger went down, and where it was in the last frame.
  glm::vec2 startpos{0.0f}, lastLook{0.0f};
  /// Stick centre, base and knob (GUI pixels).
  engine::Rect rJoy, rJoyImg, rJoyMove, rJoyMoveImg;

  void Awake() override;
  void OnDestroy() override;
  void LoadEnd() override;
  void OnResize() override;
  void OnGUI() override;

  /// One frame of the controls on TOUCHES (positions with the origin at the bottom left) on a
  /// screen W x H pixels: outputs cleared, then stick, keys and look in this order. Keys that
  /// are taken report their number in PRESSED (in key order).
  void UpdateTouch(const std::vector<engine::Touch>& touches, float w, float h, std::vector<int>* pressed = nullptr);
  /// The same on this frame's touches and screen, running the actions of the keys taken.
  void UpdateTouch();
  /// Lets go of every finger and clears the outputs.
  void Release();

  /// The key rectangles of a screen W x H pixels. Where the swap key would cover the reload key
  /// (screens narrower than 16:9) it goes above the reload and jump keys.
  static std::array<engine::Rect, 12> Layout(float w, float h);
  /// The stick's value for a finger at P (touch coordinates) on a screen H pixels high:
  /// (movex, movez). A finger on the centre gives zero.
  static glm::vec2 StickValue(glm::vec2 p, float h);
  /// Whether the controls are shown: on touch screens, and once any finger has been seen.
  static bool Visible();

  static void ResetStatics();

 private:
  void OnResizeStick(float h);
  bool Free(int finger, int otherRole) const;
  void UpdateMoveKey(const std::vector<engine::Touch>& t, float w, float h);
  void UpdateKey(const std::vector<engine::Touch>& t, float h, std::vector<int>* pressed);
  void UpdateLook(const std::vector<engine::Touch>& t, float w, float h);
  void DrawFaces();
  void DrawDebug();
};
