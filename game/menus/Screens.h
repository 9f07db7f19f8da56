// Navigation between the menu screens: one enum of screens and one function that shows one of
// them and hides every other.
#pragma once
#include <cstdint>
#include <string_view>

enum class Screen : uint8_t {
  None,     // no menu screen: a match, the map-loading screen or nothing yet
  Main,     // the home screen (or the sign-in screen before the master server accepts us)
  Name,     // player name
  Weapon,   // weapon shop and upgrades
  Char,     // class perks
  Server,   // server list
  Play,     // match-making queues
  Lobby,    // pre-match lobby
  Rank,     // rating table
  Stats,    // the player's statistics
  Dev,      // developer map loader
  Options,  // settings
  Result,   // results of the last match
};
inline constexpr int kScreenCount = static_cast<int>(Screen::Result) + 1;

class Screens {
 public:
  using SetActiveFn = void (*)(bool);

  /// Hides every menu screen.
  static void HideAll();
  /// Hides every screen, then shows S (nothing more for Screen::None).
  static void Show(Screen s);
  /// Shows S over whatever is shown, hiding nothing (the settings over a match's pause menu).
  static void Open(Screen s);
  /// The menu screen shown now (the first in the enum's order if several are), or None.
  static Screen Current();
  /// The screen that Escape and the back buttons lead to from S; Screen::None for the home
  /// screen (there Escape asks whether to quit) and for screens outside the menu.
  static Screen Parent(Screen s);
  /// Escape: closes what is open on the current screen (a dialog, the name editor) or goes one
  /// screen back; on the home screen it asks whether to quit. False when there was nothing to do.
  static bool Back();
  /// Whether S is shown now (by its own flag, so screens opened directly are seen too).
  static bool IsShown(Screen s);
  static std::string_view Name(Screen s);

  /// A screen built outside the menus (settings) puts its switch and its shown flag here; until
  /// then it is not reachable and the top bar leaves its icon out.
  static void Register(Screen s, SetActiveFn fn, const bool* shown);
  static bool Available(Screen s);

  static void ResetStatics();
};
