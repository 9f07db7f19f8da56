/*
 * Draws the home screen: the sign-in panel or, once the auth flag is set, the class list, loadout
 * cells, soldier preview and navigation. Clicks write the chosen class and slot into GUIInv2, and
 * the preview and slot pictures are built from the loadouts kept there. The preview is a real
 * player, entry 0 of the PLC roster, placed before the menu camera; opening the screen builds it
 * and closing the screen clears the roster again. Connect is the way out into a match, used by the
 * lobby's countdown and by the reconnect message.
 */
#include "game/menus/GUIMain.h"

#include <algorithm>
#include "game/menus/GUIPlay.h"
#include <cmath>

#include "engine/assets/Builtin.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "engine/render/Components.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/content/CLoader.h"
#include "game/core/Console.h"
#include "game/state/Lang.h"
#include "game/economy/GUIInv.h"
#include "game/economy/GUIInv2.h"
#include "game/gui/GUI3D.h"
#include "game/gui/GUIM.h"
#include "game/gui/TEX.h"
#include "game/hud/HUDLoader.h"
#include "game/menus/GUIServer.h"
#include "game/menus/GUITop.h"
#include "game/menus/InventoryList.h"
#include "game/gui/MenuDraw.h"
#include "game/menus/Screens.h"
#include "game/net/Client.h"
#include "game/net/GP.h"
#include "game/net/MasterClient.h"
#include "game/player/Controll.h"
#include "game/world/PLC.h"

using engine::GUI;
using engine::TexturePtr;
using menu::H;
using menu::S;
using menu::W;

namespace {

// Indexed by class number, in the same order as the first four names that LoadLang puts into
// sClass.
constexpr const char* kClassIcons[] = {"GUI/icon/class_assault", "GUI/icon/class_scout", "GUI/icon/class_defence",
                                       "GUI/icon/class_sniper"};

// Where the menu camera stands in the backdrop.
constexpr glm::vec3 kMenuEye{0.0f, 1.15f, 0.0f};

// Null for an empty slot; DrawPlayer then draws no picture but still lets the cell be clicked.
WeaponInv* SlotWeapon(int slot) {
  const WeaponSet& set = GUIInv2::weaponset[static_cast<size_t>(GUIInv2::ShownClass())];
  return set.WeaponAt(slot);
}

// The picture of a loadout slot: the chosen skin's, else the weapon's.
TexturePtr SlotPicture(int slot) {
  const WeaponSet& set = GUIInv2::weaponset[static_cast<size_t>(GUIInv2::ShownClass())];
  // A chosen skin that has no picture falls through to the weapon's own.
  if (const SkinInv* k = set.SkinAt(slot); k && k->img) return k->img;
  if (const WeaponInv* w = set.WeaponAt(slot)) return w->img;
  return nullptr;
}

}  // namespace

void GUIMain::Awake() {
  cs = this;
  LoadLang();
}

void GUIMain::LoadLang() {
  // sAuthRef labels the sign-in button, while sAuth is the status line above it; they start out
  // equal.
  sAuthRef = Lang::GetString("_AUTH");
  sAuth = sAuthRef;
  // The order matters: entries 0 to 3 are looked up by class number.
  static const char* const keys[6] = {"_ASSAULT", "_SCOUT", "_HEAVY", "_SNIPER", "_HANDGUN", "_SPECIAL"};
  for (size_t i = 0; i < 6; ++i) sClass[i] = Lang::GetString(keys[i]);
  sFindGame = Lang::GetString("_FIND_GAME");
  sPlayerClass = Lang::GetString("_PLAYER_CLASS");
  sEquipment = Lang::GetString("_EQUIPMENT");
  sConnectionError = Lang::GetString("_CONNECTION_ERROR");
  sStats = Lang::GetString("_STATS");
  sRank = Lang::GetString("_RANK");
  sChar = Lang::GetString("_CHARACTER");
  sQuit = Lang::GetString("_QUIT_GAME");
  sYes = Lang::GetString("_YES");
  sNo = Lang::GetString("_NO");
}

void GUIMain::LoadEnd() {
  LoadLang();
  for (size_t i = 0; i < 4; ++i) tClass[i] = menu::Picture(kClassIcons[i]);
  InventoryList::LoadEnd();
  // DrawPlayer tests the pointer against these rectangles without placing them itself, so they
  // must be set before the screen is used.
  OnResize();
}

void GUIMain::OnResize() {
  float w = W();
  rButton6 = {w / 2 + S(540), S(120), S(80), S(64)};
  for (size_t i = 0; i < 4; ++i) {
    // Rows are 60 apart, so class 2 sits at S(380). DrawPlayer writes the centre of the first icon
    // as 56 and 284, which is 32 + 24 and 260 + 24; a change here has to be made there too.
    float y = S(260) + S(60) * static_cast<float>(i);
    rClass[i] = {S(32), y, S(48), S(48)};
    rClassText[i] = {S(90), y, S(180), S(48)};
    rClassIcon[i] = rClass[i];
  }
}

// ---------------------------------------------------------------------------------------------
// Showing, hiding, connecting

void GUIMain::SetActive(bool val) {
  show = val;
  // Due times of zero make all four class icons pulse on the next pass.
  btime = {};
  askquit = false;
  if (val) {
    CreateChar({-1.5f, -0.2f, -4.0f}, {0.0f, 135.0f, 0.0f});
    // The backdrop is built once and kept between openings; SetActiveCamera hides it for a match
    // and closing the menu does not remove it.
    if (!goBack) {
      if (engine::ObjectTemplatePtr t = engine::BuiltinAssets::Template("prefabs/backmenu")) {
        goBack = engine::Instantiate(*t);
        if (goBack) engine::Scene::DontDestroyOnLoad(goBack);
      }
    }
  } else {
    DestroyChar();
  }
  // The pointer is free while the menu is up and locked once it is hidden.
  Controll::SetLockCursor(!val);
}

void GUIMain::HideAll() { Screens::HideAll(); }

void GUIMain::Connect() {
  // The menus, the menu camera and the backdrop are put away before the client is asked to
  // connect, so none of them is left over the match.
  Screens::Show(Screen::None);
  HUDLoader::SetMap("null", "");
  SetActiveCamera(false);
  if (!Client::cs) Console::Log("client is null");
  if (Client::cs) Client::cs->Connect();
}

void GUIMain::CreateChar(glm::vec3 pos, glm::vec3 rot) {
  // Clears an earlier preview first, so repeated calls do not leave two soldiers.
  DestroyChar();
  charpos = pos;
  charrot = rot;
  if (!PLC::cs) return;  // no roster: the screen shows the class emblem instead
  // The preview is roster entry 0: the soldier of the current class with its loadout and skins.
  const int c = GUIInv2::ShownClass();
  const WeaponSet& set = GUIInv2::weaponset[static_cast<size_t>(c)];
  std::array<int, 4> wid{}, sid{};
  for (int s = 0; s < 4; ++s) {
    wid[static_cast<size_t>(s)] = set.WeaponId(s);
    sid[static_cast<size_t>(s)] = set.SkinId(s);
  }
  PLC::Create(0, "PREVIEW", 0);
  PLC::UpdatePlayer(0, 0, c, 0, 0, wid, sid);
  Player* p = PLC::GetPlayer(0);
  // Without a built model goChar stays null, and DrawPreview falls back to the class emblem.
  if (!p || !p->po || !p->po->go) return;
  // Turned from the camera by the menu's angle (a three-quarter view), whatever the pad's place.
  glm::vec3 to = kMenuEye - pos;
  // From (-1.5, -0.2, -4.0) the camera lies at atan2(1.5, 4.0), about 20.6 degrees; with an angle
  // of 135 the soldier faces 20.6 + 0 - 25, about -4.4. Any other angle turns it by the difference
  // from 135.
  float facing = glm::degrees(std::atan2(to.x, to.z)) + (rot.y - 135.0f) - 25.0f;
  p->currPos = pos;
  p->currRot[1] = facing;
  p->health = 1;
  PLC::Move(0, pos, 0.0f, facing, 0);
  // A borrowed pointer: the roster's player holds the object. It must not be used after
  // PLC::Clear, which is why DestroyChar sets it to null right after that call.
  goChar = p->po->go.get();
  goChar->transform.localPosition = pos;
  goChar->transform.SetLocalEulerAngles({0.0f, facing, 0.0f});
  // A soft shadow under the feet.
  if (engine::ObjectTemplatePtr sh = engine::BuiltinAssets::Template("prefabs/shadow")) {
    goShadow = engine::Instantiate(*sh);
    if (goShadow) {
      goShadow->transform.SetParent(&goChar->transform, false);
      // Lifted by 0.01 so that it does not flicker against the floor; the 90 degree turn lays it
      // flat.
      goShadow->transform.localPosition = {0.0f, 0.01f, 0.0f};
      goShadow->transform.SetLocalEulerAngles({90.0f, 0.0f, 0.0f});
    }
  }
  // Keeps the soldier through a scene load, so it stays until DestroyChar clears the roster.
  engine::Scene::DontDestroyOnLoad(goChar);
  // The soldier holds the weapon of the slot last previewed, the primary otherwise.
  PLC::SelectWeapon(0, GUIInv2::previewslot);
  // The request counts for one build; the next one holds the primary unless a slot is set again.
  GUIInv2::previewslot = 0;
}

void GUIMain::DestroyChar() {
  // Only a built preview clears the roster: hiding the menus during a match leaves its players.
  if (goChar) PLC::Clear();
  // The shadow was the soldier's child and went with it.
  goChar = nullptr;
  goShadow = nullptr;
}

void GUIMain::SetActiveCamera(bool val) {
  if (engine::GameObject* cam = engine::GameObject::FindRoot("MenuCamera")) cam->SetActive(val);
  // The backdrop is a room at the origin; a map loaded for a match must not have it inside.
  if (goBack) goBack->SetActive(val);
}

void GUIMain::AimCamera(float x) {
  engine::GameObject* cam = engine::GameObject::FindRoot("MenuCamera");
  if (!cam) return;
  auto* c = cam->GetComponent<engine::Camera>();
  if (!c) return;
  // The camera stands in the backdrop's viewpoint, looks slightly down, sees neither the
  // weapon preview's layer nor farther than the hangar, and turns so that the soldier sits at X.
  const glm::vec3 eye = kMenuEye;
  c->fieldOfView = 45.0f;
  c->cullingMask = ~(1u << GUI3D::kLayer);
  c->backgroundColor = {0.06f, 0.07f, 0.09f, 1.0f};
  // A height of zero would divide by zero, so 16:9 stands in for it.
  float aspect = H() > 0 ? W() / H() : 16.0f / 9.0f;
  float halfW = std::tan(glm::radians(c->fieldOfView * 0.5f)) * aspect;
  // Angle from the middle of the view to screen fraction x. At 16:9 the half width is 0.414 * 1.78
  // = 0.736, so x = 0.25 gives atan(-0.368), about -20.2 degrees, and x = 0.5 gives 0.
  float offset = glm::degrees(std::atan((x * 2.0f - 1.0f) * halfW));
  glm::vec3 to = charpos - eye;
  float bearing = glm::degrees(std::atan2(to.x, to.z));
  cam->transform.localPosition = eye;
  // The offset is subtracted because the camera turns against the wanted shift: with -20.2 it
  // looks 20.2 degrees to the right of the soldier, who then appears in the left half.
  cam->transform.SetLocalEulerAngles({3.0f, bearing - offset, 0.0f});
}

void GUIMain::SelectClass(int i) {
  if (i < 0 || i > 3) return;
  // Stored before the rebuild below, because CreateChar takes the class and its loadout from
  // GUIInv2.
  GUIInv2::currclass = i;
  GUIInv2::ResetFx();
  // Off and on again rebuilds the soldier for the new class. It also closes an open quit question
  // and restarts the icon pulses.
  SetActive(false);
  SetActive(true);
  GUIInv2::scroll = glm::vec2(0.0f);
  GUIInv2::lastw = nullptr;
}

void GUIMain::SelectSlot(int slot) {
  // Unlike SelectClass, choosing a slot does not rebuild the soldier; only the selection, scroll
  // and effects change.
  if (slot < 0 || slot > 3) return;
  GUIInv2::currslot = slot;
  GUIInv2::lastw = nullptr;
  GUIInv2::scroll = glm::vec2(0.0f);
  GUIInv2::ResetFx();
}

void GUIMain::FindGame() {
  Screens::Show(Screen::Server);
  // Without a master link the server screen still opens, but no list is requested.
  if (MasterClient::cs) MasterClient::cs->send_list();
}

// ---------------------------------------------------------------------------------------------
// The GUI pass

void GUIMain::OnGUI() {
  if (!show) return;
  GUI::PushId(engine::ControlKey::Of("GUIMain"));
  if (!hidegui) {
    if (auth) {
      GUITop::DrawMenu();
      DrawPreview();
      DrawPlayer();
      InventoryList::Draw();
      DrawMenuButton();
    } else {
      DrawAuth();
    }
    DrawOnline();
    if (askquit) DrawQuit();
  }
  // Outside the hidegui test, so that the button which hid the interface can also bring it back.
  // It is offered only while the console is open.
  if (Console::show) {
    GUIM::Button(rButton6, BaseColor::Black, "HIDEUI", 4, BaseColor::White, 0, 16, false) ? (void)(hidegui = !hidegui)
                                                                                         : (void)0;
  }
  GUI::PopId();
}

void GUIMain::DrawPreview() {
  // The soldier stands between the class list and the loadout cells.
  float left = S(280), right = W() / 2 - S(210);
  // With S(1) equal to one pixel and a width of 1920, the strip runs from 280 to 750. On a narrow
  // screen the width would shrink or turn negative, so it is held at S(120) or more.
  Rect r{left, S(200), std::max(right - left, S(120)), H() - S(290)};
  if (goChar) {
    // AimCamera wants a fraction of the screen width: the strip above has its centre at 515, which
    // is about 0.27.
    AimCamera(r.center().x / W());
    return;
  }
  // No soldier model: the class emblem stands in for it.
  float side = std::min(r.width, S(110));
  menu::ClassEmblem({r.center().x - side / 2, r.y + r.height * 0.35f, side, side}, GUIInv2::currclass);
  GUIM::DrawText({r.x, r.y + r.height * 0.35f + side + S(8), r.width, S(24)},
                 sClass[static_cast<size_t>(GUIInv2::ShownClass())], 1, BaseColor::White, 0, 16, true);
}

void GUIMain::DrawPlayer() {
  float w = W(), now = engine::Time::time;
  menu::Panel({S(20), S(206), S(262), S(300)});
  GUIM::DrawText({S(32), S(214), S(200), S(32)}, sPlayerClass, 3, BaseColor::White, 0, 16, true);
  for (int i = 0; i < 4; ++i) {
    auto k = static_cast<size_t>(i);
    if (i == GUIInv2::currclass) {
      menu::Fill({rClass[k].x - S(4), rClass[k].y - S(2), S(240), S(52)}, {0, 0, 0, 0.35f});
      menu::Fill({rClass[k].x - S(4), rClass[k].y - S(2), S(3), S(52)}, menu::kAccent);
    } else if (GUIM::Contains(rClass[k]) || GUIM::Contains(rClassText[k])) {
      menu::Fill({rClass[k].x - S(4), rClass[k].y - S(2), S(240), S(52)}, {0, 0, 0, 0.2f});
    }
    GUIM::DrawText(rClassText[k], sClass[k], 3, i == GUIInv2::currclass ? BaseColor::Yellow : BaseColor::White, 0,
                   14, true);
    // Each icon jumps to 1.15 about every five seconds and shrinks by 0.5 a second, so it is back
    // at 1 after 0.3 seconds. The extra 0.01 per class slowly pulls the four pulses apart.
    if (btime[k] < now) {
      btime[k] = now + 5.0f + 0.01f * static_cast<float>(i);
      bscale[k] = 1.15f;
    }
    if (bscale[k] > 1.0f) bscale[k] = std::max(1.0f, bscale[k] - 0.5f * engine::Time::deltaTime);
    float side = S(48) * bscale[k];
    // Placed from its centre, so the icon swells evenly; the clickable rClass keeps its size.
    rClassIcon[k] = {S(56) - side / 2, S(284) + S(60) * static_cast<float>(i) - side / 2, side, side};
    menu::ClassEmblem(rClassIcon[k], i);
    // Both buttons are called before the results are joined. Inside the condition, a hit on the
    // icon would skip the call for the text.
    bool a = GUIM::HideButton(rClass[k], engine::ControlKey::Of(100 + i));
    bool b = GUIM::HideButton(rClassText[k], engine::ControlKey::Of(200 + i));
    if (a || b) SelectClass(i);
  }

  // The loadout cells of the current class.
  GUIM::DrawText({w / 2 - S(200), S(220), S(200), S(32)}, sEquipment, 5, BaseColor::White, 0, 16, true);
  const Rect cells[4] = {{w / 2 - S(200), S(260), S(200), S(80)},
                         {w / 2 - S(200), S(360), S(112), S(80)},
                         {w / 2 - S(80), S(360), S(80), S(80)},
                         {w / 2 - S(200), S(460), S(112), S(80)}};
  // Pictures have rectangles of their own and may reach beyond their cells: the first is 100 high
  // over a cell of 80. Clicks and highlights go by the cells.
  const Rect pics[4] = {{w / 2 - S(200), S(250), S(200), S(100)},
                        {w / 2 - S(220), S(360), S(160), S(80)},
                        {w / 2 - S(105), S(370), S(120), S(60)},
                        {w / 2 - S(190), S(475), S(100), S(50)}};
  // In slot order, so index 2 reads Q and index 3 reads 3.
  static const char* const hints[4] = {" 1", " 2", "Q", " 3"};
  for (int s = 0; s < 4; ++s) {
    const Rect& c = cells[s];
    bool on = s == GUIInv2::currslot;
    menu::Fill(c, on ? menu::kRowHover : menu::kPanel);
    if (on) menu::Fill({c.x, c.yMax() - S(3), c.width, S(3)}, menu::kAccent);
    else if (GUIM::Contains(c)) menu::Fill(c, {1, 1, 1, 0.06f});
  }
  // The slot pictures behind the cells: one for the primary, one for secondary and special, one
  // for the melee cell (only under the cell: the row has nothing else).
  const Rect backs[3] = {cells[0], {w / 2 - S(200), S(360), S(200), S(80)}, cells[3]};
  for (int k = 0; k < 3; ++k)
    if (TexturePtr t = menu::Picture("GUI/menuslot" + std::to_string(k))) menu::Image(backs[k], t, {1, 1, 1, 0.25f});
  for (int s = 0; s < 4; ++s) {
    WeaponInv* wpn = SlotWeapon(s);
    if (!wpn) continue;
    if (TexturePtr t = SlotPicture(s)) {
      menu::Image(pics[s], t);
    } else {
      // No picture for the weapon yet: its name in the cell.
      GUIM::DrawText(cells[s], wpn->localname, 4, BaseColor::White, 0, s == 0 ? 16 : 12, true);
    }
  }
  // A pass of its own after the pictures, so that the hints lie on top. The picture of slot 1
  // reaches 20 units into the cell of slot 2.
  for (int s = 0; s < 4; ++s) {
    GUIM::DrawText(cells[s], hints[s], 6, BaseColor::LightGray, 0, 16, false);
    if (GUIM::HideButton(cells[s], engine::ControlKey::Of(300 + s))) {
      SelectSlot(s);
      break;
    }
  }
}

void GUIMain::DrawMenuButton() {
  float w = W(), now = engine::Time::time;
  Rect find{w / 2 - S(100), S(110), S(200), S(64)};
  // The click is only remembered here, so the shine is still drawn over the button before the
  // screen changes.
  bool pressed = menu::ActionButton(find, sFindGame, 18);
  // A shine runs across the button every few seconds.
  if (now > slidetime) {
    // slidex falls by 1 a second from 0.75 to -0.75, so the shine lasts 1.5 seconds and rests for
    // about 2 before the next one.
    slidex = 0.75f;
    slidetime = now + 3.5f;
  }
  if (slidex > -0.75f) {
    slidex -= engine::Time::deltaTime;
    if (TexturePtr slide = menu::Picture("GUI/slide")) {
      GUI::color = {1, 1, 1, 0.9f};
      GUI::DrawTextureWithTexCoords(find, slide, {slidex, 0, 1, 1});
      // The colour is shared by later drawing, so it goes back to white.
      GUI::color = glm::vec4(1.0f);
    } else {
      // Without the picture: a light band sweeping from right to left.
      float x = find.x + find.width * (0.5f + slidex * 0.66f);
      float bw = S(24);
      if (x > find.x && x + bw < find.xMax()) menu::Fill({x, find.y, bw, find.height}, {1, 1, 1, 0.22f});
    }
  }
  if (pressed) {
    FindGame();
    // The screen has just changed, so the navigation buttons are left out of this pass.
    return;
  }
  struct Nav {
    const std::string* text;
    float x;
    Screen target;
  };
  const Nav navs[3] = {{&sChar, w / 2 - S(266), Screen::Char},
                       {&sStats, w / 2 + S(116), Screen::Stats},
                       {&sRank, w / 2 + S(282), Screen::Rank}};
  for (int i = 0; i < 3; ++i) {
    Rect r{navs[i].x, S(118), S(150), S(50)};
    // Key ranges are kept a hundred apart: 100 and 200 for the class rows, 300 for the cells, 400
    // here.
    if (menu::PlainButton(r, *navs[i].text, 16, false, engine::ControlKey::Of(400 + i))) {
      Screens::Show(navs[i].target);
      return;
    }
  }
}

void GUIMain::DrawAuth() {
  float w = W(), h = H();
  // The picture is drawn twice as wide as the screen is high and centred. At 1920 by 1080 it is
  // 2160 wide and starts at -120, losing 120 on either side.
  if (TexturePtr back = menu::Picture("GUI/back_loader")) menu::Image({(w - 2 * h) / 2, 0, 2 * h, h}, back);
  glm::vec2 c{w / 2, h / 2};
  Rect p{c.x - S(256), c.y - S(142), S(512), S(64)};
  if (TexturePtr logo = menu::Picture("GUI/logo")) menu::Image({(w - S(320)) / 2, S(60), S(320), S(80)}, logo);
  menu::Panel({p.x - S(16), p.y - S(86), S(544), S(380)});
  // The state of the sign-in: signing in, signed out, or the connection lost and coming back.
  bool retrying = MasterClient::cs && MasterClient::cs->Reconnecting();
  bool signingIn = MasterClient::cs && MasterClient::cs->Active;
  // A lost connection takes precedence over a running sign-in, and sAuth is shown when neither
  // applies.
  std::string state = retrying ? Lang::GetString("_RECONNECTING") : signingIn ? Lang::GetString("_SIGNING_IN") : sAuth;
  menu::Fill({p.x, p.y - S(70), S(512), S(64)}, {1, 1, 1, 0.92f});
  GUIM::DrawText({p.x, p.y - S(70), S(512), S(64)}, state, 4, BaseColor::Black, 0, 16, false);
  Rect sign{p.x, p.y, S(512), S(128)};
  if (TexturePtr pic = menu::Picture("GUI/signin")) {
    menu::Image(sign, pic);
    if (GUIM::HideButton(sign) && GP::cs) GP::cs->Auth();
  } else if (menu::ActionButton(sign, sAuthRef, 22) && GP::cs) {
    GP::cs->Auth();
  }
  if (menu::PlainButton({p.x, p.y + S(150), S(512), S(128)}, "EXIT", 16) && GP::cs) GP::cs->SignOut();
}

void GUIMain::DrawOnline() {
  float h = H();
  menu::Fill({S(20), h - S(50), S(60), S(20)}, {0.17f, 0.17f, 0.19f, 1});
  if (TexturePtr icon = menu::Picture("GUI/plicon"))
    menu::Image({S(20), h - S(50), S(20), S(20)}, icon);
  else
    menu::Fill({S(25), h - S(45), S(10), S(10)}, menu::kGood);
  // sInfo holds the number from the last status message and is empty until one arrives.
  GUIM::DrawText({S(36), h - S(50), S(40), S(20)}, sInfo, 4, BaseColor::LightGray2, 0, 16, false);
}

void GUIMain::DrawQuit() {
  float w = W(), h = H();
  // Over the home screen: drawn on top, and it takes the pointer before what lies under it.
  int depth = GUI::depth;
  GUI::depth = depth - 1;
  menu::Fill({0, 0, w, h}, {0, 0, 0, 0.55f});
  Rect p{w / 2 - S(220), h / 2 - S(90), S(440), S(180)};
  menu::Panel(p);
  GUIM::DrawText({p.x, p.y + S(20), p.width, S(50)}, sQuit, 4, BaseColor::White, 0, 22, true);
  if (menu::ActionButton({p.x + S(30), p.y + S(104), S(180), S(50)}, sYes, 18)) engine::Application::Quit();
  if (menu::PlainButton({p.x + S(230), p.y + S(104), S(180), S(50)}, sNo, 18)) askquit = false;
  // Covers the whole screen, so a click beside the two buttons ends here and not on the home
  // screen. It follows them so that they get the click first.
  GUIM::HideButton({0, 0, w, h});
  // Controls drawn after the dialog would otherwise stay at its depth.
  GUI::depth = depth;
}

void GUIMain::ResetStatics() {
  cs = nullptr;
  show = false;
  auth = false;
  hidegui = false;
  askquit = false;
  sAuth = "...";
  sAuthRef = "АВТОРИЗАЦИЯ";
  sConnectionError.clear();
  sInfo.clear();
  // Copied name by name into the strings that exist, so that a reset reuses their storage.
  static const std::array<std::string, 6> kClassNames = {"ШТУРМОВИК", "РАЗВЕДЧИК", "ТАНК",
                                                          "СНАЙПЕР",   "ПИСТОЛЕТ",  "СПЕЦИАЛЬНОЕ"};
  sClass = kClassNames;
  tClass = {};
  // The pointers are only dropped here; the objects themselves are not destroyed.
  goChar = nullptr;
  goShadow = nullptr;
  goBack = nullptr;
  btime = {};
  bscale = {1, 1, 1, 1};
}

// ---------------------------------------------------------------- handlers of the master link

void GUIMain::recv_status(const mastermsg::RecvStatus& m) {
  GUIMain::sInfo = std::to_string(m.online);
  const int32_t q[3] = {m.queue0, m.queue1, m.queue2};
  // One text for each of the three queues, kept in GUIPlay's statics.
  for (int i = 0; i < 3; ++i) GUIPlay::sQueue[i] = "В ОЧЕРЕДИ " + std::to_string(q[i]);
}

void GUIMain::recv_reconnect(const mastermsg::RecvReconnect& m) {
  engine::Log("MasterClient - reconnect");
  Controll::team = m.team;
  // Goes straight into the match without the lobby's countdown, with the team set beforehand.
  GUIMain::Connect();
}
