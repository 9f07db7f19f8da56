#include "game/menus/GUITop.h"

#include <algorithm>

#include "engine/assets/Builtin.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "game/core/Console.h"
#include "game/state/Lang.h"
#include "game/economy/GUIInv.h"
#include "game/hud/HUD.h"
#include "game/gui/GUIM.h"
#include "engine/io/Resources.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/menus/GUIMain.h"
#include "game/gui/MenuDraw.h"
#include "game/menus/Screens.h"
#include "game/player/Controll.h"
#include "game/player/ControllTouch.h"
#include "game/player/GUIOptions.h"
#include "game/state/Account.h"

using engine::GUI;
using engine::TexturePtr;
using menu::H;
using menu::S;
using menu::W;

void GUITop::Awake() {
  cs = this;
  LoadLang();
}

void GUITop::LoadLang() {
  sContinue = Lang::GetString("_CONTINUE");
  sOptions = Lang::GetString("_OPTIONS");
  sLeaveBattle = Lang::GetString("_LEAVE_BATTLE");
}

void GUITop::LoadEnd() {
  LoadLang();
  OnResize();
}

void GUITop::OnResize() {
  float w = W(), h = H();
  rLogoBack = {(w - S(300)) / 2, 0, S(300), S(100)};
  rLogoLeft = {rLogoBack.x - S(32), S(68), S(32), S(32)};
  rLogoRight = {rLogoBack.x + S(300), S(68), S(32), S(32)};
  rLogo = {(w - S(320)) / 2, S(14), S(320), S(80)};
  rLine = {rLogoRight.x, S(68), w / 2, S(32)};
  rBottom = {0, h - S(20), w, S(20)};
  rFull = {0, 0, w, h};
  rFullCenter = {(w - 2 * h) / 2, 0, 2 * h, h};
}

void GUITop::Update() {
  // Escape (or B on a game controller) goes one screen back (on the home screen it asks whether
  // to quit); the console, while open, keeps its keys. Over a match the HUD owns Escape (chat
  // line, settings, class cards, board, pause menu, in that order): handled here as well, one
  // press would close the settings as it went down and the pause menu as it came up.
  const bool escape = engine::Input::GetKeyDown(engine::KeyCode::Escape) && !HUD::show;
  if (!Console::show && (escape || engine::Input::GetPadButtonDown(engine::PadButton::B)))
    Screens::Back();
  // Holding Home over the menus opens the developer map loader.
  Screen cur = Screens::Current();
  if (cur != Screen::None && cur != Screen::Dev && cur != Screen::Lobby &&
      engine::Input::GetKey(engine::KeyCode::Home))
    Screens::Show(Screen::Dev);
}

void GUITop::SetMoney(int crystal, int coin) {
  if (Account* account = Account::Current()) account->SetMoney(crystal, coin);
}

void GUITop::DrawMenu() { DrawMenu(HUD::show); }

void GUITop::DrawMenu(bool inMatch) {
  if (cs) cs->Draw(inMatch);
}

void GUITop::Draw(bool inMatch) {
  if (rFull.width != W() || rFull.height != H()) OnResize();
  float w = W();
  GUI::PushId(engine::ControlKey::Of("GUITop"));
  if (!inMatch) {
    if (GUIMain::goBack && GUIMain::goBack->activeSelf()) {
      // The 3D backdrop shows through: clear around the soldier, dimmed behind the other screens.
      bool soldier = GUIMain::goChar != nullptr;
      if (!soldier) menu::Fill(rFull, {0.04f, 0.05f, 0.07f, 0.74f});
      if (TexturePtr vig = menu::Picture("GUI/vig")) menu::Image(rFull, vig, {0, 0, 0, soldier ? 0.55f : 0.35f});
    } else {
      // Without it: the loader's picture, darkened so the panels stand out.
      menu::Fill(rFull, {0.06f, 0.07f, 0.09f, 1});
      if (TexturePtr back = menu::Picture("GUI/back_loader")) menu::Image(rFullCenter, back, {0.42f, 0.42f, 0.46f, 1});
      if (TexturePtr vig = menu::Picture("GUI/vig")) menu::Image(rFull, vig, {0, 0, 0, 0.5f});
    }
  }
  DrawBand();

  // Home: back to the main menu, leaving a match if one runs.
  if (menu::IconButton({S(13), S(13), S(41), S(41)}, menu::Picture("GUI/menu/homeicon"), "H", menu::kBlue)) {
    Controll::DropMenu();
    Screens::Show(Screen::Main);
  }
  if (!inMatch) {
    DrawName();
    DrawGold();
  } else if (menu::IconButton({w - S(103), S(13), S(41), S(41)}, menu::Picture("GUI/menu/fullscreen"), "F",
                              menu::kAccent)) {
    GUIOptions::ToggleFullScreen();
    HUD::ToggleEscapeMenu();
  }
  if (Screens::Available(Screen::Options) &&
      menu::IconButton({w - S(54), S(13), S(41), S(41)}, menu::Picture("GUI/menu/settingsicon"), "S", menu::kBlue)) {
    // Over a match the settings open above the pause menu, hiding nothing.
    if (!inMatch)
      Screens::Show(Screen::Options);
    else
      GUIOptions::SetActive(true);
  }
  if (inMatch && !Screens::IsShown(Screen::Options)) {
    backoffset = menu::StepArrowPhase(backoffset, engine::Time::deltaTime);
    float h = H();
    Rect a{w / 2 - S(100), h / 2 - S(24), S(200), S(48)};
    TexturePtr arrow = menu::Picture("GUI/arrback");
    if (arrow) {
      // The picture points back; drawn with a negative width it points on.
      menu::Image({w / 2 + S(100) + S(12) * backoffset, a.y, -S(200), a.height}, arrow,
                  {1, 0.8f, 0, 1 - backoffset});
      menu::Image({w / 2 + S(100), a.y, -S(200), a.height}, arrow, GUIM::Color(BaseColor::Yellow));
    } else {
      menu::Fill({a.x + S(12) * backoffset, a.y, a.width, a.height}, {1, 0.8f, 0, 0.3f * (1 - backoffset)});
      menu::Fill(a, GUIM::Color(BaseColor::Yellow));
    }
    GUIM::DrawText(a, sContinue, 4, BaseColor::Black, 0, 16, false);
    if (GUIM::HideButton(a)) HUD::SetEscapeMenu(false);
  }
  GUI::PopId();
}

void GUITop::DrawBand() {
  float w = W();
  const glm::vec4 band{0.1f, 0.1f, 0.11f, 0.92f};
  menu::Fill({0, 0, w, S(68)}, band);
  menu::Fill({0, S(68), w, std::max(1.0f, S(1))}, {1, 1, 1, 0.06f});
  menu::Fill(rBottom, band);
  menu::Fill(rLogoBack, band);
  if (TexturePtr l = menu::Picture("GUI/logoback_left")) menu::Image(rLogoLeft, l, band);
  if (TexturePtr r = menu::Picture("GUI/logoback_right")) menu::Image(rLogoRight, r, band);
  if (TexturePtr logo = menu::Picture("GUI/logo")) {
    menu::Image(rLogo, logo);
  } else {
    GUIM::DrawText(rLogo, "VOLTRANE", 4, BaseColor::Orange, 0, 40, true);
  }
}

void GUITop::DrawMenuMobile() {
  if (cs) cs->DrawMobile();
}

void GUITop::DrawMobile() {
  if (rFull.width != W() || rFull.height != H()) OnResize();
  DrawBand();
  if (GUIOptions::show) return;
  GUI::PushId(engine::ControlKey::Of("GUITopMobile"));
  const float w = W(), h = H();
  backoffset = menu::StepArrowPhase(backoffset, engine::Time::deltaTime);
  TexturePtr arrow = menu::Picture("GUI/arrback");

  // Continue: the back arrow mirrored (a negative width), pointing on into the match.
  Rect a{w / 2 - S(100), h / 2 - S(160), S(200), S(48)};
  if (arrow) {
    menu::Image({w / 2 + S(100) + S(12) * backoffset, a.y, -S(200), a.height}, arrow, {1, 0.8f, 0, 1 - backoffset});
    menu::Image({w / 2 + S(100), a.y, -S(200), a.height}, arrow, GUIM::Color(BaseColor::Yellow));
  } else {
    menu::Fill(a, GUIM::Color(BaseColor::Yellow));
  }
  GUIM::DrawText(a, sContinue, 4, BaseColor::Black, 0, 16, false);
  if (GUIM::HideButton(a)) HUD::ToggleEscapeMenu();

  // Settings: the menu closes and the settings take its place over the match.
  Rect o{w / 2 - S(100), h / 2 - S(96), S(200), S(48)};
  menu::Fill(o, {0, 0, 0, 1});
  GUIM::DrawText(o, sOptions, 4, BaseColor::White, 0, 16, false);
  if (GUIM::HideButton(o)) {
    HUD::ToggleEscapeMenu();
    GUIOptions::SetActive(true);
  }

  Rect d{w / 2 - S(100), h / 2 - S(32), S(200), S(48)};
  menu::Fill(d, {0, 0, 0, 1});
  GUIM::DrawText(d, "DEBUG", 4, BaseColor::White, 0, 16, false);
  if (GUIM::HideButton(d)) {
    ToggleDebug();
    HUD::ToggleEscapeMenu();
  }

  // Leave battle: the back arrow as drawn, its ghost sliding away to the left.
  const glm::vec4 leave{1, 0.35f, 0.07f, 1};
  Rect b{w / 2 - S(100), h / 2 + S(96), S(200), S(48)};
  if (arrow) {
    menu::Image({b.x - S(12) * backoffset, b.y, b.width, b.height}, arrow, {leave.r, leave.g, leave.b, 1 - backoffset});
    menu::Image(b, arrow, leave);
  } else {
    menu::Fill(b, leave);
  }
  GUIM::DrawText(b, sLeaveBattle, 4, BaseColor::Black, 0, 16, false);
  if (GUIM::HideButton(b)) {
    engine::Log("GUITop - leave battle");
    Controll::DropMenu();
    Screens::Show(Screen::Main);
  }
  GUI::PopId();
}

void GUITop::ToggleDebug() {
  ControllTouch::showdebug = !ControllTouch::showdebug;
  engine::Log("GUITop - debug display {}", ControllTouch::showdebug ? "on" : "off");
  if (ControllTouch::showdebug && !goAFPS.get()) {
    // The frame-rate display: the object of its template, kept across maps, with the console's
    // counter shown while it exists.
    engine::ObjectTemplatePtr t = engine::Resources::Exists("prefabs/AFPS") ? engine::BuiltinAssets::Template("prefabs/AFPS") : nullptr;
    engine::GameObject* o = t ? engine::Instantiate(*t) : engine::GameObject::Create("AFPS");
    if (o) {
      o->SetActive(true);
      engine::Scene::DontDestroyOnLoad(o);
      goAFPS = o->handle();
    }
    Console::showfps = true;
  } else if (!ControllTouch::showdebug && goAFPS.get()) {
    engine::GameObject::Destroy(goAFPS.get());
    goAFPS = {};
    Console::showfps = false;
  }
}

void GUITop::DrawName() {
  float w = W();
  Rect box{w - S(387), S(13), S(267), S(41)};
  bool over = GUIM::Contains(box);
  menu::Fill(box, over ? menu::kRowHover : menu::kRow);
  menu::Fill({box.x, box.y, S(46), S(41)}, {0, 0, 0, 1});
  menu::Fill({box.x, box.y, box.width, S(4)}, menu::kAccent);
  std::string level = GUIInv::cs ? GUIInv::cs->sStats[5] : std::string();
  if (level.empty()) level = std::to_string(GUIInv::level);
  GUIM::DrawText({box.x, S(15), S(46), S(41)}, level, 4, BaseColor::Yellow, 0, 18, false);
  GUIM::DrawText({w - S(328), S(15), S(200), S(41)}, Controll::playername, 3, BaseColor::White, 0, 18, true);
  if (GUIM::HideButton(box)) Screens::Show(Screen::Name);
}

void GUITop::DrawGold() {
  float w = W();
  menu::Fill(rLine, {0.1f, 0.1f, 0.1f, 0.5f});
  // From the right edge inwards, so that long balances never run off the screen: coins, then
  // crystals, each an icon and its figure.
  const Account::Wallet& wallet = Account::CurrentWallet();
  const std::string& sCoin = wallet.sCoin;
  const std::string& sCrystal = wallet.sCrystal;
  float coinW = std::max(GUIM::CalcSize(sCoin, 0, 16).x, S(20));
  float crystalW = std::max(GUIM::CalcSize(sCrystal, 0, 16).x, S(20));
  float x = std::min(w - S(54), w - S(16) - coinW);
  GUIM::DrawText({x, S(74), coinW, S(20)}, sCoin, 3, BaseColor::LightGray2, 0, 16, false);
  menu::CoinMark({x - S(26), S(74), S(20), S(20)});
  x = std::min(w - S(134), x - S(26) - S(14) - crystalW);
  GUIM::DrawText({x, S(74), crystalW, S(20)}, sCrystal, 3, BaseColor::LightGray2, 0, 16, false);
  menu::CrystalMark({x - S(26), S(74), S(20), S(20)});
}

void GUITop::ResetStatics() {
  cs = nullptr;
  goAFPS = {};
  backoffset = 0.0f;
}

// ---------------------------------------------------------------- handlers of the master link

void GUITop::recv_money(const mastermsg::RecvMoney& m) {
  GUITop::SetMoney(m.crystal, m.coin);
}
