/*
 * Merges touch and game controller into one move vector, one look turn and a set of one-shot
 * actions. EarlyUpdate() polls touch and then the controller, which call Press() for new presses,
 * and adds up their sticks; Feed() then passes the sums to ExamplePlayer. Press() runs most
 * actions directly and stamps the frame, so that code which polls Pressed() later in the same
 * frame sees the press as well.
 */
#include "game/player/ControllInput.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "game/hud/HUD.h"
#include "game/player/Controll.h"
#include "game/player/ControllPad.h"
#include "game/player/ControllTouch.h"
#include "game/player/ExamplePlayer.h"
#include "game/player/GUIOptions.h"
#include "game/weapons/Shooter.h"

using engine::Time;

namespace {

bool ScopeKey(int id) { return id == 3 || id == 12 || id == 15 || id == 22 || id == 23; }
bool KnifeKey(int id) { return id == 17 || id == 18 || id == 19; }

}  // namespace

void ControllInput::OnDestroy() {
  // Another instance may have taken cs in its Awake(), and that one must not be cleared.
  if (cs == this) cs = nullptr;
}

bool ControllInput::InMatch() { return HUD::show; }

bool ControllInput::MenuOpen() { return HUD::showmenu || GUIOptions::show; }

// Holds only during the frame of the press. The stored number is the frame plus one, so a press in
// frame 0 stores 1 and differs from the initial 0.
bool ControllInput::Pressed(Action a) {
  auto i = static_cast<size_t>(a);
  return i < pressedFrame_.size() && pressedFrame_[i] == Time::frameCount + 1;
}

void ControllInput::Press(Action a) {
  auto i = static_cast<size_t>(a);
  if (i >= pressedFrame_.size()) return;
  // Stamped before the action runs, so code called from the switch already finds Pressed() true.
  pressedFrame_[i] = Time::frameCount + 1;
  switch (a) {
    case Action::SwapWeapon: Shooter::SwapWeapon(); break;
    case Action::Skill: Shooter::UseSkill(); break;
    case Action::Special: Shooter::UseSpecial(); break;
    case Action::Reload: Shooter::StartReload(); break;
    case Action::ZoomOrFire:
      // The scope of the scoped weapons, one swing of the knives; other weapons ignore it.
      if (ScopeKey(Shooter::cw))
        Shooter::HoldZoom = !Shooter::HoldZoom;
      else if (KnifeKey(Shooter::cw) && Time::time >= Shooter::nextattack)
        Shooter::forceattack = true;
      break;
    case Action::Knife: Shooter::SelectKnife(); break;
    case Action::Jump: Controll::Jump(); break;
    case Action::Menu: HUD::ToggleEscapeMenu(); break;
    case Action::NextWeapon: Shooter::CycleWeapon(true); break;
    case Action::PrevWeapon: Shooter::CycleWeapon(false); break;
    // Class select, the scoreboard and the chat line read Pressed() themselves.
    case Action::ChangeClass:
    case Action::Scoreboard:
    case Action::Chat:
    case Action::Count: break;
  }
}

void ControllInput::EarlyUpdate() {
  if (!InMatch()) {
    // Outside a match both devices let go and the zeros are still fed; otherwise the bridge would
    // keep the last movement.
    if (ControllTouch::cs) ControllTouch::cs->Release();
    ControllPad::Release();
    move = look = glm::vec2(0.0f);
    scoreboardHeld = false;
    Feed();
    return;
  }
  if (ControllTouch::cs) ControllTouch::cs->UpdateTouch();
  ControllPad::Update(Time::deltaTime);
  // The touch stick's movez is sideways and movex is forward, hence the swapped order.
  glm::vec2 m = glm::vec2(ControllTouch::movez, ControllTouch::movex) + ControllPad::move;
  const float len = glm::length(m);
  // Two devices together must not run faster than one: (1, 0) plus (0, 1) has length 1.41 and
  // becomes (0.71, 0.71). Shorter vectors keep their length for slow walking.
  move = len > 1.0f ? m / len : m;
  look = glm::vec2(ControllTouch::tx, ControllTouch::ty) + ControllPad::look;
  Feed();
}

void ControllInput::Feed() {
  // The input bridge adds the keyboard and the mouse and applies the look scale.
  ExamplePlayer::touchSide = move.x;
  ExamplePlayer::touchForward = move.y;
  ExamplePlayer::touchLookX = look.x;
  ExamplePlayer::touchLookY = look.y;
}

void ControllInput::ResetStatics() {
  cs = nullptr;
  move = look = glm::vec2(0.0f);
  scoreboardHeld = false;
  pressedFrame_.fill(0);
}
