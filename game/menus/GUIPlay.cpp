/*
 * Lets the player pick a match-making queue and shows the search. The static state switches OnGUI
 * between the queue buttons (0) and the search panel (1); Join and CancelSearch change it at once
 * and tell the master server, without waiting for an answer. Progress messages arrive through
 * recv_mmstatus and rewrite the panel's two lines without touching state.
 */
#include "game/menus/GUIPlay.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/gui/GUI.h"
#include "game/state/Lang.h"
#include "game/gui/GUIM.h"
#include "game/menus/GUITop.h"
#include "game/gui/MenuDraw.h"
#include "game/menus/Screens.h"
#include "game/net/MasterClient.h"

using engine::GUI;
using menu::H;
using menu::S;
using menu::W;

// Centres three buttons at steps of 150 units, rounded down to whole pixels. If S(n) were n and
// the width 1280, x would start at 640 - 225 = 415, followed by 565 and 715.
void GUIPlay::OnResize() {
  float w = W();
  for (int i = 0; i < kQueues; ++i) {
    float x = std::floor(w / 2 - 1.5f * (S(140) + S(10))) + std::floor(S(150)) * static_cast<float>(i);
    rButton[static_cast<size_t>(i)] = {x, std::floor(S(300)), std::floor(S(140)), std::floor(S(200))};
  }
  engine::Log("GUIPlay.OnResize");
}

// The id comes from the network and indexes two arrays, hence the range check. Queue 1 with a
// count of 4 gives "ИГРА 3x3" and "ПОИСК ИГРОКОВ 4/6".
void GUIPlay::UpdateQueue(int qid, int count) {
  if (qid < 0 || qid >= kQueues) return;
  sGame = "ИГРА " + sLabel[static_cast<size_t>(qid)];
  sFind = "ПОИСК ИГРОКОВ " + std::to_string(count) + "/" + std::to_string(maxpl[static_cast<size_t>(qid)]);
}

void GUIPlay::Join(int qid) {
  if (qid < 0 || qid >= kQueues) return;
  if (MasterClient::cs) MasterClient::cs->send_play(1, qid);
  state = 1;
  sGame = "ИГРА " + sLabel[static_cast<size_t>(qid)];
  // No count is shown until the first UpdateQueue replaces this text.
  sFind = "ПОИСК ИГРОКОВ";
}

void GUIPlay::CancelSearch() {
  state = 0;
  if (MasterClient::cs) MasterClient::cs->send_play(0, 0);
}

void GUIPlay::OnGUI() {
  if (!show) return;
  // A zero width means the layout has not been computed yet.
  if (rButton[0].width == 0) OnResize();
  GUI::PushId(engine::ControlKey::Of("GUIPlay"));
  GUITop::DrawMenu();
  float w = W(), h = H();
  menu::Title(Lang::GetString("_QUEUES"));
  if (state == 0) {
    menu::Panel({rButton[0].x - S(20), rButton[0].y - S(20), S(150) * 3 + S(30), S(240)});
    for (int i = 0; i < kQueues; ++i) {
      const Rect& r = rButton[static_cast<size_t>(i)];
      bool over = menu::Hover(r);
      menu::Fill(r, over ? menu::kRowHover : menu::kRow);
      menu::Fill({r.x, r.y, r.width, S(4)}, menu::kAccent);
      GUIM::DrawText({r.x, r.y + S(40), r.width, S(60)}, sLabel[static_cast<size_t>(i)], 4, BaseColor::White, 0, 32,
                     true);
      GUIM::DrawText({r.x, r.y, r.width, r.height - S(10)}, sQueue[static_cast<size_t>(i)], 7, BaseColor::Gray, 0, 12,
                     false);
      // The index serves as the key that tells the three buttons apart. After Join the loop still
      // finishes, and the search panel appears on the next pass.
      if (GUIM::HideButton(r, engine::ControlKey::Of(i))) Join(i);
    }
  } else {
    menu::Panel({w / 2 - S(260), S(300), S(520), S(220)});
    GUIM::DrawText({0, S(320), w, S(32)}, sGame, 4, BaseColor::Yellow, 0, 20, true);
    GUIM::DrawText({0, S(360), w, S(32)}, sFind, 4, BaseColor::White, 0, 20, true);
    if (menu::PlainButton({w / 2 - S(100), S(440), S(200), S(40)}, "ОТМЕНИТЬ ПОИСК", 16)) CancelSearch();
  }
  menu::Fill({0, h - S(110), w, S(90)}, {0.1f, 0.1f, 0.1f, 0.5f});
  static float phase = 0.0f;
  if (menu::BackButton(Lang::GetString("_BACK"), phase)) {
    // Leaves the queue before leaving the screen; otherwise the server would not be told and state
    // would still say a search is running.
    if (state == 1) CancelSearch();
    Screens::Show(Screen::Server);
  }
  GUI::PopId();
}

// Sets state directly instead of calling CancelSearch, so a reset sends nothing to the master
// server.
void GUIPlay::ResetStatics() {
  cs = nullptr;
  show = false;
  state = 0;
  // Copied line by line into the strings that exist, so that a reset reuses their storage.
  static const std::array<std::string, 4> kQueueLines = {"В ОЧЕРЕДИ N/A", "В ОЧЕРЕДИ N/A", "В ОЧЕРЕДИ N/A", ""};
  sQueue = kQueueLines;
  sGame.clear();
  sFind = "ПОИСК ИГРОКОВ";
}

// ---------------------------------------------------------------- handlers of the master link

void GUIPlay::recv_mmstatus(const mastermsg::RecvMmStatus& m) { GUIPlay::UpdateQueue(m.qid, m.count); }
