/*
 * Covers the whole screen while a map is joined: a black ground, the map's picture, a bottom strip
 * with logo and tip, then the mode and map labels. SetMap fills the static state and turns the
 * cover on; OnGUI draws from that state until SetActive(false). Texts and rectangles belong to the
 * instance and are prepared by Awake and OnResize, so OnGUI relies on both having run.
 */
#include "game/hud/HUDLoader.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/gui/GUI.h"
#include "engine/io/Resources.h"
#include "engine/assets/Builtin.h"
#include "game/content/Map.h"
#include "game/state/Lang.h"
#include "game/gui/GUIM.h"
#include "game/gui/TEX.h"
#include "game/gui/MenuDraw.h"
#include "game/menus/Screens.h"
#include "game/player/Controll.h"

using engine::GUI;
using engine::Rect;

namespace {
float Y(float n) { return GUIM::YRES(n); }
}  // namespace

void HUDLoader::Awake() {
  cs = this;
  // A lookup result equal to its key counts as a missing translation, so the text already in OUT
  // stays.
  auto text = [](const std::string& key, std::string& out) {
    std::string s = Lang::GetString(key);
    if (s != key) out = std::move(s);
  };
  text("_BACK", sBack);
  text("_HINT", sHint);
  for (size_t i = 0; i < sHintMsg.size(); ++i) text("_HINTMSG" + std::to_string(i), sHintMsg[i]);
  for (size_t i = 0; i < sGameMode.size(); ++i) text("_GAMEMODE" + std::to_string(i), sGameMode[i]);
  OnResize();
}

void HUDLoader::LoadEnd() {
  Awake();
  tLogo = menu::Picture("vt_icon");
  tBack = menu::Picture("GUI/arrback");
}

void HUDLoader::OnResize() {
  const float W = static_cast<float>(engine::Screen::width), H = static_cast<float>(engine::Screen::height);
  // A 2:1 box at full screen height, centred. At 1920x1080 it is 2160 wide and starts at -120, so
  // 120 pixels fall off each side; a screen wider than 2:1 shows black beside it.
  rMap = {(W - 2 * H) / 2, 0, 2 * H, H};
  rBottom = {0, H - Y(128), W, Y(128)};
  float g = std::trunc(Y(24));
  rLogo = {Y(8) + g, H - Y(128) + g, Y(128) - 2 * g, Y(128) - 2 * g};
  rHint = {rBottom.x + Y(142), rBottom.y + Y(26), Y(200), Y(32)};
  rHintText = {rBottom.x + Y(142), rBottom.y + Y(72), Y(200), Y(32)};
  rLabelMode = {Y(32), Y(32), Y(200), Y(32)};
  rLabelMap = {Y(32), Y(70), Y(200), Y(32)};
}

Rect HUDLoader::BackRect() const {
  const float W = static_cast<float>(engine::Screen::width), H = static_cast<float>(engine::Screen::height);
  return {W / 2 - Y(100), H / 2 - Y(24), Y(200), Y(48)};
}

void HUDLoader::SetMap(const std::string& mapname, const std::string& name) {
  if (mapname == "null") {
    tMap = TEX::tBlack;
    preload = true;
    // The tip changes just on the "null" call, so it stays put when the real map name follows.
    hintid = hintid == 0 ? 1 : 0;
  } else {
    // Only a plain name can name a built-in picture; anything else shows no preview.
    const std::string path = "Map/preview_" + mapname;
    bool plain = mapname.find_first_of("/\\.") == std::string::npos && !mapname.empty();
    tMap = plain && engine::Resources::Exists(path) ? engine::BuiltinAssets::Image(path) : nullptr;
    preload = false;
  }
  show = true;
  // A given name wins; without one, "null" becomes an empty label and a real map shows its own
  // name.
  fullname = name.empty() ? mapname == "null" ? std::string() : mapname : name;
}

void HUDLoader::OnGUI() {
  if (!show) return;
  GUI::PushId(engine::ControlKey::Of("HUDLoader"));
  GUI::DrawTexture({0, 0, static_cast<float>(engine::Screen::width), static_cast<float>(engine::Screen::height)},
                   TEX::tBlack);
  if (tMap) GUI::DrawTexture(rMap, tMap);
  GUI::color = {1, 1, 1, 0.8f};
  GUI::DrawTexture(rBottom, TEX::tBlack);
  GUI::color = glm::vec4(1.0f);
  if (tLogo) GUI::DrawTexture(rLogo, tLogo);
  GUIM::DrawText(rHint, sHint, 3, BaseColor::LightGray2, 0, 32, false);
  GUIM::DrawText(rHintText, sHintMsg[static_cast<size_t>(hintid & 1)], 3, BaseColor::White, 0, 20, false);
  const int mode = Map::gamemode;
  if (mode >= 0 && mode < static_cast<int>(sGameMode.size()))
    GUIM::DrawText(rLabelMode, sGameMode[static_cast<size_t>(mode)], 3, BaseColor::Orange, 0, 40, true);
  GUIM::DrawText(rLabelMap, fullname, 3, BaseColor::White, 0, 24, true);
  // The press is noted here and acted on after PopId, so the id stack is balanced before the menu
  // takes over.
  bool back = false;
  if (preload) {
    Rect b = BackRect();
    GUI::color = GUIM::colorlist[12];
    if (tBack)
      GUI::DrawTexture(b, tBack);
    else
      GUI::DrawTexture(b, TEX::tWhite);
    GUI::color = glm::vec4(1.0f);
    GUIM::DrawText(b, sBack, 4, BaseColor::Black, 0, 16, false);
    back = GUIM::HideButton(b);
  }
  GUI::PopId();
  if (back) {
    engine::Log("HUDLoader - back to the menu");
    SetActive(false);
    Screens::HideAll();
    Controll::DropMenu();
  }
}

void HUDLoader::ResetStatics() {
  cs = nullptr;
  show = false;
  preload = true;
  tMap = nullptr;
  fullname.clear();
  hintid = 0;
}
