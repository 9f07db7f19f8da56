// The class-select overlay of a match: four class cards; a card pressed (or keys 1-4 while the
// overlay shows) tells the game server the new class.
#pragma once
#include <array>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/gui/Rect.h"
#include "engine/scene/Component.h"

class HUDSelect : public engine::Component {
 public:
  static inline HUDSelect* cs = nullptr;
  static inline bool show = false;

  std::array<engine::Rect, 4> rClass{}, rIcon{}, rLabel{};
  std::array<engine::TexturePtr, 4> tIcon;
  std::string sChangeClass = "НАЖМИТЕ M, ЧТОБЫ СМЕНИТЬ КЛАСС";

  void Awake() override;
  void LoadEnd() override;
  void OnResize() override;
  /// Keys 1-4 pick a class while the overlay shows.
  void Update() override;
  void OnGUI() override;
  static void SetActive(bool val) { show = val; }
  /// The pause menu or the settings screen is over the match: the cards stay open underneath,
  /// neither drawn nor taking a press or a key, and come back when the menu closes.
  static bool Covered();
  /// Class I was picked: the server is told, the overlay closes and gameplay input resumes.
  static void Pick(int i);

  static void ResetStatics();
};
