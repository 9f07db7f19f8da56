/*
 * Draws the developer's map picker and turns a click on a row into a console command. The load
 * button fills the shared list from the pack files on disk and opens the picker; a row's index in
 * that list is what the load step takes. The list, the chosen index and the visibility are static,
 * while the open state belongs to the component.
 */
#include "game/menus/GUIDev.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/core/Platform.h"
#include "engine/gui/GUI.h"
#include "game/content/CLoader.h"
#include "game/core/Console.h"
#include "game/state/Lang.h"
#include "game/gui/GUIM.h"
#include "game/menus/GUITop.h"
#include "game/gui/MenuDraw.h"
#include "game/menus/Screens.h"

namespace fs = std::filesystem;
using engine::GUI;
using menu::S;
using menu::W;

std::string GUIDev::LocalMapDir() {
  fs::path data(engine::Application::DataPath());
  // A trailing separator leaves the filename empty, and the parent of "/app/Data/" is only
  // "/app/Data". Dropping it first gives "/app/Maps/data" for both spellings.
  if (data.filename().empty()) data = data.parent_path();
  return (data.parent_path() / "Maps" / "data").string();
}

void GUIDev::LoadMapList(const std::string& dir) {
  maplist.clear();
  // Errors go into ec instead of being thrown, so a folder that does not exist just leaves the
  // list empty.
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".webp") continue;
    std::string stem = it->path().stem().string();
    size_t us = stem.rfind('_');
    // "map2_v0" splits into "map2" and "v0"; "_v0" and "map2_" are skipped because one half would
    // be empty.
    if (us == std::string::npos || us == 0 || us + 1 == stem.size()) continue;
    std::string name = stem.substr(0, us), version = stem.substr(us + 1);
    // The console command takes the two as words: only plain names make a valid command.
    if (!CLoader::IsPlainName(name) || !CLoader::IsPlainName(version)) continue;
    maplist.push_back({name, name, version});
  }
  std::sort(maplist.begin(), maplist.end(), [](const MapData& a, const MapData& b) { return a.title < b.title; });
}

void GUIDev::Load(int i) {
  if (i < 0 || i >= static_cast<int>(maplist.size())) return;
  currmap = i;
  const MapData& m = maplist[static_cast<size_t>(i)];
  Console::ParsingCommand("map " + m.url + " " + m.version);
}

void GUIDev::OnGUI() {
  if (!show) return;
  GUI::PushId(engine::ControlKey::Of("GUIDev"));
  GUITop::DrawMenu();
  auto button = [](const Rect& r, const std::string& text, engine::ControlKey key) {
    menu::Fill(r, {0, 0, 0, 0.85f});
    GUIM::DrawText(r, text, 4, BaseColor::Yellow, 0, 20, false);
    return GUIM::HideButton(r, key);
  };
  if (button({S(20), S(200), S(200), S(40)}, Lang::GetString("_DEV_BACK"), engine::ControlKey::Of("back"))) {
    state = 0;
    Screens::Show(Screen::Main);
    // Balances the PushId above; a return added after it needs the same.
    GUI::PopId();
    return;
  }
  if (button({S(20), S(320), S(200), S(40)}, Lang::GetString("_DEV_LOAD_MAP"), engine::ControlKey::Of("load"))) {
    state = 1;
    LoadMapList(LocalMapDir());
  }
  if (state == 1) {
    // An empty list still gets one row, for the dash. Three maps make a panel S(230) high.
    int rows = std::clamp(static_cast<int>(maplist.size()), 1, kListRows);
    menu::Panel({S(380), S(150), S(240), S(50) + S(60) * static_cast<float>(rows)});
    GUIM::DrawText({S(400), S(156), S(200), S(36)}, Lang::GetString("_CHOOSE_MAP"), 3, BaseColor::White, 0, 16, true);
    if (maplist.empty())
      GUIM::DrawText({S(400), S(200), S(200), S(40)}, "-", 4, BaseColor::Gray, 0, 16, false);
    int n = std::min(kListRows, static_cast<int>(maplist.size()));
    for (int i = 0; i < n; ++i) {
      Rect r{S(400), S(200) + S(60) * static_cast<float>(i), S(200), S(40)};
      const MapData& m = maplist[static_cast<size_t>(i)];
      if (menu::PlainButton(r, m.title + "  " + m.version, 16, i == currmap, engine::ControlKey::Of(i))) {
        Load(i);
        break;
      }
    }
  }
  GUI::PopId();
}
