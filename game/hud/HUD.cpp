#include "game/hud/HUD.h"

#include "engine/core/Time.h"

void HUD::DevDropMenu() { tDevDropMenu = engine::Time::time + 5.0f; }

void HUD::ResetStatics() {
  cs = nullptr;
  cooldown = 0.0f;
  timeskill = 0.0f;
  TimerPrepare = 0;
  trEnt = nullptr;
  drawenttime = 0.0f;
  enthp = 0.0f;
  entmaxhp = 0.0f;
  tDevDropMenu = 0.0f;
}
