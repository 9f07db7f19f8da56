/*
 * Queues chat lines, kills and skill notices in the current match and draws them as three lists,
 * together with the chat line being typed. The Add functions stamp each entry with Time::time, and
 * the Draw functions compare that stamp with the clock. Old chat entries are skipped but stay
 * stored, while old kills and skill notices are erased during drawing. Typing runs from
 * SetChatEdit through DrawChatEdit to ValidateAndSend, which hands the cleaned line to the client.
 */
#include "game/hud/HUDMessage.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "game/state/Lang.h"
#include "game/economy/GUIInv.h"
#include "game/economy/WeaponInv.h"
#include "game/gui/GUIM.h"
#include "game/hud/ChatFilter.h"
#include "game/hud/HUD.h"
#include "game/menus/GUILobby.h"
#include "game/gui/MenuDraw.h"
#include "game/net/Client.h"
#include "game/state/Match.h"
#include "game/world/PLC.h"

using engine::GUI;
using engine::Time;

namespace {

float Y(float n) { return GUIM::YRES(n); }
float Width() { return static_cast<float>(GUIM::currwidth > 0 ? GUIM::currwidth : 0); }

// SetChatEdit asks for focus by this name and DrawChatEdit gives it to the field; the two must
// match or the opened line gets no focus.
const char* const kEditName = "hudchat";

}  // namespace

void HUDMessage::Awake() {
  cs = this;
  auto text = [](const char* key, std::string& out) {
    std::string s = Lang::GetString(key);
    if (s != key) out = std::move(s);
  };
  text("_SKILLAMMO", sSkillAmmo);
  text("_SKILLSCANNER", sSkillScanner);
  text("_SKILLHEALTH", sSkillHealth);
  // Compared before the space is added. The space parts the tag from the sender's name, since
  // DrawChat sets its pieces end to end.
  std::string team = Lang::GetString("_TEAM_CHAT");
  if (team != "_TEAM_CHAT") sTeamChat = team + " ";
}

void HUDMessage::AddChat(int id, const std::string& msg, int tc) {
  Match* match = Match::Current();
  if (chatenable == 0 || !match) return;
  const Player* p = PLC::GetPlayer(id);
  if (!p) return;
  ChatData d;
  d.c = p->team == 0 ? BaseColor::Red : p->team == 1 ? BaseColor::Blue : BaseColor::White;
  d.name = p->playername;
  // The int switch and the namespace share a name; before :: the language looks up just namespaces
  // and types, so Mask is found in the namespace.
  d.msg = chatfilter == 1 ? chatfilter::Mask(msg) : msg;
  d.teamchat = tc;
  d.time = Time::time;
  match->AddChat(std::move(d));
}

void HUDMessage::AddDeath(int aid, int vid, int wid) {
  Match* match = Match::Current();
  if (!match) return;
  const Player* a = PLC::GetPlayer(aid);
  const Player* v = PLC::GetPlayer(vid);
  if (!a || !v) return;
  // The team colour travels inside the string as a tag, which is why DrawDeath passes white for
  // both names. A team other than 0 gets the second colour.
  auto named = [](const Player* p) {
    return std::string("<color=") + (p->team == 0 ? "#ffbd76" : "#76d0ff") + ">" + p->playername + "</color>";
  };
  match->AddDeath({named(a), named(v), wid, Time::time});
}

void HUDMessage::AddSkill(int skillid, int val) {
  Match* match = Match::Current();
  if (!match) return;
  SkillData d;
  d.skillid = skillid;
  d.time = Time::time;
  // With the default texts, skill 2 and value 25 give "+25 ЗДОРОВЬЕ"; skill 1 ignores the value.
  switch (skillid) {
    case 0:
      d.msg = "+" + std::to_string(val) + " " + sSkillAmmo;
      d.ci = {1, 90 / 255.0f, 20 / 255.0f, 1};
      break;
    case 1:
      d.msg = sSkillScanner;
      d.ci = {1, 180 / 255.0f, 0, 1};
      break;
    case 2:
      d.msg = "+" + std::to_string(val) + " " + sSkillHealth;
      d.ci = {40 / 255.0f, 170 / 255.0f, 110 / 255.0f, 1};
      break;
    // An unknown id is still queued, with no text and a fully transparent icon colour.
    default:
      d.ci = {0, 0, 0, 0};
  }
  match->AddSkill(std::move(d));
}

void HUDMessage::SetChatEdit(bool val, int t) {
  showchatedit = val;
  // Cleared on closing as well, so a line to be sent must go through ValidateAndSend before this
  // call.
  sEdit.clear();
  teamchat = t;
  engine::TouchScreenKeyboard::wanted = val;
  if (val) {
    openedFrame = static_cast<long>(Time::frameCount);
    GUI::FocusControl(kEditName);
  }
}

void HUDMessage::ValidateAndSend(int tc) {
  if (sEdit.empty()) return;
  std::string line = GUILobby::CleanChat(sEdit);
  // Tested again because cleaning can leave nothing of a line that had characters.
  if (line.empty()) return;
  if (Client::cs) Client::cs->send_chat(tc, line);
}

void HUDMessage::_OnGUI() {
  Match* match = Match::Current();
  if (!show || !match) return;
  DrawChat(*match);
  if (showchatedit) DrawChatEdit();
  DrawDeath(*match);
  DrawSkill(*match);
}

void HUDMessage::DrawChat(const Match& m) {
  const float now = Time::time;
  const glm::vec4 old{1, 1, 1, 0.5f};
  int k = 0;
  // Walks from the newest line upwards: at scale 1 the rows sit at 460, 440, 420. K counts drawn
  // lines, so a skipped one leaves no gap. While the player types, lines older than kChatSeconds
  // come back at half opacity.
  for (auto it = m.chat.rbegin(); it != m.chat.rend(); ++it) {
    bool stale = now - it->time > kChatSeconds;
    if (stale && !showchatedit) continue;
    Rect r{Y(16), Y(460) - static_cast<float>(k) * Y(20), Y(400), Y(20)};
    ++k;
    GUI::color = stale ? old : glm::vec4(1.0f);
    float x = r.x;
    auto piece = [&](const std::string& text, BaseColor c) {
      GUIM::DrawText({x, r.y, r.width, r.height}, text, 3, c, 0, 14, true);
      // Measured with the same size 14 as it is drawn with; a different size would make the pieces
      // overlap or drift apart.
      x += GUIM::CalcSize(text, 0, 14).x;
    };
    if (it->teamchat == 1) piece(sTeamChat, BaseColor::Yellow);
    piece(it->name, it->c);
    piece(" : " + it->msg, BaseColor::White);
    GUI::color = glm::vec4(1.0f);
  }
}

// The typed line: Return (the on-screen keyboard's done key too) sends it; Escape and the touch
// chat key (taken by the HUD's keys) close it and send nothing. On a touch screen the line lives
// with the on-screen keyboard: put away by the player, it sends what was typed.
void HUDMessage::DrawChatEdit() {
  Rect r{Y(16), Y(484), Y(400), Y(28)};
  menu::Fill(r, {0, 0, 0, 0.55f});
  std::string label = teamchat == 1 ? sTeamChat : "";
  float lw = label.empty() ? 0.0f : GUIM::CalcSize(label, 0, 14).x;
  if (!label.empty()) GUIM::DrawText({r.x + Y(6), r.y, lw, r.height}, label, 3, BaseColor::Yellow, 0, 14, false);
  // Text typed in the opening frame is thrown away, and the Return test sits in the else branch,
  // so it is not reached in that frame.
  if (static_cast<long>(Time::frameCount) == openedFrame) {
    GUI::typedText().clear();
  } else if (GUI::KeyPressed(engine::KeyCode::Return) || GUI::KeyPressed(engine::KeyCode::KeypadEnter)) {
    GUI::UseKey(engine::KeyCode::Return);
    GUI::UseKey(engine::KeyCode::KeypadEnter);
    ValidateAndSend(teamchat);
    SetChatEdit(false, 0);
    return;
  }
  GUI::SetNextControlName(kEditName);
  // The tag takes its width from the field. At scale 1 with a tag 50 wide the field starts at 72
  // and is 338 wide, ending 6 units inside the box.
  GUIM::DrawEdit({r.x + Y(6) + lw, r.y, r.width - Y(12) - lw, r.height}, sEdit, 3, BaseColor::White, 0, 14, false);
  // After the field, so that text typed in the same frame is part of the line.
  if (engine::Input::screenKeyboardHidden()) {
    ValidateAndSend(teamchat);
    SetChatEdit(false, 0);
  }
}

void HUDMessage::DrawDeath(Match& m) {
  const float now = Time::time;
  // One expired line leaves per pass, the oldest first.
  std::deque<DeathData>& death = m.death;
  // The loop must stop after erase, which invalidates the deque's iterators. Three lines that
  // expire together therefore take three passes to go.
  for (auto it = death.begin(); it != death.end(); ++it)
    if (it->time + kDeathSeconds <= now) {
      death.erase(it);
      break;
    }
  const float x = Width() - Y(20);
  for (size_t i = 0; i < death.size(); ++i) {
    const DeathData& d = death[i];
    float y = Y(128) + static_cast<float>(i) * Y(20);
    float aw = GUIM::CalcSize(d.aname, 0, 20).x, vw = GUIM::CalcSize(d.vname, 0, 20).x;
    // Rows are aligned to the right edge, with 64 units between the names for the weapon. At scale
    // 1, with x 980 and names 100 and 80 wide, the row starts at 736, the icon at 848 and the
    // victim at 900, ending at 980.
    float left = x - (Y(64) + aw + vw);
    GUIM::DrawText({left, y, aw, Y(20)}, d.aname, 3, BaseColor::White, 0, 20, false);
    const WeaponInv* w = GUIInv::GetWeapon(d.wid);
    // The silhouette's 2:1 box is fitted to the line (20 high, 40 wide, in the middle of its
    // 64-wide slot): at full height (32) the lines' pictures would run into each other.
    if (w && w->WhiteIcon()) GUI::DrawTexture({left + aw + Y(12), y, Y(40), Y(20)}, w->WhiteIcon());
    GUIM::DrawText({left + aw + Y(64), y, vw, Y(20)}, d.vname, 3, BaseColor::White, 0, 20, false);
  }
}

void HUDMessage::DrawSkill(Match& m) {
  const float now = Time::time;
  std::deque<SkillData>& skill = m.skill;
  for (auto it = skill.begin(); it != skill.end(); ++it)
    if (now - it->time >= kSkillSeconds) {
      skill.erase(it);
      break;
    }
  const float w = Width();
  int k = 0;
  for (auto it = skill.rbegin(); it != skill.rend(); ++it, ++k) {
    float age = std::max(0.0f, now - it->time);
    Rect r{w / 2 - Y(55), Y(420) + static_cast<float>(k) * Y(20), Y(50), Y(20)};
    // The text starts at about size 28, shrinks to about 14 at 0.05 s and reaches 0 at 0.1 s,
    // where the next line sets the lasting 14.
    float size = std::trunc(14.0f * (0.1f - std::min(age, 0.1f)) * 20.0f);
    if (size <= 0.0f) size = 14.0f;  // settled at the ordinary chat size
    glm::vec4 c = it->c, ci = it->ci;
    // Fades over the last second: age 4.5 gives half opacity. The literals 4 and 5 go with
    // kSkillSeconds being 5; a longer lifetime would leave invisible lines holding their rows.
    if (age > 4.0f) {
      float fade = std::clamp(5.0f - age, 0.0f, 1.0f);
      c.a *= fade;
      ci.a *= fade;
    }
    GUI::color = c;
    GUIM::DrawText(r, it->msg, 3, BaseColor::White, 0, size, true);
    GUI::color = ci;
    const auto& icons = HUD::SkillIcons();
    if (it->skillid >= 0 && it->skillid < static_cast<int>(icons.size()) && icons[static_cast<size_t>(it->skillid)])
      GUI::DrawTexture({r.x - Y(18), r.y + Y(2), Y(16), Y(16)}, icons[static_cast<size_t>(it->skillid)]);
    GUI::color = glm::vec4(1.0f);
  }
}

void HUDMessage::ResetStatics() {
  cs = nullptr;
  show = true;
  showchatedit = false;
  sEdit.clear();
  teamchat = 1;
  // No frame has this number, so the first line opened is not mistaken for one opened earlier.
  openedFrame = -1;
  chatenable = 1;
  chatfilter = 1;
  sTeamChat = "(команде) ";
}
