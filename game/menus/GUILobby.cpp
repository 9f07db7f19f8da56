/*
 * Runs the waiting room between the master server's match assignment and the connection to the
 * game server. The play message stores the team, address and port and then opens the screen;
 * member and chat messages fill static lists that the GUI pass draws. When the countdown runs out,
 * that same pass starts the connection through GUIMain::Connect. A chat line finds its sender's
 * name and team in the member list, so the list has to arrive before the lines do.
 */
#include "game/menus/GUILobby.h"

#include <cmath>
#include "engine/core/Log.h"
#include "game/core/Main.h"
#include "game/economy/GUIInv.h"
#include "game/hud/HUDScore.h"
#include "game/menus/GUIPlay.h"
#include "game/menus/GUIServer.h"
#include "game/menus/Screens.h"
#include "game/net/Client.h"
#include "game/player/Controll.h"
#include <sstream>

#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "game/state/Lang.h"
#include "game/state/BaseColor.h"
#include "game/gui/GUIM.h"
#include "game/menus/GUIMain.h"
#include "game/menus/GUITop.h"
#include "game/gui/MenuDraw.h"
#include "game/net/MasterClient.h"

using engine::GUI;
using menu::H;
using menu::S;
using menu::W;

namespace {

// Markup in a line from the server would be drawn as formatting; the brackets are taken out.
std::string NoTags(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '<' && c != '>') out += c;
  return out;
}

}  // namespace

void GUILobby::SetActive(bool v) {
  show = v;
  selectstate = 0;
  if (v) {
    tTimer = engine::Time::time;
    // Makes DrawTimer build its text anew: the value it compares with this is never negative.
    iTimeVal = -1;
    connected = false;
  }
  showchatedit = false;
  // The chat starts empty on each opening. The member list is left alone, since it comes with a
  // message of its own.
  cm.clear();
}

void GUILobby::AddChat(int gid, const std::string& msg) {
  for (const PlayerLobby& p : pl) {
    if (p.gid != gid) continue;
    cm.emplace_back(p.team, NoTags(p.playername), NoTags(msg));
    break;
  }
  while (cm.size() > kChatLines) cm.pop_front();
}

// The brackets go before the split into words, so a word made only of them leaves no gap: "  a <>
// b " becomes "a b", and a line of blanks and brackets becomes empty.
std::string GUILobby::CleanChat(const std::string& line) {
  std::string noTags;
  for (char c : line)
    if (c != '<' && c != '>') noTags += c;
  std::istringstream words(noTags);
  std::string word, out;
  while (words >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

void GUILobby::SendMsg() {
  std::string text = CleanChat(sEdit);
  if (!text.empty() && MasterClient::cs) MasterClient::cs->send_chat(text);
  sEdit.clear();
}

std::vector<int> GUILobby::SlotsOf(const std::vector<PlayerLobby>& members) {
  std::vector<int> slots;
  // Both sides fill from the centre outwards: teams 0, 1, 0 give slots 4, 5, 3. Each member gets
  // an entry, even if it is -1, because DrawPlayers reads the result by member index.
  int left = 4, right = 5;
  for (const PlayerLobby& p : members) {
    if (p.team == 0 && left >= 0) slots.push_back(left--);
    else if (p.team == 1 && right <= 9) slots.push_back(right++);
    else slots.push_back(-1);
  }
  return slots;
}

std::vector<int> GUILobby::ClassWeapons(int cls) {
  std::vector<int> out;
  // Also covers the -1 that selectclass holds until a class is clicked; no cards are drawn then.
  if (cls < 0 || cls > 4) return out;
  for (const auto& w : GUIInv::weapon) {
    if (!w || !w->purch || w->classid != cls) continue;
    out.push_back(w->id);
    if (out.size() == 4) break;
  }
  return out;
}

std::vector<Rect> GUILobby::WeaponPlaces(size_t n) {
  const float width = S(150), gap = S(8);
  // There are n - 1 gaps; zero is handled apart because n is unsigned and would wrap. Two cards
  // take 2 * 150 + 8 = 308 units, so the row begins 154 left of the centre.
  const float row = static_cast<float>(n) * width + static_cast<float>(n > 0 ? n - 1 : 0) * gap;
  std::vector<Rect> out;
  for (size_t i = 0; i < n; ++i)
    out.push_back({W() / 2 - row / 2 + static_cast<float>(i) * (width + gap), S(384), width, S(64)});
  return out;
}

bool GUILobby::SendKeyPressed() {
  using engine::Input;
  using engine::KeyCode;
  for (KeyCode k : {KeyCode::Return, KeyCode::KeypadEnter})
    if (GUI::KeyPressed(k)) {
      // Taken here, ahead of the text field that DrawChatEdit draws afterwards, so that the field
      // does not handle the same key.
      GUI::UseKey(k);
      return true;
    }
  const bool modifier = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl) ||
                        Input::GetKey(KeyCode::LeftCommand) || Input::GetKey(KeyCode::RightCommand);
  if (!modifier) return false;
  for (int i = static_cast<int>(KeyCode::None) + 1; i < static_cast<int>(KeyCode::Count); ++i) {
    auto k = static_cast<KeyCode>(i);
    // The modifier keys themselves are passed over; otherwise pressing Control alone would send
    // the line. The test relies on their codes standing together from LeftShift to RightCommand.
    if ((k >= KeyCode::LeftShift && k <= KeyCode::RightCommand) || !GUI::KeyPressed(k)) continue;
    GUI::UseKey(k);
    return true;
  }
  return false;
}

int GUILobby::Remaining(float now) {
  // With a countdown of 30 and an opening at 100.0, time 100.9 gives 30, 130.5 gives 0 and 131.0
  // gives -1, so zero stays up for a whole second before the connection.
  int v = countdown - static_cast<int>(std::floor(now - tTimer));
  return v < 0 ? -1 : v;
}

int GUILobby::TimerColor(int v) {
  if (v < 5) return static_cast<int>(BaseColor::Red);
  if (v < 15) return static_cast<int>(BaseColor::Yellow);
  return static_cast<int>(BaseColor::White);
}

void GUILobby::OnGUI() {
  if (!show) return;
  GUI::PushId(engine::ControlKey::Of("GUILobby"));
  GUITop::DrawMenu();
  menu::Panel({W() / 2 - S(600), S(100), S(1200), S(274)});
  DrawTimer();
  if (!show) {  // the countdown ended and the match is connecting
    GUI::PopId();
    return;
  }
  DrawPlayers();
  if (selectstate == 0) DrawClassRow();
  DrawChat();
  DrawChatEdit();
  GUI::PopId();
}

void GUILobby::DrawTimer() {
  int v = Remaining(engine::Time::time);
  if (v < 0) {
    v = 0;
    if (!connected) {
      // Set before the call, so that a later pass cannot connect again; SetActive(true) clears it.
      // While the lobby stays visible after that, the timer shows 0.
      connected = true;
      GUIMain::Connect();
      return;
    }
  }
  if (v != iTimeVal) {
    iTimeVal = v;
    sTimeVal = std::to_string(v);
  }
  Rect r{W() / 2 - S(20), S(160), S(40), S(20)};
  GUIM::DrawText(r, sTimeVal, 4, static_cast<BaseColor>(TimerColor(v)), 0, 32, true);
}

void GUILobby::DrawPlayers() {
  float w = W();
  std::vector<int> slots = SlotsOf(pl);
  for (int s = 0; s < kSlots; ++s) {
    // Squares are 96 wide at a step of 108. Slot 4 ends 52 left of the centre (580 - 432 - 96) and
    // slot 5 begins 52 right of it, which leaves the middle to the timer. The member loop below
    // repeats this formula, so the two must change together.
    float x = s < 5 ? w / 2 - S(40 + 5 * 108) + S(108) * static_cast<float>(s)
                    : w / 2 + S(12 + 40) + S(108) * static_cast<float>(s - 5);
    Rect sq{x, S(128), S(96), S(96)};
    menu::Fill(sq, {0, 0, 0, 0.55f});
    menu::Fill({sq.x, sq.yMax() - S(3), sq.width, S(3)}, s < 5 ? glm::vec4(0.85f, 0.25f, 0.18f, 0.8f)
                                                                 : glm::vec4(0.18f, 0.44f, 0.85f, 0.8f));
  }
  for (size_t i = 0; i < pl.size(); ++i) {
    int s = slots[i];
    if (s < 0) continue;
    float x = s < 5 ? w / 2 - S(40 + 5 * 108) + S(108) * static_cast<float>(s)
                    : w / 2 + S(12 + 40) + S(108) * static_cast<float>(s - 5);
    Rect sq{x, S(128), S(96), S(96)};
    GUIM::DrawText({x, S(106), S(96), S(20)}, pl[i].playername, 4, BaseColor::White, 0, 12, true);
    menu::ClassEmblem({sq.x + S(16), sq.y + S(16), S(64), S(64)}, pl[i].classid);
  }
}

void GUILobby::DrawClassRow() {
  float w = W();
  GUIM::DrawText({0, S(280), w, S(32)}, "ВЫБЕРИТЕ ОРУЖИЕ", 4, BaseColor::White, 0, 20, true);
  for (int i = 0; i < 4; ++i) {
    Rect b{w / 2 - S(104) + S(2) + S(52) * static_cast<float>(i), S(316), S(48), S(48)};
    bool over = GUIM::Contains(b);
    // Only the picture rises under the pointer. The button keeps b, so its lower edge does not
    // slip away from the pointer and make the icon flicker.
    Rect icon = over ? Rect{b.x, b.y - S(3), b.width, b.height} : b;
    menu::Fill(b, i == selectclass ? glm::vec4(1, 1, 1, 0.25f) : glm::vec4(0, 0, 0, 0.4f));
    menu::ClassEmblem(icon, i);
    if (GUIM::HideButton(b, engine::ControlKey::Of(i))) selectclass = i;
  }
  // The owned weapons of the class picked, as cards under the row.
  std::vector<int> ids = ClassWeapons(selectclass);
  std::vector<Rect> places = WeaponPlaces(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    const WeaponInv* wi = GUIInv::GetWeapon(ids[i]);
    if (!wi) continue;
    const Rect& r = places[i];
    menu::Fill(r, {0, 0, 0, 0.55f});
    menu::Fill({r.x, r.yMax() - S(3), r.width, S(3)}, menu::ClassColor(selectclass));
    if (wi->img) menu::Image({r.x + S(15), r.y + S(4), r.width - S(30), S(40)}, wi->img);
    GUIM::DrawText({r.x, r.yMax() - S(22), r.width, S(18)}, wi->localname.empty() ? wi->weaponname : wi->localname, 4,
                   BaseColor::White, 0, 12, true);
  }
}

void GUILobby::DrawChat() {
  float w = W(), h = H();
  Rect rChat{w / 2 - S(300), h - S(170), S(600), S(110)};
  menu::Fill(rChat, {0, 0, 0, 0.25f});
  // Four lines of 26 plus the top margin of 4 take 108 of the box's 110 units, so a larger
  // kChatLines needs a taller box.
  for (size_t i = 0; i < cm.size(); ++i)
    GUIM::DrawTextColor({rChat.x + S(8), rChat.y + S(4) + S(26) * static_cast<float>(i), rChat.width - S(16), S(26)},
                        cm[i].fmsg, 3, BaseColor::White, 0, 16, true);
}

void GUILobby::DrawChatEdit() {
  float w = W(), h = H();
  Rect rEdit{w / 2 - S(300), h - S(56), S(600), S(40)};
  Rect rEditText{rEdit.x + S(8), rEdit.y, rEdit.width - S(8) - S(120), rEdit.height};
  Rect rEditButton{rEdit.xMax() - S(120), rEdit.y, S(120), rEdit.height};
  menu::Fill(rEdit, {0, 0, 0, 0.5f});
  if (!showchatedit) {
    GUIM::DrawText(rEdit, "НАЖМИТЕ ЧТОБЫ НАПИСАТЬ СООБЩЕНИЕ", 4, BaseColor::LightGray2, 0, 14, false);
    if (GUIM::HideButton(rEdit)) {
      showchatedit = true;
      GUI::FocusControl("123");
    }
    return;
  }
  bool send = SendKeyPressed();
  menu::Fill(rEditButton, {1, 1, 1, 1});
  GUIM::DrawText(rEditButton, "ОТПРАВИТЬ", 4, BaseColor::Black, 0, 14, false);
  if (GUIM::HideButton(rEditButton)) send = true;
  if (send) {
    // showchatedit stays set, so the field is back in the next pass for another line.
    SendMsg();
    return;
  }
  GUIM::DrawEdit(rEditText, sEdit, 3, BaseColor::White, 0, 14, false);
}

void GUILobby::ResetStatics() {
  cs = nullptr;
  show = false;
  pl.clear();
  cm.clear();
  selectstate = 0;
  selectclass = -1;
  tTimer = 0.0f;
  iTimeVal = -1;
  sTimeVal.clear();
  sEdit.clear();
  showchatedit = false;
  connected = false;
  // Restored too, since a test may have shortened it.
  countdown = 30;
}

// ---------------------------------------------------------------- handlers of the master link

void GUILobby::recv_play(const mastermsg::RecvPlay& m) {
  Controll::team = m.team;
  Client::IP = MainConfig::IP;  // the game servers run at the master server's host
  Client::PORT = m.port;
  HUDScore::servername = GUIServer::NameOfPort(m.port);
  GUIPlay::state = 0;
  // Comes last, so the lobby opens with the team, address and server name already in place.
  Screens::Show(Screen::Lobby);
}

void GUILobby::recv_lobbyplayer(const mastermsg::RecvLobbyPlayer& m) {
  // Each message replaces the whole list. A member's class is not sent; it is taken from the
  // weapon.
  pl.clear();
  // A member whose weapon is not in the catalogue has no class to show; the others still count.
  for (const mastermsg::LobbyRow& r : m.rows)
    if (const WeaponInv* w = GUIInv::GetWeapon(r.weaponid)) pl.push_back({r.gid, r.name, r.team, w->classid});
  engine::Log("[{:.3f}]MasterClient - recv_lobbyplayer count {}", engine::Time::Now(), m.rows.size());
}

void GUILobby::recv_chat(const mastermsg::RecvChat& m) {
  if (show) AddChat(m.gid, m.msg);
}
