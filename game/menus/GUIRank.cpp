/*
 * Shows the rating table one page at a time, along with the player's own place or progress towards
 * one. Opening the screen or calling SetPage sends a request for currpage; the answer comes later
 * to recv_rank, which files rows in the shared table tp by their absolute position. OnGUI draws
 * whatever tp holds for the current page, so a page seen before shows its earlier rows until the
 * new ones arrive.
 */
#include "game/menus/GUIRank.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "engine/gui/GUI.h"
#include "game/state/Lang.h"
#include "game/gui/GUIM.h"
#include "game/menus/GUIServer.h"
#include "game/menus/GUITop.h"
#include "game/gui/MenuDraw.h"
#include "game/menus/Screens.h"
#include "game/net/MasterClient.h"

using engine::GUI;
using menu::H;
using menu::S;
using menu::W;

// Prepares the cell texts once, so that drawing a row formats nothing. Positions count from 0 but
// are shown from 1. The ratio has two decimals, so f 7 and d 2 give "3.50"; a zero d gives "0"
// instead of a division by zero.
TopPlayer::TopPlayer(int gid_, std::string n_, int pos_, int exp_, int f_, int d_, int a_, int h_, int level_)
    : gid(gid_),
      n(std::move(n_)),
      pos(pos_),
      exp(exp_),
      f(f_),
      d(d_),
      a(a_),
      h(h_),
      level(level_),
      sPos(std::to_string(pos_ + 1)),
      sKD(d_ == 0 ? std::string("0") : fmt::format("{:.2f}", static_cast<float>(f_) / static_cast<float>(d_))),
      sF(std::to_string(f_)),
      sD(std::to_string(d_)),
      sA(std::to_string(a_)),
      sH(std::to_string(h_)),
      sEXP(std::to_string(exp_)),
      sLV("Lv." + std::to_string(level_)) {}

void GUIRank::Awake() {
  cs = this;
  LoadLang();
}

// recv_rank builds sProgress from sRatingPos, so a newly loaded text for it shows up there with
// the next rated reply.
void GUIRank::LoadLang() {
  sNotRanked = Lang::GetString("_NOT_RANKED");
  sShow = Lang::GetString("_SHOW");
  sPlayer = Lang::GetString("_PLAYER");
  sRatingPos = Lang::GetString("_RATING_PLACE");
}

void GUIRank::SetActive(bool val) {
  show = val;
  if (val) Load();
}

// Only sends the request; the rows on screen change when recv_rank runs. Does nothing while there
// is no MasterClient.
void GUIRank::Load() {
  if (MasterClient::cs) MasterClient::cs->send_rank(currpage);
}

// An out-of-range page changes nothing and sends nothing. currpage has to be set before Load,
// which sends it. With 25 rows a page, page 2 is labelled "51-75".
bool GUIRank::SetPage(int p) {
  if (p < 0 || p > kLastPage) return false;
  currpage = p;
  sCurrpage = std::to_string(kPageRows * p + 1) + "-" + std::to_string(kPageRows * p + kPageRows);
  Load();
  return true;
}

// A rated player may stand below the last row the table keeps; then there is no page to jump to
// and OnGUI leaves the button out.
bool GUIRank::CanShowMe() { return position >= 0 && position < kRows; }

void GUIRank::OnGUI() {
  if (!show) return;
  GUI::PushId(engine::ControlKey::Of("GUIRank"));
  GUITop::DrawMenu();
  float w = W(), h = H();
  menu::Fill({0, h - S(80), w, S(80)}, {0.1f, 0.1f, 0.1f, 0.5f});
  Rect back{w / 2 - S(300), S(140), S(600), h - S(140) - S(130)};
  menu::Panel({back.x - S(8), back.y - S(8), back.width + S(16), back.height + S(52)});

  // Header.
  Rect head{back.x, back.y, back.width, S(26)};
  menu::Fill(head, {0, 0, 0, 0.85f});
  // Offsets count from the header's left edge. The cells further down repeat the same offsets, so
  // a column has to be moved in both places.
  auto col = [&](float x, float cw, const std::string& t, int anchor) {
    GUIM::DrawText({head.x + x, head.y, cw, head.height}, t, anchor, BaseColor::Yellow, 0, 14, false);
  };
  col(0, S(40), "#", 4);
  col(S(64), S(150), sPlayer, 3);
  col(S(200), S(50), "LvL", 3);
  col(S(250), S(50), "K/D", 4);
  col(S(300), S(50), "F", 4);
  col(S(350), S(50), "D", 4);
  col(S(400), S(50), "GW", 4);
  col(S(450), S(50), "GT", 4);
  col(S(500), S(60), "EXP", 4);

  // The rows of the page.
  Rect view{back.x, back.y + S(30), back.width, back.height - S(30)};
  float contentH = S(30) * kPageRows;
  // Static, so the scroll offset survives between passes; SetPage leaves it alone, and a new page
  // opens at the same offset.
  static glm::vec2 scroll{0.0f};
  scroll = GUIM::BeginScrollView(view, scroll, {0, 0, view.width - S(16), contentH});
  for (int k = 0; k < kPageRows; ++k) {
    // Relies on currpage staying within 0..kLastPage, which SetPage enforces, and on the last page
    // ending inside tp.
    const TopPlayer& d = tp[static_cast<size_t>(kPageRows * currpage + k)];
    // Skips rows that were never received. A received row has at least its place text, so a player
    // with an empty name is still drawn.
    if (d.n.empty() && d.sPos.empty()) continue;
    // Rows are placed in the scroll view's content, whose top is 0, not in screen coordinates.
    Rect row{0, S(30) * static_cast<float>(k), view.width - S(16), S(26)};
    bool me = d.pos == position;
    glm::vec4 tint = me ? glm::vec4(0, 0.4f, 1, 1) : GUIM::Contains(row, view) ? glm::vec4(0.8f, 0.8f, 0.8f, 1)
                                                                                : glm::vec4(0, 0, 0, 1);
    menu::Fill({row.x, row.y, S(40), row.height}, {tint.r, tint.g, tint.b, me ? 0.35f : 0.3f});
    menu::Fill({row.x + S(44), row.y, row.width - S(44), row.height}, {tint.r, tint.g, tint.b, me ? 0.2f : 0.15f});
    auto cell = [&](float x, float cw, const std::string& t, int anchor, BaseColor c) {
      GUIM::DrawText({row.x + x, row.y, cw, row.height}, t, anchor, c, 0, 14, false);
    };
    cell(0, S(40), d.sPos, 4, BaseColor::Yellow);
    cell(S(64), S(136), d.n, 3, BaseColor::White);
    cell(S(200), S(50), d.sLV, 3, BaseColor::Orange);
    cell(S(250), S(50), d.sKD, 4, BaseColor::White);
    cell(S(300), S(50), d.sF, 4, BaseColor::LightGray);
    cell(S(350), S(50), d.sD, 4, BaseColor::White);
    cell(S(400), S(50), d.sA, 4, BaseColor::LightGray2);
    cell(S(450), S(50), d.sH, 4, BaseColor::White);
    cell(S(500), S(60), d.sEXP, 4, BaseColor::Gray);
  }
  GUIM::EndScrollView();

  // The page bar.
  Rect bar{back.x, back.yMax() + S(8), back.width, S(30)};
  menu::Fill(bar, {0, 0, 0, 0.25f});
  Rect prev{bar.x + S(400), bar.y + S(4), S(52), S(22)}, next{bar.x + S(520), bar.y + S(4), S(52), S(22)};
  // The button comes first in the condition so that it is drawn on the first page too; the page
  // test only decides whether a press counts. The next button works the same way.
  if (menu::PlainButton(prev, "<", 16, false, engine::ControlKey::Of("prev")) && currpage > 0) SetPage(currpage - 1);
  GUIM::DrawText({bar.x + S(452), bar.y, S(68), bar.height}, sCurrpage, 4, BaseColor::White, 0, 14, false);
  if (menu::PlainButton(next, ">", 16, false, engine::ControlKey::Of("next")) && currpage < kLastPage)
    SetPage(currpage + 1);
  if (position == kNotRated) {
    GUIM::DrawText({bar.x + S(8), bar.y, S(150), bar.height}, sNotRanked, 3, BaseColor::White, 0, 12, false);
    Rect pb{bar.x + S(160), bar.y + S(10), S(100), S(10)};
    menu::Fill(pb, {0, 0, 0, 1});
    // Clamping keeps the white part inside its black frame whatever percentage the server sends;
    // the text beside it shows the number as received.
    menu::Fill({pb.x, pb.y, pb.width * std::clamp(progress, 0.0f, 1.0f), pb.height}, {1, 1, 1, 1});
    GUIM::DrawText({pb.xMax() + S(8), bar.y, S(60), bar.height}, sProgress, 3, BaseColor::White, 0, 12, false);
  } else {
    // Drawn with DrawTextColor because recv_rank puts a color tag around the place number.
    GUIM::DrawTextColor({bar.x + S(8), bar.y, S(220), bar.height}, sProgress, 3, BaseColor::White, 0, 14, false);
    if (CanShowMe()) {
      Rect showme{bar.x + S(240), bar.y + S(4), S(120), S(22)};
      menu::Fill(showme, menu::Hover(showme) ? glm::vec4(1) : glm::vec4(0.85f, 0.85f, 0.85f, 1));
      GUIM::DrawText(showme, sShow, 4, BaseColor::Black, 0, 14, false);
      // CanShowMe has already ruled out positions outside the table. For instance, with 25 rows a
      // page, position 60 is on page 2, the third one.
      if (GUIM::HideButton(showme)) SetPage(PageOf(position));
    }
  }
  // The back button is borrowed from GUIServer, so it is drawn only while that screen object
  // exists.
  if (GUIServer::cs && GUIServer::cs->DrawBackButton()) Screens::Show(Screen::Main);
  GUI::PopId();
}

void GUIRank::ResetStatics() {
  cs = nullptr;
  show = false;
  // Only the rows a rating page filled (the table is large and mostly empty).
  // Swapped with an empty row rather than assigned one, so that the row's text storage goes too.
  for (TopPlayer& t : tp)
    if (t.gid != 0 || t.pos != 0 || !t.n.empty() || !t.sPos.empty()) {
      // Made anew for each row: after the swap it holds the old contents and frees them at the end
      // of the block.
      TopPlayer empty;
      std::swap(t, empty);
    }
  position = kNotRated;
  progress = 0.0f;
  sProgress = "0%";
  sRatingPos.clear();
  // Set directly rather than through SetPage, which would send a request; the label therefore has
  // to be put back by hand as well.
  currpage = 0;
  sCurrpage = "1-25";
}

// ---------------------------------------------------------------- handlers of the master link

void GUIRank::recv_rank(const mastermsg::RecvRank& m) {
  // A row outside the table is skipped; the rest of the page is still taken.
  for (const mastermsg::RankRow& r : m.rows)
    if (r.pos >= 0 && r.pos < GUIRank::kRows)
      GUIRank::tp[static_cast<size_t>(r.pos)] = TopPlayer(0, r.name, r.pos, r.exp, r.f, r.d, r.a, r.h, r.level);
  // Taken from each reply, whichever page was asked for; OnGUI uses it to highlight the player's
  // row and to choose between progress bar and place.
  GUIRank::position = m.position;
  if (m.position == GUIRank::kNotRated) {
    // A percent of 37 becomes 0.37 for the bar's width and "37%" for the text.
    GUIRank::progress = static_cast<float>(m.percent) * 0.01f;
    GUIRank::sProgress = std::to_string(m.percent) + "%";
  } else {
    // Position 41 is shown as place 42, matching the numbering in the table's first column.
    GUIRank::sProgress = GUIRank::sRatingPos + " <color=#FF0>" + std::to_string(m.position + 1) + "</color>";
  }
}
