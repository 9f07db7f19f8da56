/*
 * Shows four class cards over the match and turns a press or a number key into a class change.
 * Update reads the keys and OnGUI the cards, and both end in Pick, which closes the overlay and
 * gives the cursor back to play. The card index is also the class id sent out and the index into
 * GUIMain's names and emblems, so their orders must agree.
 */
#include "game/hud/HUDSelect.h"

#include <cmath>

#include "engine/core/Platform.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "game/core/Console.h"
#include "game/state/Lang.h"
#include "game/gui/GUIM.h"
#include "game/hud/HUD.h"
#include "game/menus/GUIMain.h"
#include "game/gui/MenuDraw.h"
#include "game/net/Client.h"
#include "game/player/Controll.h"
#include "game/player/GUIOptions.h"
#include "game/player/Spectator.h"
#include "game/world/PLC.h"

using engine::GUI;
using engine::KeyCode;

namespace {
float Y(float n) { return GUIM::YRES(n); }
}  // namespace

void HUDSelect::Awake() {
  cs = this;
  std::string s = Lang::GetString("_CHANGE_CLASS");
  if (s != "_CHANGE_CLASS") sChangeClass = s;
  OnResize();
}

void HUDSelect::LoadEnd() {
  Awake();
  // Listed in class id order; swapping two pictures would make a card pick another class than it
  // shows.
  tIcon = {menu::Picture("GUI/select_soldier"), menu::Picture("GUI/select_scout"), menu::Picture("GUI/select_tank"),
           menu::Picture("GUI/select_sniper")};
}

void HUDSelect::OnResize() {
  const float W = static_cast<float>(engine::Screen::width);
  const float a = std::trunc(Y(140)), h = std::trunc(Y(280)), g = std::trunc(Y(16));
  // Spaced evenly about the centre: with W 1000, a 140 and g 16 the cards start at 196, 352, 508
  // and 664.
  const float xs[4] = {W / 2 - 2 * a - 1.5f * g, W / 2 - a - g / 2, W / 2 + g / 2, W / 2 + a + 1.5f * g};
  const float s = std::trunc(Y(40));
  for (size_t i = 0; i < 4; ++i) {
    rClass[i] = {xs[i], Y(222), a, h};
    // The emblem's lower edge meets the top of the label strip, which fills the card's last s
    // pixels.
    rIcon[i] = {rClass[i].x + (rClass[i].width - s) / 2, rClass[i].yMax() - 2 * s, s, s};
    rLabel[i] = {rClass[i].x, rClass[i].yMax() - s, rClass[i].width, s};
  }
}

bool HUDSelect::Covered() { return HUD::showmenu || GUIOptions::show; }

void HUDSelect::Update() {
  if (!show || Covered()) return;
  static constexpr KeyCode keys[4] = {KeyCode::Alpha1, KeyCode::Alpha2, KeyCode::Alpha3, KeyCode::Alpha4};
  // Taken as the key comes up: while the cards show the weapons ignore its press, so the number
  // picks a class and does not also switch weapons.
  for (int i = 0; i < 4; ++i)
    if (engine::Input::GetKeyUp(keys[i])) {
      Pick(i);
      return;
    }
}

void HUDSelect::Pick(int i) {
  // Without a client nothing is sent, but the overlay still closes and a local game still spawns
  // its player.
  if (Client::cs) Client::cs->send_changeclass(i);
  Console::Log("changeclass " + std::to_string(i));
  show = false;
  Controll::lockcursor = true;
  // While the map's spectator camera looks on, the body is not in play yet: no hint.
  if (!Spectator::isActive()) HUD::SetHint(cs ? cs->sChangeClass : std::string());
  if (PLC::localgame) {
    PLC::UpdatePlayer(0, 0, 0, 100, 100, {0, 0, 0, 0}, {255, 255, 255, 255});
    PLC::Spawn(0, {0, 64, 0}, 0);
  }
}

void HUDSelect::OnGUI() {
  if (!show || Covered()) return;
  GUI::PushId(engine::ControlKey::Of("HUDSelect"));
  int picked = -1;
  for (size_t i = 0; i < 4; ++i) {
    if (tIcon[i])
      GUI::DrawTexture(rClass[i], tIcon[i]);
    else
      menu::Panel(rClass[i]);
    if (GUIMain::tClass[i]) GUI::DrawTexture(rIcon[i], GUIMain::tClass[i]);
    GUIM::DrawText(rLabel[i], GUIMain::sClass[i], 4, BaseColor::White, 0, 16, false);
    GUIM::DrawText({rClass[i].x + Y(8), rClass[i].y + Y(6), Y(24), Y(24)}, std::to_string(i + 1), 3,
                   BaseColor::Yellow, 0, 16, true);
    // The index gives each card's button its own key; the pick waits until PopId has run.
    if (GUIM::HideButton(rClass[i], engine::ControlKey::Of(static_cast<int64_t>(i)))) picked = static_cast<int>(i);
  }
  GUI::PopId();
  if (picked >= 0) Pick(picked);
}

void HUDSelect::ResetStatics() {
  cs = nullptr;
  show = false;
}
