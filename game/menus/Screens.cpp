/*
 * Keeps one table row per screen with its on/off function, a pointer to its own shown flag and its
 * name, and does all navigation through those rows. Which screen is current is not stored: it is
 * read from the flags at each call, so a screen switched on directly is found too. Back lets the
 * current screen close its own dialog, editor or search first, and only then shows the parent.
 * Register changes a row at run time and ResetStatics rebuilds them all.
 */
#include "game/menus/Screens.h"

#include <array>

#include "game/economy/GUIChar.h"
#include "game/economy/GUIWeapon.h"
#include "game/hud/GUIResult.h"
#include "game/hud/HUD.h"
#include "game/menus/GUIDev.h"
#include "game/menus/GUILobby.h"
#include "game/menus/GUIMain.h"
#include "game/menus/GUIName.h"
#include "game/menus/GUIPlay.h"
#include "game/menus/GUIRank.h"
#include "game/menus/GUIServer.h"
#include "game/menus/GUIStats.h"
#include "game/net/MasterClient.h"
#include "game/player/GUIOptions.h"

namespace {

struct Entry {
  Screens::SetActiveFn setActive = nullptr;
  const bool* shown = nullptr;
  std::string_view name;
};

// A plain void(bool) function, the type that a row stores, forwarding to the results screen.
void SetResult(bool v) { GUIResult::SetActive(v); }

// Every menu screen, so that showing one never leaves another drawn under it.
std::array<Entry, kScreenCount> MakeTable() {
  std::array<Entry, kScreenCount> t{};
  auto put = [&t](Screen s, Screens::SetActiveFn fn, const bool* shown, std::string_view name) {
    // Rows are placed by enum value, so the order of the calls below is free. A screen without a
    // call keeps null pointers and counts as unavailable.
    t[static_cast<size_t>(s)] = {fn, shown, name};
  };
  put(Screen::None, nullptr, nullptr, "none");
  put(Screen::Main, &GUIMain::SetActive, &GUIMain::show, "main");
  put(Screen::Name, &GUIName::SetActive, &GUIName::show, "name");
  put(Screen::Weapon, &GUIWeapon::SetActive, &GUIWeapon::show, "weapon");
  put(Screen::Char, &GUIChar::SetActive, &GUIChar::show, "char");
  put(Screen::Server, &GUIServer::SetActive, &GUIServer::show, "server");
  put(Screen::Play, &GUIPlay::SetActive, &GUIPlay::show, "play");
  put(Screen::Lobby, &GUILobby::SetActive, &GUILobby::show, "lobby");
  put(Screen::Rank, &GUIRank::SetActive, &GUIRank::show, "rank");
  put(Screen::Stats, &GUIStats::SetActive, &GUIStats::show, "stats");
  put(Screen::Dev, &GUIDev::SetActive, &GUIDev::show, "dev");
  put(Screen::Options, &GUIOptions::SetActive, &GUIOptions::show, "options");
  put(Screen::Result, &SetResult, &GUIResult::show, "result");
  return t;
}

// Built on first use, so it is ready even for a caller that runs during static initialisation.
std::array<Entry, kScreenCount>& Table() {
  static std::array<Entry, kScreenCount> t = MakeTable();
  return t;
}

}  // namespace

void Screens::HideAll() {
  for (const Entry& e : Table())
    if (e.setActive) e.setActive(false);
}

// The target is hidden along with the rest, so a screen already shown gets false and then true.
void Screens::Show(Screen s) {
  HideAll();
  if (SetActiveFn fn = Table()[static_cast<size_t>(s)].setActive) fn(true);
}

void Screens::Open(Screen s) {
  if (SetActiveFn fn = Table()[static_cast<size_t>(s)].setActive) fn(true);
}

bool Screens::IsShown(Screen s) {
  const Entry& e = Table()[static_cast<size_t>(s)];
  return e.shown && *e.shown;
}

Screen Screens::Current() {
  // Starts at 1 to pass over None.
  for (int i = 1; i < kScreenCount; ++i)
    if (IsShown(static_cast<Screen>(i))) return static_cast<Screen>(i);
  return Screen::None;
}

Screen Screens::Parent(Screen s) {
  switch (s) {
    case Screen::Name:
    case Screen::Weapon:
    case Screen::Char:
    case Screen::Server:
    case Screen::Rank:
    case Screen::Stats:
    case Screen::Dev:
    case Screen::Options:
    case Screen::Result:
      return Screen::Main;
    case Screen::Play:
      return Screen::Server;
    // The lobby leads into a match the master server has arranged; there is no way back.
    case Screen::Lobby:
    case Screen::Main:
    case Screen::None:
      return Screen::None;
  }
  return Screen::None;
}

bool Screens::Back() {
  Screen cur = Current();
  switch (cur) {
    case Screen::None:
    case Screen::Lobby:
      return false;
    case Screen::Main:
      if (!GUIMain::auth) return false;
      // A toggle: a second Escape takes the question away again.
      GUIMain::askquit = !GUIMain::askquit;
      return true;
    case Screen::Name:
      // Escape while editing only cancels the edit; the next one leaves the screen.
      if (GUIName::inEdit) {
        GUIName::Cancel();
        return true;
      }
      break;
    case Screen::Weapon:
      if (GUIWeapon::showconfirm) {
        GUIWeapon::showconfirm = false;
        return true;
      }
      break;
    case Screen::Char:
      if (GUIChar::showconfirm) {
        GUIChar::showconfirm = false;
        return true;
      }
      break;
    case Screen::Options:
      // Over a match the settings close back to its pause menu, not to the home screen.
      if (HUD::show) {
        GUIOptions::SetActive(false);
        return true;
      }
      break;
    case Screen::Play:
      // State 1 is a running search: it is cancelled and the queue screen stays up.
      if (GUIPlay::state == 1) {
        GUIPlay::CancelSearch();
        return true;
      }
      break;
    default:
      break;
  }
  // Reached when nothing was open on top: Play leads to Server, and the next call leads from
  // Server to Main.
  Show(Parent(cur));
  return true;
}

std::string_view Screens::Name(Screen s) { return Table()[static_cast<size_t>(s)].name; }

void Screens::Register(Screen s, SetActiveFn fn, const bool* shown) {
  // Only the two pointers change; the row keeps its name from MakeTable.
  Entry& e = Table()[static_cast<size_t>(s)];
  e.setActive = fn;
  e.shown = shown;
}

bool Screens::Available(Screen s) { return Table()[static_cast<size_t>(s)].setActive != nullptr; }

void Screens::ResetStatics() {
  Table() = MakeTable();
}
