#include "game/hud/HUD.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/economy/GUIChar.h"
#include "game/menus/Screens.h"
#include "game/hud/GUIResult.h"
#include "game/net/AM.h"
#include "game/net/Client.h"
#include "game/player/Controll.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"

using engine::Time;
using namespace gamemsg;

std::string HUD::ClockText(int seconds) { return fmt::format("{:02}:{:02}", seconds / 60, seconds % 60); }

void HUD::Update() {
  if (Time::time >= tThink) {
    tThink = Time::time + 0.5f;
    if (TimerPrepare == 0 && TimerRound != 0) {
      // In floats, clamped before the conversion: a server's round time may be any integer.
      float left = tTimerRound - Time::time + static_cast<float>(TimerRound);
      sRoundTime = left < 0 ? "00:00" : ClockText(static_cast<int>(std::min(left, 2.0e9f)));
    }
  }
  // The finished match is left here, a few seconds after its end, for the results screen.
  if (tDevDropMenu != 0.0f && Time::time > tDevDropMenu) {
    tDevDropMenu = 0.0f;
    Controll::DropMenu();
    if (cs) GUIResult::result = cs->scorenamemsg;
    Screens::Show(Screen::Result);
    AM::ShowInterstitial();
    Controll::lockcursor = false;
  }
}

void HUD::SetActive(bool v) {
  show = v;
  tThink = 0.0f;
  if (v) {
    spliteffect = false;
    sRoundTime = "00:00";
    sPrepareTime = "ОЖИДАНИЕ СТАРТА";
    tDevDropMenu = 0.0f;
    Controll::timeultimate = 0;
    Controll::sTimeultimate = "0%";
    return;
  }
  UpdateScore(0, 0, 0);
  timeskill = 0.0f;
  lead = 2;
  TimerPrepare = 0;
  trEnt.reset();
  drawenttime = 0.0f;
}

void HUD::SetHealth(int val, int val2) {
  if (!cs) return;
  cs->health = val;
  cs->sHealth = std::to_string(val);
  cs->armor = val2;
}

void HUD::SetDamage(int type, int val) {
  if (!cs) return;
  auto oldest = std::min_element(cs->dmglist.begin(), cs->dmglist.end(),
                                 [](const HUDDamage& a, const HUDDamage& b) { return a.time < b.time; });
  *oldest = {type, std::to_string(val), Time::time + 0.75f};
  cs->hitmark = true;
  cs->hitmark_time = Time::time;
}

void HUD::SetScoreName(const std::string& msg, float sec) {
  if (!cs) return;
  cs->scorename = true;
  cs->scorenametime = Time::time + 3.0f;
  cs->scorenametimeend = Time::time + sec;
  cs->scorenamemsg = msg;
}

void HUD::SetPrepare(int timeleft) { TimerPrepare = timeleft; }

void HUD::SetTimer(int timeleft, int timeleftVisual) {
  if (!cs) return;
  cs->tTimerRound = Time::time;
  cs->TimerRound = timeleft;
  sRoundTime = ClockText(std::max(timeleftVisual, 0));
}

void HUD::SetSplit(bool) { spliteffect = true; }

void HUD::UpdatePoints(int p0, int p1) {
  if (!cs) return;
  cs->sPointsProc = {std::to_string(p0) + "%", std::to_string(p1) + "%"};
  lead = 2;
  const Player* local = PLC::GetLocalPlayer();
  if (!local || p0 == p1) return;
  if (local->team == 0) lead = p0 > p1 ? 0 : 1;
  if (local->team == 1) lead = p1 > p0 ? 0 : 1;
}

void HUD::UpdateScore(int s0, int s1, int steam) {
  cScore.fill(BaseColor::White);
  if (s0 > 0) cScore[0] = BaseColor::Red;
  if (s1 > 0) cScore[1] = BaseColor::Blue;
  if (s0 > 1)
    cScore[2] = BaseColor::Red;
  else if (s1 > 1)
    cScore[2] = BaseColor::Blue;
  if (steam == 0) cScore[3] = BaseColor::Red;
  if (steam == 1) cScore[3] = BaseColor::Blue;
}

void HUD::DevDropMenu() { tDevDropMenu = Time::time + 5.0f; }

// ---------------------------------------------------------------- handlers of the game link

void HUD::recv_damageinfo(const RecvDamageInfo& m) { SetDamage(m.type, m.val); }

void HUD::recv_special(const RecvSpecial& m) {
  // The local player used the skill: it is ready again a cooldown from now (perk 3 shortens it).
  if (PLC::IsLocal(m.id)) {
    if (const Player* local = PLC::GetLocalPlayer(); local && local->classid >= 0 && local->classid < 4)
      cooldown = 30.0f - static_cast<float>(GUIChar::perktree[static_cast<size_t>(local->classid)].GetBonus(3));
    timeskill = Time::time + cooldown;
  }
  // The radar skill reveals every enemy; the other skills' effects show in the pool.
  if (m.kind == 1) PLC::RevealEnemies(4.0f);
}

void HUD::recv_capture(const RecvCapture& m) {
  UpdatePoints(m.p0, m.p1);
  if (cs) cs->pointsteam = m.pointsteam;
}

void HUD::recv_score(const RecvScore& m) {
  UpdateScore(m.s0, m.s1, m.steam);
  const Player* local = PLC::GetLocalPlayer();
  if (!local || !cs) return;
  SetScoreName(m.steam == local->team ? "ТОЧКА ЗАХВАЧЕНА" : "ЗАХВАТ НЕ УДАЛСЯ", 3.0f);
  if (m.s0 == 2 || m.s1 == 2) {
    int own = local->team == 0 ? m.s0 : m.s1;
    SetScoreName(own == 2 ? cs->sWin : cs->sDefeat, 999.0f);
    SetSplit(true);
  }
}

void HUD::recv_startround(const RecvStartRound& m) {
  if (m.timeleft > 0)
    SetPrepare(m.timeleft);
  else
    TimerPrepare = 0;
  // Both times come from the server: their difference is taken in 64 bits, never overflowing.
  int64_t visual = static_cast<int64_t>(m.timeleft2) - m.timeleft;
  SetTimer(m.timeleft2, static_cast<int>(std::clamp<int64_t>(visual, 0, std::numeric_limits<int>::max())));
  // Grenades, mines and axes of the last round do not outlive it.
  for (int c : {GOP::kGrenade, GOP::kMine, GOP::kTomahawk}) GOP::KillClass(c);
}

// Chat lines go to the chat and kill feed, which comes with the HUD's overlays.
void HUD::recv_chat(const RecvChat&) {}

void HUD::recv_gameend(const RecvGameEnd& m) {
  GUIResult::sExp = std::to_string(m.exp);
  GUIResult::sGold = std::to_string(m.gold);
  if (cs) {
    const Player* local = PLC::GetLocalPlayer();
    const std::string& text = m.result == 2                      ? cs->sDraw
                              : local && m.result == local->team ? cs->sWin
                                                                 : cs->sDefeat;
    SetScoreName(text, 999.0f);
  }
  if (Client::cs) Client::cs->EndMatch();
  engine::Log("Client -> HUD.DevDropMenu()");
  DevDropMenu();
}

// A shield's health bar needs the pool object the id names; the pool comes with the world.
void HUD::recv_enthealth(const RecvEntHealth&) {}

void HUD::ResetStatics() {
  cs = nullptr;
  show = false;
  spliteffect = false;
  cooldown = 30.0f;
  timeskill = 0.0f;
  TimerPrepare = 0;
  sRoundTime = "00:00";
  sPrepareTime = "ОЖИДАНИЕ СТАРТА";
  trEnt.reset();
  drawenttime = 0.0f;
  enthp = 0.0f;
  entmaxhp = 1.0f;
  tDevDropMenu = 0.0f;
  lead = 2;
  cScore.fill(BaseColor::White);
  tThink = 0.0f;
}
