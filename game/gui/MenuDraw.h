// The look every menu screen shares: dark translucent panels, an orange main action, pictures
// that may be missing (built-in images first, then the content packs) and small helpers for
// the recurring pieces (back arrow, price panel, confirmation dialog).
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/gui/GUI.h"
#include "game/state/BaseColor.h"
#include "game/gui/GUIM.h"

namespace menu {

inline constexpr glm::vec4 kPanel{0x1b / 255.0f, 0x20 / 255.0f, 0x29 / 255.0f, 0.86f};
inline constexpr glm::vec4 kRow{0x26 / 255.0f, 0x2d / 255.0f, 0x38 / 255.0f, 0.92f};
inline constexpr glm::vec4 kRowHover{0x33 / 255.0f, 0x3c / 255.0f, 0x4a / 255.0f, 0.95f};
inline constexpr glm::vec4 kAccent{1.0f, 0x8c / 255.0f, 0x1a / 255.0f, 1.0f};
inline constexpr glm::vec4 kAccentHover{1.0f, 0xd2 / 255.0f, 0x3f / 255.0f, 1.0f};
inline constexpr glm::vec4 kCoin{1.0f, 0xc8 / 255.0f, 0x3d / 255.0f, 1.0f};
inline constexpr glm::vec4 kCrystal{0x5f / 255.0f, 0xe0 / 255.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 kGood{0x5f / 255.0f, 0xd3 / 255.0f, 0x5f / 255.0f, 1.0f};
inline constexpr glm::vec4 kBlue{0x2f / 255.0f, 0x6f / 255.0f, 0xd8 / 255.0f, 1.0f};

/// Screen size in pixels and the reference unit (screen height / 720).
float W();
float H();
inline float S(float v) { return GUIM::YRES(v); }

/// A built-in image by path ("GUI/money"), else the content packs' texture of its last segment,
/// else none. Looked up once per path and kept.
engine::TexturePtr Picture(const std::string& path);

/// R filled with colour C.
void Fill(const Rect& r, glm::vec4 c);
/// A dark translucent panel with a thin lighter edge.
void Panel(const Rect& r);
/// T over R tinted C; nothing when T is none.
void Image(const Rect& r, const engine::TexturePtr& t, glm::vec4 c = glm::vec4(1.0f));
/// Whether the pointer is over R (content coordinates inside a scroll view).
bool Hover(const Rect& r);

/// The main action of a screen: orange, yellow under the pointer, dark text.
bool ActionButton(const Rect& r, const std::string& text, int size = 18,
                  engine::ControlKey key = engine::ControlKey::Here());
/// A secondary button: a dark row with white text, lighter under the pointer; ON marks the chosen
/// one of a group.
bool PlainButton(const Rect& r, const std::string& text, int size = 16, bool on = false,
                 engine::ControlKey key = engine::ControlKey::Here());
/// A button that cannot be pressed now: dimmed, never reports a press.
void DisabledButton(const Rect& r, const std::string& text, int size = 16);
/// A square icon button: ICON (or the letter FALLBACK when it is missing) on a coloured square.
bool IconButton(const Rect& r, const engine::TexturePtr& icon, const std::string& fallback, glm::vec4 back,
                engine::ControlKey key = engine::ControlKey::Here());

/// A class emblem: the class icon tinted with the class colour, or a coloured badge with the
/// class's first letter while the picture is missing.
void ClassEmblem(const Rect& r, int classid, float alpha = 1.0f);
/// Bright colour of class 0..5 (assault, scout, heavy, sniper, handgun, special); grey otherwise.
glm::vec4 ClassColor(int classid);
/// The coin or crystal mark at R: its picture, or a coloured disc letter while it is missing.
void CoinMark(const Rect& r);
void CrystalMark(const Rect& r);

/// The back arrow (at the lower left unless AT is given); true when pressed. PHASE is the
/// animation's 0..1 phase.
bool BackButton(const std::string& text, float& phase, Rect at = {},
                engine::ControlKey key = engine::ControlKey::Here());
/// The arrow animation step: PHASE += 0.75 x DT, and back to 0 (not to the remainder) past 1.
float StepArrowPhase(float phase, float dt);

/// A screen title at the top left of the content area.
void Title(const std::string& text, const std::string& sub = {});

/// The two prices of something at the bottom centre: coins left of a divider, crystals right.
void PricePanel(const std::string& coin, const std::string& crystal);

/// The pickup sound of equipping a weapon or skin, once, on the menu camera at the settings'
/// volume; nothing when the sound or the camera is missing.
void PlayPickup();

/// Text of the "level N needed" notes.
std::string LevelNote(int level);

}  // namespace menu

namespace menu {

/// What the confirmation dialog offers: its title, the two prices and whether the coin price may
/// be chosen (enough coins, and the level where one is needed).
struct BuyOffer {
  std::string title;
  int coin = 0;
  int crystal = 0;
  bool coinAllowed = false;
  /// The wallet holds the price in crystals; otherwise the dialog says so instead of confirming.
  bool crystalAllowed = false;
};

/// The purchase confirmation while OPEN: the player picks coins or crystals (CURRENCY, -1 none)
/// and confirms. Returns the currency confirmed (0 coins, 1 crystals) in the pass of the press,
/// closing the dialog; -1 otherwise.
int BuyDialog(bool& open, int& currency, const BuyOffer& offer);

}  // namespace menu
