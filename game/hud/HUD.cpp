#include "game/hud/HUD.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "engine/assets/Builtin.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "game/content/Map.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/io/Resources.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Components.h"
#include "game/core/Console.h"
#include "game/state/Lang.h"
#include "game/economy/GUIInv.h"
#include "game/economy/WeaponInv.h"
#include "game/gui/GUIM.h"
#include "game/gui/TEX.h"
#include "game/menus/GUITop.h"
#include "game/gui/MenuDraw.h"
#include "game/weapons/Shooter.h"
#include "game/economy/GUIChar.h"
#include "game/menus/Screens.h"
#include "game/hud/GUIResult.h"
#include "game/hud/HUDIndicator.h"
#include "game/hud/HUDLoader.h"
#include "game/hud/HUDMessage.h"
#include "game/hud/HUDSelect.h"
#include "game/hud/HUDScore.h"
#include "game/net/AM.h"
#include "game/net/Client.h"
#include "game/player/Controll.h"
#include "game/player/ControllInput.h"
#include "game/player/ControllTouch.h"
#include "game/player/GUIOptions.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"
#include "game/world/PlayerObject.h"

using engine::GUI;
using engine::Time;
using namespace gamemsg;

namespace {

constexpr glm::vec4 kA50{1, 1, 1, 0.5f}, kR50{1, 0, 0, 0.9f}, kB50{0, 0, 0, 0.5f}, kB25{0, 0, 0, 0.25f},
    kCC{1, 0.8f, 0, 0.5f},
    kCT{1, 1, 1, 0.5f}, kYellow{1, 0.7f, 0, 1}, kTrWhite{1, 1, 1, 0.25f}, kC50{1, 1, 1, 0.5f};

void Tinted(const Rect& r, const engine::TexturePtr& t, glm::vec4 c) {
  if (!t) return;
  GUI::color = c;
  GUI::DrawTexture(r, t);
  GUI::color = glm::vec4(1.0f);
}

void TintedCut(const Rect& r, const engine::TexturePtr& t, const Rect& uv, glm::vec4 c) {
  if (!t) return;
  GUI::color = c;
  GUI::DrawTextureWithTexCoords(r, t, uv);
  GUI::color = glm::vec4(1.0f);
}

// The weapon id in the local player's hand, or -1: the weapon component's, else the record's.
int WeaponInHand(const Player* local) {
  if (Shooter::cw >= 0 && Shooter::cw < kWeaponCount) return Shooter::cw;
  if (!local || local->health <= 0) return -1;
  return local->currwid >= 0 && local->currwid < kWeaponCount ? local->currwid : -1;
}

// The scope picture of weapon ID (the four sniper rifles), or -1 for open and red-dot sights.
int ScopeOf(int id) {
  switch (id) {
    case 3: return 0;
    case 12: return 1;
    case 15: return 2;
    case 23: return 3;
    default: return -1;
  }
}

// Tints of the capture-zone marker by the team holding the zone (2: nobody).
glm::vec4 CaptureColor(int pointsteam) {
  switch (pointsteam) {
    case 0: return {1.0f, 60 / 255.0f, 0.0f, 200 / 255.0f};
    case 1: return {0.0f, 170 / 255.0f, 1.0f, 200 / 255.0f};
    default: return {1.0f, 1.0f, 1.0f, 127 / 255.0f};
  }
}

// The GUI point of world point AT on the main camera, or none behind it or when the way from
// FROM to TO (the local body to the player, the camera to the object) is 90 degrees or more off
// the camera's forward.
std::optional<glm::vec2> Project(const HUDLayout& l, const glm::vec3& at, const glm::vec3& from, const glm::vec3& target) {
  const engine::Camera* cam = engine::Camera::main;
  const engine::Transform* ct = cam ? cam->transform() : nullptr;
  if (!ct) return std::nullopt;
  const glm::vec3 to = target - from;
  const float len = glm::length(to);
  const float cosOff = len > 0.0f ? glm::dot(to / len, ct->forward()) : 0.0f;
  return l.InView(cam->WorldToScreenPoint(at), cosOff);
}

// Whether the sight line of the name tags stops at collider C: the map and solid objects do,
// and the hit boxes of players other than the local one; other triggers it passes through.
bool BlocksSight(const engine::Collider* c) {
  if (!c->isTrigger) return true;
  if (!c->gameObject() || c->gameObject()->layer != engine::PhysicsLayers::kAvatars) return false;
  const Player* p = PLC::GetPlayer(c);
  return p && !PLC::IsLocal(p->index);
}

/// The rounds of the current match to write into; null outside a match.
RoundState* MatchRound() {
  Match* match = Match::Current();
  return match ? &match->round : nullptr;
}

}  // namespace

void HUD::Awake() {
  cs = this;
  LoadLang();
  layout = HUDLayout::Make(static_cast<float>(engine::Screen::width), static_cast<float>(engine::Screen::height));
}

void HUD::LoadLang() {
  // Without a language table a text keeps its built-in wording rather than showing its key.
  auto text = [](const char* key, std::string& out) {
    std::string s = Lang::GetString(key);
    if (s != key) out = std::move(s);
  };
  text("_TEAM_TAKEN_LEAD", sLead[0]);
  text("_TEAM_LOST_LEAD", sLead[1]);
  text("_DRAW", sLead[2]);
  text("_ELIMINATED", sEliminated);
  text("_RESPAWN_WAITING", sRespawnWaiting);
  text("_PROTECTION", sProtection);
  text("_WIN", sWin);
  text("_DEFEAT", sDefeat);
  text("_DRAW", sDraw);
}

void HUD::LoadEnd() {
  LoadLang();
  tex.vig = menu::Picture("GUI/vig");
  tex.crosshair = menu::Picture("GUI/crosshair");
  tex.hitmark = menu::Picture("GUI/hitmark");
  tex.reload = menu::Picture("GUI/reload256");
  tex.healthbar = menu::Picture("GUI/healthbar");
  tex.healthbar2 = menu::Picture("GUI/healthbar2");
  tex.progress = menu::Picture("GUI/top_progress");
  tex.progressLine = menu::Picture("GUI/top_progress_full");
  tex.capture = menu::Picture("GUI/icon_capture");
  tex.shield = menu::Picture("GUI/hud/skill/shield");
  tex.arrow = menu::Picture("GUI/arrow");
  tex.scopeOf = -1;
  tex.scope = nullptr;
  tex.skill = {menu::Picture("GUI/hud/skill/skill_ammo"), menu::Picture("GUI/hud/skill/skill_radar"),
               menu::Picture("GUI/hud/skill/skill_health")};
  sStartRound = engine::BuiltinAssets::Audio("sounds/bg_start");
  sEndGame = engine::BuiltinAssets::Audio("sounds/bg_end");
}

const std::array<engine::TexturePtr, 3>& HUD::SkillIcons() {
  static const std::array<engine::TexturePtr, 3> none{};
  return cs ? cs->tex.skill : none;
}

void HUD::OnResize() {
  layout = HUDLayout::Make(static_cast<float>(engine::Screen::width), static_cast<float>(engine::Screen::height));
}

std::string HUD::ClockText(int seconds) { return fmt::format("{:02}:{:02}", seconds / 60, seconds % 60); }

void HUD::Update() {
  if (Time::time >= tThink) {
    tThink = Time::time + 0.5f;
    RoundState* round = MatchRound();
    if (round && round->TimerPrepare == 0 && TimerRound != 0) {
      // In floats, clamped before the conversion: a server's round time may be any integer.
      float left = tTimerRound - Time::time + static_cast<float>(TimerRound);
      round->sRoundTime = left < 0 ? "00:00" : ClockText(static_cast<int>(std::min(left, 2.0e9f)));
    }
  }
  UpdateKeys();
  UpdateDrawName();
  // The finished match is left here, a few seconds after its end, for the results screen.
  if (tDevDropMenu != 0.0f && Time::time > tDevDropMenu) {
    tDevDropMenu = 0.0f;
    engine::Log("HUD - the match is over: results");
    Controll::DropMenu();
    if (cs) GUIResult::result = cs->scorenamemsg;
    Screens::Show(Screen::Result);
    AM::ShowInterstitial();
    Controll::lockcursor = false;
  }
}

void HUD::UpdateDrawName() {
  const Player* local = PLC::GetLocalPlayer();
  const engine::GameObject* body = Controll::goControll();
  if (!local || !body) return;
  const float now = Time::time;
  const glm::vec3 eye = body->transform.position() + glm::vec3(0.0f, 1.0f, 0.0f);
  static const std::function<bool(const engine::Collider*)> accept = BlocksSight;
  engine::QueryFilter f;
  f.hitTriggers = true;
  f.accept = &accept;
  f.ignore = body;
  for (int i = 0; i < PLC::MAX_PLAYERS; ++i) {
    Player* p = PLC::GetPlayer(i);
    if (!p || !p->po || !p->po->go) continue;
    if (PLC::IsLocal(i)) {
      p->visible = false;
    } else if (p->team == local->team) {
      p->visible = true;
    } else if (now >= p->tVisible) {
      p->mark = false;
      engine::RaycastHit hit;
      Player* q = nullptr;
      if (engine::PhysicsWorld::Current().Linecast(eye, p->currPos + glm::vec3(0.0f, 1.0f, 0.0f), &hit, f))
        q = PLC::GetPlayer(hit.collider);
      // Whoever the line met first is seen (normally the enemy itself).
      if (q) {
        q->visible = true;
        q->tVisible = now + 0.4f;
      } else {
        p->visible = false;
        p->tVisible = now + 0.2f;
      }
    }
  }
}

void HUD::UpdateKeys() {
  using engine::Input;
  using engine::KeyCode;
  // Full screen, over the menus as over a match (F11 is the usual desktop key for it too).
  if (Input::GetKeyUp(KeyCode::F12) || Input::GetKeyUp(KeyCode::F11)) GUIOptions::ToggleFullScreen();
  // The open console keeps the keyboard: its Return runs a line and opens no chat.
  if (!show || Console::show) return;
  // Escape closes the typed chat line first, and only then opens or closes the menu.
  if (Input::GetKeyUp(KeyCode::Escape) || Input::GetKeyUp(KeyCode::BackQuote)) {
    if (HUDMessage::showchatedit)
      HUDMessage::SetChatEdit(false, 0);
    else if (GUIOptions::show) {
      // Back to the pause menu it was opened over, or (from the touch menu) straight into play.
      GUIOptions::SetActive(false);
      if (!showmenu) Controll::SetLockCursor(true);
    }
    else if (HUDSelect::show)
      ChangeClass();
    else if (HUDScore::show)
      HUDScore::show = false;
    else
      ToggleEscapeMenu();
    return;
  }
  // The touch keys of the class cards, the board and the chat line (the other keys act at once).
  using Action = ControllInput::Action;
  if (ControllInput::Pressed(Action::Chat)) HUDMessage::SetChatEdit(!HUDMessage::showchatedit, 0);
  if (ControllInput::Pressed(Action::ChangeClass)) ChangeClass();
  if (ControllInput::Pressed(Action::Scoreboard)) HUDScore::show = !HUDScore::show;
  // The scoreboard shows while Tab is held.
  if (Input::GetKeyDown(KeyCode::Tab)) HUDScore::show = true;
  if (Input::GetKeyUp(KeyCode::Tab)) HUDScore::show = false;
  if (HUDMessage::showchatedit || showmenu) return;
  // Opened as the key goes down; the line ignores that key (it neither types nor sends).
  if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter))
    HUDMessage::SetChatEdit(true, 0);
  else if (Input::GetKeyDown(KeyCode::T))
    HUDMessage::SetChatEdit(true, 1);
  else if (Input::GetKeyUp(KeyCode::M))
    ChangeClass();
}

void HUD::ChangeClass() {
  bool was = HUDSelect::show;
  HUDSelect::SetActive(!was);
  Controll::lockcursor = was;
}

void HUD::SetActive(bool v) {
  if (v != show) engine::Log("HUD - {}", v ? "shown" : "hidden");
  show = v;
  tThink = 0.0f;
  if (v) {
    spliteffect = false;
    if (RoundState* round = MatchRound()) round->sRoundTime = "00:00";
    tDevDropMenu = 0.0f;
    Controll::timeultimate = 0;
    Controll::sTimeultimate = "0%";
    HUDIndicator::SetActive(true);
    HUDSelect::SetActive(false);
    return;
  }
  SetEscapeMenu(false);
  HUDIndicator::SetActive(false);
  HUDSelect::SetActive(false);
  HUDLoader::SetActive(false);
  if (HUDMessage::showchatedit) HUDMessage::SetChatEdit(false, 0);
  // The next match starts with empty capture bars and no numbers or banners of this one.
  if (cs) {
    cs->points = {0, 0};
    cs->sPointsProc = {"0%", "0%"};
    cs->pointsteam = 2;
    cs->dmglist = {};
    cs->drawkillname = false;
  }
  HUDScore::show = false;
  showshield = false;
  timeskill = 0.0f;
  trEnt.reset();
  drawenttime = 0.0f;
}

void HUD::SetHealth(int val, int val2) {
  if (!cs) return;
  if (val <= 0 && cs->health > 0) cs->deathtime = Time::time;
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

void HUD::SetAttack() {
  if (!cs) return;
  cs->crosshair_size = 6;
  cs->crosshair_time = Time::time + 0.02f;
}

void HUD::SetKillName(const std::string& msg) {
  if (!cs) return;
  cs->drawkillname = true;
  cs->killnametime = Time::time + 2.0f;
  cs->killnamemsg = msg + " " + cs->sEliminated;
}

void HUD::SetHint(const std::string& msg) {
  showhint = true;
  hinttime = Time::time + 4.0f;
  sHintMsg = msg;
}

void HUD::SetFade(glm::vec4 c, float time, float tr) {
  fadecolor = c;
  fadetime = Time::time + time;
  fadesec = time;
  transparent = tr;
  inFade = true;
}

void HUD::SetEscapeMenu(bool val) {
  if (val != showmenu) engine::Log("HUD - escape menu {}", val ? "open" : "closed");
  showmenu = val;
  Controll::lockcursor = !val;
  if (GUIOptions::show) GUIOptions::SetActive(false);
}

void HUD::PlayOnCamera(const engine::AudioClipPtr& clip) {
  engine::GameObject* cam = Controll::goCamera();
  engine::AudioSource* src = cam ? cam->GetComponent<engine::AudioSource>() : nullptr;
  // The source plays at its own level; the volume setting is the device's master gain.
  if (clip && src) src->PlayOneShot(clip);
}

void HUD::SetPrepare(int timeleft) {
  if (RoundState* round = MatchRound()) round->TimerPrepare = timeleft;
  if (cs) PlayOnCamera(cs->sStartRound);
}

void HUD::NoteDeath(int id) {
  RoundState* round = MatchRound();
  if (!round || id < 0 || id >= static_cast<int>(round->diedAt.size())) return;
  // Real time, as the server counts it: the game clock falls behind over a stalled frame.
  round->diedAt[static_cast<size_t>(id)] = Time::realtimeSinceStartup;
  if (PLC::IsLocal(id)) engine::Log("HUD - respawn in {:.1f} s", round->respawnSeconds);
}

void HUD::NoteSpawn(int id) {
  RoundState* round = MatchRound();
  if (!round || id < 0 || id >= static_cast<int>(round->diedAt.size())) return;
  float& at = round->diedAt[static_cast<size_t>(id)];
  if (at < 0.0f) return;
  // Seen to a tenth of a second; a pause of a minute or more is no respawn delay but a player
  // kept out of the round.
  float d = std::round((Time::realtimeSinceStartup - at) * 10.0f) / 10.0f;
  at = -1.0f;
  if (d <= 0.0f || d >= 60.0f) return;
  // Each message waits up to a frame before it is read, which mostly shortens what is seen: the
  // longest of the last few is the closest to the server's time, and a count that runs out a
  // little late does no harm (the respawn ends the death screen).
  round->seen[round->seenNext++ % round->seen.size()] = d;
  float longest = *std::max_element(round->seen.begin(), round->seen.end());
  if (longest == round->respawnSeconds) return;
  round->respawnSeconds = longest;
  engine::Log("HUD - respawn time {:.1f} s", longest);
}

void HUD::SetTimer(int timeleft, int timeleftVisual) {
  if (!cs) return;
  cs->tTimerRound = Time::time;
  cs->TimerRound = timeleft;
  if (RoundState* round = MatchRound()) round->sRoundTime = ClockText(std::max(timeleftVisual, 0));
}

void HUD::SetSplit(bool) {
  spliteffect = true;
  if (cs) PlayOnCamera(cs->sEndGame);
}

void HUD::UpdatePoints(int p0, int p1) {
  if (!cs) return;
  cs->points = {p0, p1};
  cs->sPointsProc = {std::to_string(p0) + "%", std::to_string(p1) + "%"};
  RoundState* round = MatchRound();
  if (!round) return;
  round->lead = 2;
  const Player* local = PLC::GetLocalPlayer();
  if (!local || p0 == p1) return;
  if (local->team == 0) round->lead = p0 > p1 ? 0 : 1;
  if (local->team == 1) round->lead = p1 > p0 ? 0 : 1;
}

void HUD::UpdateScore(int s0, int s1, int steam) {
  RoundState* round = MatchRound();
  if (!round) return;
  std::array<BaseColor, 4>& cScore = round->cScore;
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
    HUDMessage::AddSkill(m.kind, m.kind == 1 ? 0 : m.val);
  }
  // The radar skill reveals every enemy; the others refill the primary or heal, with their
  // effects in the pool.
  if (m.kind == 1) PLC::RevealEnemies(4.0f);
  Shooter::OnSkill(m.id, m.kind, m.ammo);
}

void HUD::recv_capture(const RecvCapture& m) {
  UpdatePoints(m.p0, m.p1);
  Map::UpdateCapture(m.pointsteam);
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
  // Everybody is put back at a round's start, however long ago they fell: not a respawn delay.
  RoundState* round = MatchRound();
  if (round) round->diedAt.fill(-1.0f);
  if (m.timeleft > 0)
    SetPrepare(m.timeleft);
  else if (round)
    round->TimerPrepare = 0;
  // Both times come from the server: their difference is taken in 64 bits, never overflowing.
  int64_t visual = static_cast<int64_t>(m.timeleft2) - m.timeleft;
  SetTimer(m.timeleft2, static_cast<int>(std::clamp<int64_t>(visual, 0, std::numeric_limits<int>::max())));
  // Grenades, mines and axes of the last round do not outlive it.
  for (int c : {GOP::kGrenade, GOP::kMine, GOP::kTomahawk}) GOP::KillClass(c);
  Map::StartRound(m.timeleft);
}

void HUD::recv_chat(const RecvChat& m) { HUDMessage::AddChat(m.id, m.msg, m.teamchat); }

void HUD::recv_gameend(const RecvGameEnd& m) {
  GUIResult::sExp = std::to_string(m.exp);
  GUIResult::sGold = std::to_string(m.gold);
  GUIResult::CopyData();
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
void HUD::recv_enthealth(const RecvEntHealth& m) {
  // Only a placed shield shows a health bar, for 2 s (half a second once it is broken).
  const PullObject* o = GOP::Get(m.uid);
  if (!o || !o->go || o->c != GOP::kShield) return;
  trEnt = m.uid;
  drawenttime = Time::time + (m.hp == 0 ? 0.5f : 2.0f);
  enthp = static_cast<float>(m.hp);
  entmaxhp = 100.0f;
}

void HUD::ResetStatics() {
  cs = nullptr;
  show = false;
  engine::RenderSettings::overlay = nullptr;
  spliteffect = false;
  cooldown = 30.0f;
  timeskill = 0.0f;
  trEnt.reset();
  drawenttime = 0.0f;
  enthp = 0.0f;
  entmaxhp = 1.0f;
  tDevDropMenu = 0.0f;
  tThink = 0.0f;
  showmenu = false;
  showshield = false;
  timeshield = 0.0f;
  showhint = false;
  hinttime = 0.0f;
  sHintMsg.clear();
  inFade = false;
  fadetime = fadesec = transparent = 0.0f;
}

// ---------------------------------------------------------------- drawing

void HUD::OnGUI() {
  // The vignette darkens the match's scene towards the rim: laid over the scene by the renderer,
  // at the scene's resolution, under the HUD.
  engine::RenderSettings::overlay = show ? tex.vig : nullptr;
  engine::RenderSettings::overlayColor = kB50;
  if (!show) return;
  const Player* local = PLC::GetLocalPlayer();
  const HUDLayout& l = layout;
  // The settings opened over the match cover it (the HUD would show through their panel), and
  // they draw the one top bar themselves.
  if (GUIOptions::show) return;
  if (Controll::inDeath || (local && local->health <= 0)) {
    DrawDeath();
  } else {
    if (int k = ScopeOf(WeaponInHand(local)); k >= 0) {
      // A scope picture is large (2048x1024): only the one of the rifle in hand is kept, taken
      // as the rifle comes up so that the first zoom does not wait for it.
      if (tex.scopeOf != k) {
        static const char* const kScopes[4] = {"GUI/sniper_scope", "GUI/sniper_scope2", "GUI/sniper_scope3",
                                               "GUI/sniper_scope4"};
        tex.scope = engine::Resources::Exists(kScopes[k]) ? engine::BuiltinAssets::Image(kScopes[k])
                                                              : TEX::GetTextureByName(kScopes[k]);
        tex.scopeOf = k;
      }
      if (Shooter::inZoom && tex.scope) GUI::DrawTexture({l.W / 2 - l.H, 0, 2 * l.H, l.H}, tex.scope);
    }
    DrawHealth(local);
    DrawWeapon(local);
    // The pause menu's buttons sit where the crosshair would be.
    if (!Shooter::inZoom && !showmenu) DrawCrosshair();
    if (hitmark && Time::time < hitmark_time + 0.1f)
      Tinted(l.rHitmark, tex.hitmark, kR50);
    else
      hitmark = false;
    DrawNames(local);
    if (Shooter::inReload && Time::time >= Shooter::reload_start && Time::time <= Shooter::reload_end && tex.reload) {
      float d = Shooter::reload_end - Shooter::reload_start, t = Time::time - Shooter::reload_start;
      float s = l.ReloadSide(t, d);
      GUI::DrawTextureWithTexCoords({l.W / 2 - s / 2, l.H / 2 - s / 2, s, s}, tex.reload,
                                    HUDLayout::ReloadCell(HUDLayout::ReloadFrame(t, d)));
    }
    if (drawkillname && Time::time < killnametime)
      DrawBanner(killnamemsg, l.Y(200), killnametime - 2.0f);
    else
      drawkillname = false;
    DrawSkill(local);
    DrawTopBar();
    DrawCaptureMarker();
    DrawTimed();
    DrawEntHealth();
  }
  DrawDamage();
  HUDMessage::_OnGUI();
  if (scorename && Time::time < scorenametimeend)
    DrawBanner(scorenamemsg, l.Y(120), scorenametime - 3.0f);
  else
    scorename = false;
  // The escape menu: on a touch screen the pause menu with continue, settings, debug and leave;
  // with a keyboard and mouse the top bar over the match with home, full screen, settings and
  // continue.
  if (showmenu) {
    if (ControllTouch::Visible())
      GUITop::DrawMenuMobile();
    else
      GUITop::DrawMenu(true);
  }
}

void HUD::DrawBanner(const std::string& text, float y, float start) {
  GUIM::DrawText({0, y, layout.W, layout.Y(40)}, text, 4, BaseColor::White, 0,
                 HUDLayout::BannerSize(Time::time, start), true);
}

void HUD::DrawDeath() {
  const HUDLayout& l = layout;
  GUI::DrawTexture({0, 0, l.W, l.Y(32)}, TEX::tBlack);
  GUI::DrawTexture({0, l.H - l.Y(32), l.W, l.Y(32)}, TEX::tBlack);
  float left = RespawnLeft(Controll::inDeath ? Controll::death_time : deathtime, Time::time);
  if (left >= 0.0f)
    GUIM::DrawText({0, l.H - l.Y(64), l.W, l.Y(32)}, fmt::format("{} {:.1f}", sRespawnWaiting, left), 4,
                   BaseColor::White, 0, 20, true);
}

void HUD::DrawHealth(const Player* local) {
  const HUDLayout& l = layout;
  GUIM::DrawText(l.rHud_hp, sHealth, 2, BaseColor::White, 0, 52, false);
  GUIM::DrawText(l.rHud_hp0, "/", 3, Controll::team == 0 ? BaseColor::Red : BaseColor::Blue, 0, 32, false);
  GUIM::DrawText(l.rHud_hp1, "HP", 3, BaseColor::LightGray2, 0, 32, false);
  if (!local) return;
  auto bar = HUDLayout::HealthBar(l.rHud_bar.x, l.rHud_bar.y, std::trunc(l.Y(42)), l.rHud_bar.height, local->maxhealth,
                                  health);
  if (!bar) return;
  TintedCut(bar->back, tex.healthbar2, bar->backUV, {0, 0, 0, 1});
  TintedCut(bar->fill, tex.healthbar2, bar->fillUV, kYellow);
  Rect track{bar->back.x, bar->back.yMax() + l.Y(4), bar->back.width, l.Y(6)};
  Tinted(track, TEX::tWhite, kTrWhite);
  if (armor > 0)
    Tinted({track.x, track.y, track.width * static_cast<float>(std::min(armor, 50)) / 50.0f, track.height},
           TEX::tWhite, GUIM::Color(BaseColor::Blue));
}

void HUD::DrawWeapon(const Player* local) {
  const HUDLayout& l = layout;
  int id = WeaponInHand(local);
  if (id < 0 || !local) return;
  const Weapon* w = Shooter::Get(id);
  if (w && w->classid != 5 && w->classid != 6) {
    GUIM::DrawText(l.rHud_ammo, w->sCurrclip, 2, BaseColor::White, 0, 52, false);
    GUIM::DrawText(l.rHud_ammo0, "/", 3, BaseColor::Orange, 0, 32, false);
    GUIM::DrawText(l.rHud_ammo1, w->sCurrammo, 3, BaseColor::LightGray2, 0, 32, false);
  }
  auto silhouette = [](int wid) -> engine::TexturePtr {
    const WeaponInv* inv = wid >= 0 ? GUIInv::GetWeapon(wid) : nullptr;
    return inv ? inv->WhiteIcon() : nullptr;
  };
  // The loadout's slots: 0 primary, 1 secondary, 2 special, 3 melee.
  int primary = local->wid[0], special = local->wid[2], melee = local->wid[3];
  if (id == melee) {
    if (primary != melee) Tinted(l.rWeaponInvert, silhouette(primary), glm::vec4(1.0f));
  } else {
    Tinted(l.rWeaponKnife, silhouette(melee), GUIM::Color(BaseColor::LightGray2));
    Tinted(l.rWeaponInvert, silhouette(id), glm::vec4(1.0f));
  }
  // The special weapon shows on its touch key while it is ready to be taken again.
  if (Time::time > Shooter::nextattack2)
    if (engine::TexturePtr t = silhouette(special)) {
      if (ControllTouch::Visible()) Tinted(ControllTouch::rSkill[ControllTouch::kSpecial], ControllTouch::tBack, kB25);
      Tinted(l.rSpecial, t, glm::vec4(1.0f));
    }
}

void HUD::DrawNames(const Player* local) {
  const HUDLayout& l = layout;
  const engine::GameObject* body = Controll::goControll();
  std::array<bool, 10> drawn{};
  for (int i = 0; i < PLC::MAX_PLAYERS && local && body; ++i) {
    const Player* p = PLC::GetPlayer(i);
    // A player that is down (or not shown) has no tag over the place it fell.
    if (!p || !p->po || !p->po->go || p->po->hiderender || PLC::IsLocal(i) || !p->visible || p->health <= 0) continue;
    const glm::vec3 at = p->currPos + glm::vec3(0.0f, 2.2f, 0.0f);
    auto anchor = Project(l, at, body->transform.position(), p->currPos);
    auto tag = anchor ? l.NameTagAt(*anchor, p->maxhealth, p->health) : std::nullopt;
    if (!tag) continue;
    const bool mate = p->team == local->team;
    GUIM::DrawText(tag->name, p->playername, 4, mate ? BaseColor::White : BaseColor::Orange, 0, 10, false);
    if (tag->bar) {
      TintedCut(tag->bar->back, tex.healthbar, tag->bar->backUV, {0, 0, 0, 1});
      TintedCut(tag->bar->fill, tex.healthbar, tag->bar->fillUV,
                mate ? glm::vec4(1.0f) : GUIM::Color(BaseColor::Orange));
    }
    if (p->mark) Tinted(tag->arrow, tex.arrow, GUIM::Color(BaseColor::Red));
    drawn[static_cast<size_t>(i)] = true;
    if (PLC::trace && !tagDrawn[static_cast<size_t>(i)])
      engine::Log("HUD ~ name tag {} \"{}\" {} at {:.0f} {:.0f}", i, p->playername, mate ? "team mate" : "enemy",
                  anchor->x, anchor->y);
  }
  if (PLC::trace)
    for (int i = 0; i < PLC::MAX_PLAYERS; ++i)
      if (tagDrawn[static_cast<size_t>(i)] && !drawn[static_cast<size_t>(i)]) engine::Log("HUD ~ name tag {} gone", i);
  tagDrawn = drawn;
}

void HUD::DrawCaptureMarker() {
  const engine::GameObject* zone = Map::cs ? Map::cs->goCapture.get() : nullptr;
  const engine::GameObject* body = Controll::goControll();
  if (!zone || !body || !engine::Camera::main) return;
  const HUDLayout& l = layout;
  const glm::vec3 z = zone->transform.position();
  const float d = glm::distance(body->transform.position(), z);
  if (!std::isfinite(d)) return;
  const HUDLayout::Marker m = l.CaptureMarker(d, engine::Camera::main->WorldToScreenPoint(z + glm::vec3(0, 1, 0)));
  Tinted(m.icon, tex.capture, CaptureColor(pointsteam));
  if (m.text)
    GUIM::DrawText(*m.text, fmt::format("ЦЕЛЬ\n{}м", std::lround(d)), 4, BaseColor::White, 0, 12, false);
}

void HUD::DrawEntHealth() {
  if (!trEnt || Time::time > drawenttime) return;
  const PullObject* o = GOP::Get(*trEnt);
  const engine::GameObject* go = o ? o->go.get() : nullptr;
  const engine::Camera* cam = engine::Camera::main;
  if (!go || !cam || !cam->transform()) return;
  const glm::vec3 top = go->transform.position() + glm::vec3(0.0f, 2.2f, 0.0f);
  auto at = Project(layout, top, cam->transform()->position(), top);
  if (!at) return;
  const HUDLayout::EntityBar b = layout.EntityBarAt(*at, enthp, entmaxhp);
  GUI::DrawTexture(b.back, TEX::tGray32);
  if (b.fill.width > 0.0f) GUI::DrawTexture(b.fill, TEX::tWhite);
}

void HUD::DrawCrosshair() {
  if (crosshair_size > 0 && Time::time > crosshair_time) {
    --crosshair_size;
    crosshair_time += 0.02f;
  }
  Tinted(layout.rCrosshair[static_cast<size_t>(std::clamp(crosshair_size, 0, 6))], tex.crosshair, kA50);
}

void HUD::DrawSkill(const Player* local) {
  const HUDLayout& l = layout;
  const auto& progress = GUIInv::tProgress;
  int k = HUDLayout::SkillStep(timeskill, Time::time, cooldown);
  if (k >= 20) {
    // Class 3 has no skill; a class id from the server outside the pictures draws nothing.
    if (!local || local->classid < 0 || local->classid >= static_cast<int>(tex.skill.size())) return;
    Tinted(l.rSkillFull0, tex.skill[static_cast<size_t>(local->classid)], glm::vec4(1.0f));
    Tinted(l.rSkillFull1, progress[0], GUIM::Color(BaseColor::Yellow));
    return;
  }
  if (k > 0 && static_cast<size_t>(k) < progress.size()) Tinted(l.rSkillEmpty, progress[static_cast<size_t>(k)], kCC);
  GUI::color = kCT;
  GUIM::DrawText(l.rSkillEmpty, std::to_string(k * 5), 4, BaseColor::White, 0, 24, false);
  GUI::color = glm::vec4(1.0f);
}

void HUD::DrawTopBar() {
  const HUDLayout& l = layout;
  for (const Rect& r : l.rProgressBar) Tinted(r, tex.progress, kC50);
  const RoundState& round = Match::CurrentRound();
  GUIM::DrawText(l.rTimer, round.sRoundTime, 5, BaseColor::Yellow, 0, 20, false);
  GUIM::DrawText(l.rTimerInfo, sLead[static_cast<size_t>(std::clamp(round.lead, 0, 2))], 4, BaseColor::White, 0, 16, false);
  for (int k = 0; k < 2; ++k) {
    const Rect& bar = l.rProgressBar[static_cast<size_t>(k)];
    float f = HUDLayout::ProgressFraction(points[static_cast<size_t>(k)]);
    TintedCut(l.ProgressLine(k, points[static_cast<size_t>(k)]), tex.progressLine, {0, 0, f, 1},
              GUIM::Color(k == 0 ? BaseColor::Red : BaseColor::Blue));
    GUIM::DrawText({bar.x, bar.y + l.Y(22), bar.width, l.Y(20)}, sPointsProc[static_cast<size_t>(k)], 4,
                   BaseColor::White, 0, 14, false);
  }
}

void HUD::DrawTimed() {
  const HUDLayout& l = layout;
  const float now = Time::time;
  if (Match::CurrentRound().TimerPrepare != 0) GUIM::DrawText({0, l.Y(230), l.W, l.Y(40)}, sPrepareTime, 4, BaseColor::White, 0, 36, true);
  if (spliteffect) {
    GUI::DrawTexture({0, 0, l.W, l.Y(200)}, TEX::tBlack);
    GUI::DrawTexture({0, l.H - l.Y(200), l.W, l.Y(200)}, TEX::tBlack);
  }
  if (inFade) {
    if (now > fadetime || !(fadesec > 0.0f)) {
      inFade = false;
    } else {
      glm::vec4 c = fadecolor;
      c.a = (fadetime - now) / fadesec * transparent;
      Tinted(l.rVig, TEX::tWhite, c);
    }
  }
  if (showhint && now < hinttime)
    GUIM::DrawText({0, l.Y(520), l.W, l.Y(32)}, sHintMsg, 4, BaseColor::White, 0, 20, true);
  else
    showhint = false;
  if (showshield && now < timeshield) {
    Rect icon{l.W / 2 - l.Y(32), std::floor(l.H / 2) + l.Y(120), l.Y(64), l.Y(64)};
    Tinted(icon, tex.shield, glm::vec4(1.0f));
    GUIM::DrawText(icon, fmt::format("{:.1f}", timeshield - now), 4, BaseColor::Black, 0, 20, false);
    GUIM::DrawText({icon.x - l.Y(64), icon.yMax(), l.Y(64) + l.Y(128), l.Y(28)}, sProtection, 4, BaseColor::White, 0,
                   16, false);
  } else {
    showshield = false;
  }
}

void HUD::DrawDamage() {
  for (const HUDDamage& d : dmglist) {
    auto n = layout.DamageNumber(Time::time, d.time);
    if (!n || d.damage.empty()) continue;
    GUIM::DrawText(n->r, d.damage, 4, BaseColor::Red, 0, static_cast<float>(n->size), false);
  }
}
