/*
 * Draws the screen that follows a match and acts on its two buttons. CopyData takes a snapshot of
 * the roster into static storage when the game-end message arrives; HUD shows this screen about
 * five seconds later, right after Controll::DropMenu, so the board reads the copy through
 * GetPlayer and not the live roster. OnGUI draws the outcome, score, reward and buttons on each
 * pass while show is set, and StepShine moves the highlight over the continue button.
 */
#include "game/hud/GUIResult.h"

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "game/state/Lang.h"
#include "game/gui/GUIM.h"
#include "game/gui/TEX.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDScore.h"
#include "game/menus/GUIMain.h"
#include "game/gui/MenuDraw.h"
#include "game/menus/Screens.h"
#include "game/player/Controll.h"
#include "game/world/PLC.h"

using engine::GUI;

namespace {
float Y(float n) { return GUIM::YRES(n); }
}  // namespace

void GUIResult::Awake() {
  cs = this;
  auto text = [](const char* key, std::string& out) {
    // GetString hands back the key itself when it has no text for it; the built-in wording then
    // stays.
    std::string s = Lang::GetString(key);
    if (s != key) out = std::move(s);
  };
  text("_REWARD", sReward);
  text("_CONTINUE_PLAY", sContinuePlay);
  text("_EXIT_TO_MENU", sExitToMenu);
}

void GUIResult::LoadEnd() {
  Awake();
  tSlide = menu::Picture("GUI/slide");
  tExp = menu::Picture("GUI/exp_icon");
  tGold = menu::Picture("GUI/money");
}

void GUIResult::CopyData() {
  pl = {};
  localID = PLC::cs ? PLC::cs->localID : -1;
  for (int i = 0; i < PLC::MAX_PLAYERS; ++i) {
    const Player* p = PLC::GetPlayer(i);
    if (!p) continue;
    // Only the fields the board needs are copied, so the snapshot holds no reference to the
    // player's scene object.
    Player c;
    c.index = p->index;
    c.playername = p->playername;
    c.level = p->level;
    c.sLevel = p->sLevel;
    c.team = p->team;
    c.classid = p->classid;
    c.sDamage = p->sDamage;
    c.sDeaths = p->sDeaths;
    c.sFrags = p->sFrags;
    c.sScore = p->sScore;
    pl[static_cast<size_t>(i)] = std::move(c);
  }
}

// The pointer goes into the static snapshot: the next CopyData or ResetStatics invalidates it.
const Player* GUIResult::GetPlayer(int id) {
  if (id < 0 || id >= static_cast<int>(pl.size()) || !pl[static_cast<size_t>(id)]) return nullptr;
  return &*pl[static_cast<size_t>(id)];
}

// With a restart at now = 10, slidex falls from 0.75 to -0.75 by about 11.5, then rests until now
// passes 13.5.
void GUIResult::StepShine(float now, float dt) {
  if (now > slidetime) {
    slidex = 0.75f;
    slidetime = now + 3.5f;
  }
  if (slidex > -0.75f) slidex -= dt;
}

void GUIResult::OnGUI() {
  if (!show) return;
  GUI::PushId(engine::ControlKey::Of("GUIResult"));
  const float W = static_cast<float>(engine::Screen::width), H = static_cast<float>(engine::Screen::height);
  GUI::DrawTexture({0, Y(120), W, Y(40)}, TEX::tBlack);
  GUIM::DrawText({0, Y(120), W, Y(40)}, result, 4, BaseColor::White, 0, 36, true);
  if (HUDScore::cs) HUDScore::cs->DrawScore();
  Rect q{W / 2 - Y(493), H - Y(160), Y(140), Y(48)};
  GUI::DrawTexture(q, TEX::tGray32);
  GUIM::DrawText(q, sReward, 4, BaseColor::White, 0, 16, false);
  // In Y units from the centre this strip runs from -353 to 293, so the buttons, drawn later,
  // cover its right end.
  GUI::DrawTexture({q.xMax(), q.y, Y(786) - q.width, q.height}, TEX::tGray46);
  float ex = q.xMax() + Y(8), gx = q.xMax() + Y(110);
  GUIM::DrawText({ex, q.y, Y(64), Y(48)}, sExp, 4, BaseColor::Yellow, 0, 24, false);
  if (tExp) GUI::DrawTexture({ex + Y(64), q.y + Y(8), Y(32), Y(32)}, tExp);
  GUIM::DrawText({gx, q.y, Y(64), Y(48)}, sGold, 4, BaseColor::Yellow, 0, 24, false);
  if (tGold) GUI::DrawTexture({gx + Y(64), q.y + Y(8), Y(32), Y(32)}, tGold);

  Rect exit{W / 2 + Y(109), H - Y(160), Y(160), Y(48)};
  GUI::DrawTexture(exit, TEX::tRed);
  GUIM::DrawText(exit, sExitToMenu, 4, BaseColor::White, 0, 16, false);
  bool toMenu = GUIM::HideButton(exit);

  Rect cont{W / 2 + Y(273), H - Y(160), Y(220), Y(48)};
  GUI::DrawTexture(cont, TEX::tYellow);
  StepShine(engine::Time::time, engine::Time::deltaTime);
  if (slidex > -0.75f && tSlide) {
    GUI::color = {1, 1, 1, 0.9f};
    GUI::DrawTextureWithTexCoords(cont, tSlide, {slidex, 0, 1, 1});
    GUI::color = glm::vec4(1.0f);
  }
  GUIM::DrawText(cont, sContinuePlay, 4, BaseColor::Black, 0, 16, false);
  bool again = GUIM::HideButton(cont);
  GUI::PopId();

  // Presses are handled after PopId, so the id scope is closed before the screen changes.
  if (toMenu || again) {
    engine::Log("GUIResult - {}", again ? "play again" : "exit to menu");
    if (again) Controll::DropMenu();
    Screens::Show(Screen::Main);
    // Replaces the outcome banner, which was set to last 999 seconds.
    HUD::SetScoreName("", 1.0f);
    if (again) GUIMain::Connect();
  }
}

void GUIResult::ResetStatics() {
  cs = nullptr;
  show = false;
  sExp = "0";
  sGold = "0";
  result.clear();
  pl = {};
  localID = -1;
}
