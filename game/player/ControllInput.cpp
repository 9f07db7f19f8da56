/*
 * Adds up one frame of touch, pad, keyboard and mouse input and passes the sums to
 * ExamplePlayer::Drive. EarlyUpdate refreshes the touch and pad statics first, because their move
 * and look values are read right after. Buttons take a separate path: Press runs an action and
 * stamps the frame number, and Pressed compares that stamp for code that polls.
 */
#include "game/player/ControllInput.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/economy/EconomyData.h"
#include "game/hud/HUD.h"
#include "game/player/Controll.h"
#include "game/player/ControllPad.h"
#include "game/player/ControllTouch.h"
#include "game/player/ExamplePlayer.h"
#include "game/player/GUIOptions.h"
#include "game/weapons/Shooter.h"

using engine::Input;
using engine::Time;

void ControllInput::OnDestroy() {
  // A newer instance may have registered itself in Awake; its pointer must survive this one's end.
  if (cs == this) cs = nullptr;
}

bool ControllInput::InMatch() { return HUD::show; }

bool ControllInput::MenuOpen() { return HUD::showmenu || GUIOptions::show; }

bool ControllInput::Pressed(Action a) {
  auto i = static_cast<size_t>(a);
  // The + 1 keeps a press in frame 0 apart from the array's zeros: it stores 1, matches 1 in that
  // frame and fails against 2 in the next. Count equals the array size, so it fails the range
  // test.
  return i < pressedFrame_.size() && pressedFrame_[i] == Time::frameCount + 1;
}

void ControllInput::Press(Action a) {
  auto i = static_cast<size_t>(a);
  if (i >= pressedFrame_.size()) return;
  // Stamped before the switch, so actions that do nothing below are still seen by Pressed().
  pressedFrame_[i] = Time::frameCount + 1;
  switch (a) {
    case Action::SwapWeapon: Shooter::SwapWeapon(); break;
    case Action::Skill: Shooter::UseSkill(); break;
    case Action::Special: Shooter::UseSpecial(); break;
    case Action::Reload: Shooter::StartReload(); break;
    case Action::ZoomOrFire:
      // The scope of the scoped weapons, one swing of the knives; other weapons ignore it.
      if (WeaponIn(kScopedWeapons, Shooter::cw))
        Shooter::HoldZoom = !Shooter::HoldZoom;
      else if (WeaponIn(kKnifeWeapons, Shooter::cw) && Time::time >= Shooter::nextattack)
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
  // The pointer is taken or let go first: the mouse turns the view only while it is locked.
  ExamplePlayer::TakePointer();
  glm::vec2 m(0.0f), l(0.0f);
  if (InMatch()) {
    if (ControllTouch::cs) ControllTouch::cs->UpdateTouch();
    ControllPad::Update(Time::deltaTime);
    m = glm::vec2(ControllTouch::movez, ControllTouch::movex) + ControllPad::move;
    // Touch and pad together can pass full throttle: (0, 1) + (1, 0) has length 1.41 and becomes
    // (0.71, 0.71). Shorter vectors stay as they are, so a half-pushed stick keeps its half
    // throttle.
    const float len = glm::length(m);
    if (len > 1.0f) m /= len;
    l = glm::vec2(ControllTouch::tx, ControllTouch::ty) + ControllPad::look;
  } else {
    if (ControllTouch::cs) ControllTouch::cs->Release();
    ControllPad::Release();
    scoreboardHeld = false;
  }
  const glm::vec3 keys =
      ExamplePlayer::FirstPersonMove(m.x + Input::GetAxisRaw("Horizontal"), m.y + Input::GetAxisRaw("Vertical"));
  move = glm::vec2(keys.x, keys.z);
  if (engine::Cursor::locked) {
    const float y = Input::GetAxis("Mouse Y");
    l += glm::vec2(Input::GetAxis("Mouse X"), GUIOptions::invertmouse != 0 ? -y : y);
  }
  look = l;
  if (ExamplePlayer* bridge = Controll::ep()) bridge->Drive(move, look);
}

void ControllInput::ResetStatics() {
  cs = nullptr;
  move = look = glm::vec2(0.0f);
  scoreboardHeld = false;
  pressedFrame_.fill(0);
}
