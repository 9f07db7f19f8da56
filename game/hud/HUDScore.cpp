/*
 * Draws two team panels side by side with a row for each player, then the spectators and the
 * server's name beneath. OnResize places the panels; DrawScore walks the roster through Source and
 * hands each team member to DrawPlayer, which mirrors the columns for the right-hand team. Because
 * Source picks the live roster or the results' copy, the same drawing serves both screens.
 * DrawScore also advances tshowlevel, the clock that BadgeAlpha turns into the class badge's
 * opacity.
 */
#include "game/hud/HUDScore.h"

#include <cmath>

#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "game/state/Lang.h"
#include "game/gui/GUIM.h"
#include "game/gui/TEX.h"
#include "game/hud/GUIResult.h"
#include "game/hud/HUD.h"
#include "game/menus/GUIMain.h"
#include "game/gui/MenuDraw.h"
#include "game/player/ControllInput.h"
#include "game/world/PLC.h"

using engine::GUI;
using engine::Rect;

namespace {

float Y(float n) { return GUIM::YRES(n); }

// X, Y and W come in already scaled; just the height is scaled here.
void Cell(float x, float y, float w, const std::string& text, BaseColor c, int size = 14) {
  GUIM::DrawText({x, y, w, Y(42)}, text, 4, c, 0, static_cast<float>(size), false);
}

}  // namespace

void HUDScore::Awake() {
  cs = this;
  auto text = [](const char* key, std::string& out) {
    std::string s = Lang::GetString(key);
    if (s != key) out = std::move(s);
  };
  text("_PLAYER", sPlayer);
  text("_FRAGS", sFrags);
  text("_DEATHS", sDeaths);
  text("_POINTS", sPoints);
  text("_DAMAGE", sDamage);
  text("_SPECTATORS", sSpectators);
  OnResize();
}

void HUDScore::OnResize() {
  float w = static_cast<float>(engine::Screen::width), h = static_cast<float>(engine::Screen::height);
  // The board is 986 units wide, centred: two panels of 488 with a gap of 10 between them.
  rBack = {w / 2 - Y(493), h / 2 - Y(169), Y(986), Y(338)};
  rSide[0] = {rBack.x, rBack.y, Y(488), rBack.height};
  rSide[1] = {rBack.x + Y(498), rBack.y, Y(488), rBack.height};
}

void HUDScore::OnGUI() {
  // Held open by Tab or the touch key (show), or by the controller's Back button.
  if ((show || ControllInput::scoreboardHeld) && HUD::show) DrawScore();
}

const Player* HUDScore::Source(int i) {
  // While the results show, a null from their copy stays null; the live roster is not asked
  // instead.
  if (GUIResult::show) return GUIResult::GetPlayer(i);
  return PLC::GetPlayer(i);
}

// With tshowlevel 10 the badge is invisible at 7.5, full from 7.75 to 9.75, at 0.4 at 9.9 and gone
// at 10. The clamp covers times before the fade-in begins.
float HUDScore::BadgeAlpha(float now, float tshowlevel) {
  if (now >= tshowlevel) return 0.0f;
  float d = tshowlevel - now;
  if (d > 2.25f) return std::clamp(1.0f - (d - 2.25f) * 4.0f, 0.0f, 1.0f);
  if (d < 0.25f) return d * 4.0f;
  return 1.0f;
}

void HUDScore::DrawScore() {
  const float now = engine::Time::time;
  // The level shows for 2.5 s after tshowlevel, then a new 2.5 s badge phase starts, so the cycle
  // takes about 5 s. It moves on just when the board is drawn; reopened after a long pause, it
  // begins with a badge phase.
  if (now > tshowlevel + 2.5f) tshowlevel = now + 2.5f;
  for (int k = 0; k < 2; ++k) {
    const Rect& s = rSide[static_cast<size_t>(k)];
    GUI::DrawTexture(s, TEX::tGray32);
    GUI::DrawTexture({s.x + Y(13), s.y + Y(13), s.width - Y(26), Y(42)}, TEX::tGray46);
    if (k == 0)
      GUI::DrawTexture({s.x + Y(13), s.y + Y(13), Y(6), Y(42)}, TEX::tRed);
    else
      GUI::DrawTexture({s.x + s.width - Y(13) - Y(6), s.y + Y(13), Y(6), Y(42)}, TEX::tBlue);
    float x = s.x + Y(13), y = s.y + Y(13);
    // These column offsets are repeated in DrawPlayer for the values beneath; a changed width has
    // to be changed in both, on both sides, or the headings no longer stand over their numbers.
    if (k == 0) {
      Cell(x, y, Y(136), sPlayer, BaseColor::Black);
      Cell(x + Y(136), y, Y(82), sPoints, BaseColor::Yellow);
      Cell(x + Y(218), y, Y(82), sFrags, BaseColor::White);
      Cell(x + Y(300), y, Y(82), sDeaths, BaseColor::White);
      Cell(x + Y(382), y, Y(82), sDamage, BaseColor::Black);
    } else {
      Cell(x, y, Y(82), sDamage, BaseColor::Black);
      Cell(x + Y(82), y, Y(82), sDeaths, BaseColor::White);
      Cell(x + Y(164), y, Y(82), sFrags, BaseColor::White);
      Cell(x + Y(246), y, Y(82), sPoints, BaseColor::Yellow);
      Cell(x + Y(328), y, Y(136), sPlayer, BaseColor::Black);
    }
    int row = 0;
    for (int i = 0; i < PLC::MAX_PLAYERS; ++i) {
      const Player* p = Source(i);
      if (!p || p->team != k) continue;
      // Counted up before drawing because row 0 is the heading, and just for this team's players,
      // so the rows close up. At scale 1 the fifth row ends at 325 of the panel's 338 units,
      // matching the 13-unit margin.
      ++row;
      DrawPlayer(*p, {x, y + static_cast<float>(row) * Y(54), s.width - Y(26), Y(42)}, k == 1);
    }
  }
  std::string spectators;
  // Team 2 is listed as spectators; a player of any team but 0, 1 and 2 appears nowhere on the
  // board.
  for (int i = 0; i < PLC::MAX_PLAYERS; ++i)
    if (const Player* p = Source(i); p && p->team == 2) spectators += p->playername + " ";
  if (!spectators.empty())
    GUIM::DrawText({rSide[0].x, rSide[0].yMax() + Y(16), Y(400), Y(32)}, sSpectators + " " + spectators, 3,
                   BaseColor::White, 0, 14, false);
  GUIM::DrawText({rSide[1].x, rSide[1].yMax(), rSide[1].width, Y(32)}, servername, 5, BaseColor::White, 0, 14, false);
}

void HUDScore::DrawPlayer(const Player& p, const Rect& r, bool invert) {
  // The results screen has its own localID, which replaces the live one while it shows. Without
  // PLC::cs no live row is highlighted.
  const bool local = PLC::cs && p.index == PLC::cs->localID && !GUIResult::show
                         ? true
                         : GUIResult::show && p.index == GUIResult::localID;
  if (local) GUI::DrawTexture(r, TEX::tGray46);
  // The level box sits at the panel's outer edge, so it moves to the right end when the row is
  // mirrored.
  Rect b{invert ? r.xMax() - Y(42) : r.x, r.y, Y(42), Y(42)};
  GUI::DrawTexture(b, TEX::tGray46);
  float inset = std::trunc(Y(3));
  Rect in{b.x + inset, b.y + inset, b.width - 2 * inset, b.height - 2 * inset};
  GUI::DrawTexture(in, TEX::tGray32);
  GUIM::DrawText(in, p.sLevel, 4, BaseColor::Yellow, 0, 18, false);
  // A class id from the server outside the class tables shows the level only.
  const bool known = p.classid >= 0 && p.classid < static_cast<int>(GUIMain::tClass.size());
  if (float a = BadgeAlpha(engine::Time::time, tshowlevel); a > 0.0f && known) {
    glm::vec4 c = menu::ClassColor(p.classid);
    c.a = a;
    GUI::color = {1, 1, 1, a};
    // The level number is already drawn, so this fill fades in with the badge to hide it;
    // otherwise it would show through the picture's transparent parts.
    GUI::DrawTexture(in, TEX::tGray32);
    GUI::color = c;
    if (GUIMain::tClass[static_cast<size_t>(p.classid)])
      GUI::DrawTexture(in, GUIMain::tClass[static_cast<size_t>(p.classid)]);
    GUI::color = glm::vec4(1.0f);
  }
  // An unknown class id falls back to the player's name, which then stands on both lines.
  const std::string& cls =
      p.classid >= 0 && p.classid < static_cast<int>(GUIMain::sClass.size()) ? GUIMain::sClass[static_cast<size_t>(p.classid)]
                                                                           : p.playername;
  if (!invert) {
    GUIM::DrawText({r.x + Y(48), r.y - Y(8), Y(88), Y(42)}, cls, 3, BaseColor::White, 0, 14, false);
    GUIM::DrawText({r.x + Y(48), r.y + Y(8), Y(88), Y(42)}, p.playername, 3, BaseColor::Gray, 0, 12, false);
    Cell(r.x + Y(136), r.y, Y(82), p.sScore, BaseColor::Yellow);
    Cell(r.x + Y(218), r.y, Y(82), p.sFrags, BaseColor::White);
    Cell(r.x + Y(300), r.y, Y(82), p.sDeaths, BaseColor::LightGray2);
    Cell(r.x + Y(382), r.y, Y(82), p.sDamage, BaseColor::LightGray);
  } else {
    // The 88-unit text box ends 48 units from the right edge, leaving room for the 42-unit level
    // box and a gap of 6.
    float nx = r.x + r.width - Y(48) - Y(88);
    GUIM::DrawText({nx, r.y - Y(8), Y(88), Y(42)}, cls, 5, BaseColor::White, 0, 14, false);
    GUIM::DrawText({nx, r.y + Y(8), Y(88), Y(42)}, p.playername, 5, BaseColor::Gray, 0, 12, false);
    Cell(r.x, r.y, Y(82), p.sDamage, BaseColor::LightGray);
    Cell(r.x + Y(82), r.y, Y(82), p.sDeaths, BaseColor::LightGray2);
    Cell(r.x + Y(164), r.y, Y(82), p.sFrags, BaseColor::White);
    Cell(r.x + Y(246), r.y, Y(82), p.sScore, BaseColor::Yellow);
  }
}

void HUDScore::ResetStatics() {
  cs = nullptr;
  show = false;
  servername = "N/A";
}
