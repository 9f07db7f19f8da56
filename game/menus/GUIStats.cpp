/*
 * Draws two panels side by side: the player's name with the level and its progress picture, and a
 * table of six lifetime figures. The figures are ready-made texts read from GUIInv on each draw,
 * so nothing is computed or stored here. The back button is borrowed from GUIServer, whose object
 * must exist for it to appear.
 */
#include "game/menus/GUIStats.h"

#include <algorithm>

#include "engine/gui/GUI.h"
#include "game/state/Lang.h"
#include "game/economy/GUIInv.h"
#include "game/gui/GUIM.h"
#include "game/menus/GUIServer.h"
#include "game/menus/GUITop.h"
#include "game/gui/MenuDraw.h"
#include "game/menus/Screens.h"
#include "game/player/Controll.h"

using engine::GUI;
using menu::H;
using menu::S;
using menu::W;

void GUIStats::Awake() {
  cs = this;
  LoadLang();
}

void GUIStats::LoadLang() {
  sFrags = Lang::GetString("_FRAGS");
  sDeaths = Lang::GetString("_DEATHS");
  sKD = Lang::GetString("_KD");
  sGames = Lang::GetString("_GAMES_TOTAL");
  sWinrate = Lang::GetString("_WIN_RATE");
  sExp = Lang::GetString("_EXP");
}

void GUIStats::OnGUI() {
  if (!show) return;
  GUI::PushId(engine::ControlKey::Of("GUIStats"));
  GUITop::DrawMenu();
  float w = W(), h = H();
  menu::Fill({0, h - S(80), w, S(80)}, {0.1f, 0.1f, 0.1f, 0.5f});
  static const std::string empty;
  // Returns a reference, so the fallback has to be a static string that outlives the call. Until
  // GUIInv has an object, the figures are drawn empty.
  auto stat = [](size_t i) -> const std::string& { return GUIInv::cs ? GUIInv::cs->sStats[i] : empty; };

  Rect left{w / 2 - S(494), S(240), S(241), S(40)};
  Rect body{left.x, left.y, left.width, S(220)};
  menu::Panel(body);
  GUIM::DrawText({body.x, body.y, body.width, S(32)}, Controll::playername, 4, BaseColor::White, 0, 16, true);
  Rect circle{body.x + S(50), body.y + S(42), body.width - S(100), body.width - S(100)};
  // The width of 241 less 100 leaves 141, so the height limit of 140 applies; the width then
  // follows the height to keep a square, which is centred again.
  circle.height = std::min(circle.height, S(140));
  circle.width = circle.height;
  circle.x = body.center().x - circle.width / 2;
  const auto& prog = GUIInv::tProgress;
  // The clamp keeps the progress usable as an index into the pictures.
  int p = std::clamp(GUIInv::progress, 0, GUIInv::kProgressImages - 1);
  if (prog[0]) {
    menu::Image(circle, prog[0], GUIM::Color(BaseColor::Gray));
    // The grey picture 0 is the base, and the picture for the present step is laid over it in the
    // accent colour.
    if (p > 0 && prog[static_cast<size_t>(p)]) menu::Image(circle, prog[static_cast<size_t>(p)], menu::kAccent);
  } else {
    // Without the circle pictures: a bar of the level's progress under the level.
    menu::Fill({circle.x, circle.yMax() - S(8), circle.width, S(6)}, {0, 0, 0, 0.6f});
    // One step is a twentieth of the bar, so a progress of 5 fills a quarter.
    menu::Fill({circle.x, circle.yMax() - S(8), circle.width * static_cast<float>(p) / 20.0f, S(6)}, menu::kAccent);
  }
  GUIM::DrawText(circle, stat(5), 4, BaseColor::Yellow, 0, 70, true);
  float y = body.y + S(188);
  GUIM::DrawText({body.x, y, body.width / 2 - S(8), S(24)}, stat(0), 5, BaseColor::White, 0, 16, false);
  GUIM::DrawText({body.x + body.width / 2 - S(8), y, S(16), S(24)}, "/", 4, BaseColor::Gray, 0, 16, false);
  GUIM::DrawText({body.x + body.width / 2 + S(8), y, body.width / 2, S(24)}, stat(6), 3, BaseColor::Orange, 0, 16,
                 false);

  // The widths 241 + 16 + 731 make 988, twice the 494 by which the left panel starts off centre,
  // so the pair is centred.
  Rect body2{left.xMax() + S(16), left.y, S(731), S(220)};
  menu::Panel(body2);
  const std::string* labels[6] = {&sFrags, &sDeaths, &sKD, &sGames, &sWinrate, &sExp};
  // Positions in sStats, in the order of the labels above; the two arrays must be changed
  // together.
  const size_t values[6] = {1, 2, 7, 4, 3, 8};
  for (int i = 0; i < 6; ++i) {
    Rect row{body2.x + S(16), body2.y + S(12) + S(32) * static_cast<float>(i), body2.width - S(32), S(32)};
    if (i % 2 == 0) menu::Fill(row, {1, 1, 1, 0.04f});
    GUIM::DrawText({row.x + S(8), row.y, row.width, row.height}, *labels[i], 3, BaseColor::White, 0, 16, false);
    GUIM::DrawText({row.x, row.y, row.width - S(8), row.height}, stat(values[i]), 5, BaseColor::Orange, 0, 16, false);
  }
  if (GUIServer::cs && GUIServer::cs->DrawBackButton()) Screens::Show(Screen::Main);
  GUI::PopId();
}
