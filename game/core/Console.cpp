#include "game/core/Console.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Prefs.h"
#include "engine/core/Settings.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Utf8.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Overdraw.h"
#include "engine/scene/Scene.h"
#include "game/content/CLoader.h"
#include "game/content/Map.h"
#include "game/core/DemoPlayer.h"
#include "game/economy/GUIInv2.h"
#include "game/economy/SkinInv.h"
#include "game/economy/WeaponInv.h"
#include "game/gui/GUIM.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDMessage.h"
#include "game/economy/GUIInv.h"
#include "game/menus/GUILobby.h"
#include "game/menus/Screens.h"
#include "game/menus/GUIMain.h"
#include "game/gui/TEX.h"
#include "game/net/Client.h"
#include "game/net/MasterClient.h"
#include "game/player/Controll.h"
#include "game/player/GUIOptions.h"
#include "game/player/Spectator.h"
#include "game/state/Match.h"
#include "game/world/PLC.h"

namespace {

void PushCapped(std::deque<std::string>& list, const std::string& line) {
  list.push_back(line);
  while (list.size() > Console::kMaxLines) list.pop_front();
}

// Numbers typed on the console: an optional sign and the whole word, nothing around it.
std::optional<int> ParseInt(const std::string& w) {
  std::string_view s = w;
  if (s.size() > 1 && s[0] == '+' && s[1] != '-') s.remove_prefix(1);
  int v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<float> ParseFloat(const std::string& w) {
  std::string_view s = w;
  if (s.size() > 1 && s[0] == '+' && s[1] != '-') s.remove_prefix(1);
  float v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

using W = Console::Words;
using Args = const std::vector<std::string>&;

void CmdShowFps(Args w) {
  if (auto n = ParseInt(w[1])) Console::showfps = *n == 1;
}

// The renderer's overdraw view, and its figure once a second while it is on.
void CmdOverdraw(Args w) {
  if (auto n = ParseInt(w[1])) engine::Overdraw::show = *n == 1;
}

void CmdFpsMax(Args w) {
  if (auto n = ParseInt(w[1])) engine::Application::targetFrameRate = *n > 29 ? *n : 30;
}

// The sensitivities persist for the next start; here they also go into Controll.sens and
// Controll.zoomsens once the local player controller exists.
void CmdSens(Args w) {
  if (auto v = ParseFloat(w[1])) {
    Controll::sens = *v;
    engine::Prefs::SetFloat("sens", *v);
  }
}

void CmdZoomSens(Args w) {
  if (auto v = ParseFloat(w[1])) {
    Controll::zoomsens = *v;
    engine::Prefs::SetFloat("zoomsens", *v);
  }
}

void CmdQuit(Args) { engine::Application::Quit(); }

// Network shortcuts: the two links and the menu shell around them.
void CmdMenu(Args) { Controll::DropMenu(); }
void CmdMmStart(Args) {
  if (MasterClient::cs) MasterClient::cs->send_play(1, 0);
}
void CmdMmStop(Args) {
  if (MasterClient::cs) MasterClient::cs->send_play(0, 0);
}
// The game server of the settings game.host and game.port (127.0.0.1:25000 unless set).
void CmdDc(Args) {
  Client::UseServerOfSettings();
  GUIMain::Connect();
}
// A made-up kill-feed line with a random weapon of the catalogue.
void CmdHd(Args) {
  int w = engine::Random::Range(0, static_cast<int>(GUIInv::weapon.size()) - 1);
  if (Match* match = Match::Current())
    match->AddDeath({"<color=#76d0ff>Attacker</color>", "<color=#ffbd76>Victim</color>", w, engine::Time::time});
}
// The results screen over whatever is shown.
void CmdResult(Args) {
  GUIMain::HideAll();
  Screens::Show(Screen::Result);
}
// The test ground on top of whatever is shown, then the local game server as "dc".
void CmdPoligon(Args w) {
  engine::Scene::LoadAdditive("test");
  CmdDc(w);
}
void CmdDc2(Args) {
  Client::IP = engine::Settings::GetString("lan.host");
  Client::PORT = 25000;
  GUIMain::Connect();
}
// Leaves the match for the main menu (also run by the game link when it cannot go on). The HUD's
// score banner and the loading screen are reset here once they exist.
void CmdDropMenu(Args) {
  Controll::DropMenu();
  Screens::Show(Screen::Main);
  HUD::SetScoreName("", 1.0f);
}
// Frees the spectator from its viewpoint to fly with the keys and the mouse.
void CmdSpec(Args) { Spectator::freeze = false; }
// In the offline test game: the local player appears at (x, 64, z) and falls to the ground.
void CmdTp(Args w) {
  if (!PLC::localgame) return;
  auto x = ParseFloat(w[1]), z = ParseFloat(w[2]);
  if (!x || !z || !std::isfinite(*x) || !std::isfinite(*z)) {
    Console::Log("tp: two numbers x z");
    return;
  }
  // No server reports health in the offline game: the player is alive from its first spawn.
  if (const Player* p = PLC::GetPlayer(0); p && p->health <= 0) PLC::Health(0, 100, 0);
  PLC::Spawn(0, {*x, 64.0f, *z}, 0.0f);
}
void CmdSkipAuth(Args) { GUIMain::auth = true; }
void CmdStatus(Args) {
  Console::Log("players online: " + (GUIMain::sInfo.empty() ? std::string("unknown") : GUIMain::sInfo));
}

// A test lobby of four members, one of each class.
void CmdLobby(Args) {
  GUILobby::pl = {{1, "TESTER1", 0, 0}, {2, "TESTER2", 1, 1}, {3, "TESTER3", 0, 2}, {4, "TESTER4", 1, 3}};
  Screens::Show(Screen::Lobby);
}

// The hosting page's functions (the web build's page; a desktop build has none, and the call is
// only reported): jscall calls the page's function of that name, order its order hook.
void CmdJsCall(Args w) {
  if (!engine::Host::CallPage(w[1], "")) Console::Log("jscall " + w[1] + ": no host page to call");
}
void CmdOrder(Args w) {
  auto n = ParseInt(w[1]);
  if (!n || *n < 0 || *n > 5) {
    Console::Log("order: a number 0..5");
    return;
  }
  if (!engine::Host::CallPage("order", std::to_string(*n))) Console::Log("order " + std::to_string(*n) + ": no host page to call");
}

void CmdDump(Args) {
  auto name = [](const auto* p) { return p ? p->localname : std::string(); };
  Console::Log("<color=red>set dump:</color>");
  for (const WeaponSet& s : GUIInv2::weaponset)
    Console::Log("PRIMARY <color=yellow>" + name(s.primary) + "</color> SECONDARY <color=yellow>" + name(s.secondary) +
                 "</color> SPECIAL <color=yellow>" + name(s.special) + "</color> MELEE <color=yellow>" +
                 name(s.melee) + "</color>");
  Console::Log("<color=red>skin dump:</color>");
  for (const WeaponSet& s : GUIInv2::weaponset)
    Console::Log("PRIMARY <color=yellow>" + name(s.skin_primary) + "</color> SECONDARY <color=yellow>" +
                 name(s.skin_secondary) + "</color> SPECIAL <color=yellow>" + name(s.skin_special) +
                 "</color> MELEE <color=yellow>" + name(s.skin_melee) + "</color>");
}

// Several commands a line, so that the whole list fits in the console's 32 lines.
void CmdHelp(Args) {
  std::string line;
  for (const Console::CommandDef& c : Console::Commands()) {
    std::string u = Console::Usage(c);
    if (!line.empty() && line.size() + 2 + u.size() > 96) {
      Console::Log(line);
      line.clear();
    }
    line += (line.empty() ? "" : ", ") + u;
  }
  if (!line.empty()) Console::Log(line);
}
void CmdCmd(Args w) {
  if (Client::cs) Client::cs->send_command(w[1]);
}
void CmdRcon(Args w) {
  if (MasterClient::cs) MasterClient::cs->send_rcon(w.size() == 3 ? w[1] + " " + w[2] : w[1]);
}

// The download cache belongs to the content loader; the console asks it and reports.
void CmdClearCache(Args) {
  std::string why = CLoader::ClearCache();
  Console::Log(why.empty() ? "cache cleaned" : "cache not cleaned: " + why);
}

// Developer map load: the map pack from the locally built packs (bin/Maps/data, file address),
// then a local game with no server.
void CmdMap(Args w) {
  std::string version = w.size() == 3 ? w[2] : CLoader::map_version;
  GUIMain::HideAll();
  GUIMain::SetActive(false);
  GUIMain::SetActiveCamera(false);
  std::string host = "file://";
  std::string data = engine::Application::DataPath();
  size_t start = 0;
  while (true) {
    size_t slash = data.find('/', start);
    if (slash == std::string::npos) break;  // the last part (the data folder itself) is left out
    host += data.substr(start, slash - start) + "//";
    start = slash + 1;
  }
  CLoader::host = host + "Maps";
  CLoader::ext = engine::Settings::GetString("content.mapext");
  Map::mapname = w[1];
  Map::gamemode = 0;
  Map::loading = true;
  CLoader::LoadLevel(w[1], version);
  PLC::localgame = true;
  if (PLC::cs) PLC::cs->localID = 0;
  PLC::Create(0, "PLAYER", 1);
}

void CmdVsync(Args w) {
  auto n = ParseInt(w[1]);
  if (!n) return;
  engine::Application::vSyncCount = *n;
  Console::Log("set vsync = " + std::to_string(*n));
}

// An input script that starts now, for input that must follow something seen on the console.
void CmdInput(Args w) {
  std::string error = engine::InputScripts::StartFile(w[1], engine::Time::Now());
  if (!error.empty()) Console::Log("input: " + error);
}

void CmdPatch(Args) { Console::Log("<color=red>Application patch: </color>" + engine::Application::DataPath()); }

// Developer switches of the avatars and the physics.
void CmdAnim(Args w) { PLC::DebugAnimation(0, w[1]); }
void CmdAnimState(Args w) {
  if (auto n = ParseInt(w[1])) PLC::DebugAnimationState(0, *n);
}
void CmdPtest1(Args) {
  bool& v = engine::QueryFilter::defaultHitBackFaces;
  v = !v;
  Console::Log(std::string("Physics.queriesHitBackfaces ") + (v ? "True" : "False"));
}
void CmdRb(Args) {
  Console::Log("rb added");
  if (engine::GameObject* map = engine::GameObject::Find("map"))
    if (!map->GetComponent<engine::Rigidbody>()) {
      auto* rb = map->AddComponent<engine::Rigidbody>();
      rb->isKinematic = true;
      rb->useGravity = false;
    }
}

// Demos: what the playback and the recorder answer goes to the console.
void Say(const std::string& line) {
  if (!line.empty()) Console::Log(line);
}
void CmdRecord(Args w) { Say(DemoPlayer::Record(w[1])); }
void CmdStopRecord(Args) { Say(DemoPlayer::StopRecord()); }
void CmdDemo(Args w) { Say(DemoPlayer::Play(w[1])); }

// "module" is accepted and does nothing.
void CmdNothing(Args) {}

// Every console command with its word-count rule. A null handler marks a command whose target
// (a screen, a link, the roster) is not built yet: it is recognised and does nothing.
constexpr Console::CommandDef kCommands[] = {
    {"showfps", W::Exactly(2), CmdShowFps},
    {"overdraw", W::Exactly(2), CmdOverdraw},
    {"jscall", W::Exactly(2), CmdJsCall},
    {"fps_max", W::Exactly(2), CmdFpsMax},
    {"sens", W::Exactly(2), CmdSens},
    {"zoomsens", W::Exactly(2), CmdZoomSens},
    {"quit", W::Any(), CmdQuit},
    {"clearcache", W::Any(), CmdClearCache},
    {"vsync", W::Exactly(2), CmdVsync},
    {"menu", W::Any(), CmdMenu},
    {"lobby", W::Any(), CmdLobby},
    {"mmstart", W::Any(), CmdMmStart},
    {"mmstop", W::Any(), CmdMmStop},
    {"module", W::Any(), CmdNothing},
    {"result", W::Any(), CmdResult},
    {"dc", W::Any(), CmdDc},
    {"dc2", W::Any(), CmdDc2},
    {"poligon", W::Any(), CmdPoligon},
    {"dropmenu", W::Any(), CmdDropMenu},
    {"spec", W::Any(), CmdSpec},
    {"skipauth", W::Any(), CmdSkipAuth},
    {"hd", W::Any(), CmdHd},
    {"status", W::Any(), CmdStatus},
    {"anim", W::Exactly(2), CmdAnim},
    {"animstate", W::Exactly(2), CmdAnimState},
    {"ptest1", W::Any(), CmdPtest1},
    {"rb", W::Any(), CmdRb},
    {"order", W::Exactly(2), CmdOrder},
    {"cmd", W::Exactly(2), CmdCmd},
    {"rcon", {2, 3}, CmdRcon},
    {"patch", W::Any(), CmdPatch},
    {"dump", W::Any(), CmdDump},
    {"map", {2, 3}, CmdMap},
    {"tp", W::Exactly(3), CmdTp},
    {"input", W::Exactly(2), CmdInput},
    {"record", W::Exactly(2), CmdRecord},
    {"stoprecord", W::Exactly(1), CmdStopRecord},
    {"demo", W::Exactly(2), CmdDemo},
    {"demo_pause", W::Exactly(1), [](Args) { DemoPlayer::Pause(); }},
    {"demo_speed", W::Exactly(2), [](Args w) { DemoPlayer::Speed(w[1]); }},
    {"demo_skip", W::Exactly(2), [](Args w) { DemoPlayer::Skip(w[1]); }},
    {"demo_view", {2, 3}, [](Args w) { DemoPlayer::SetView(w[1], w.size() > 2 ? w[2] : ""); }},
    {"help", W::Any(), CmdHelp},
};

}  // namespace

std::span<const Console::CommandDef> Console::Commands() { return kCommands; }

std::string Console::Usage(const CommandDef& c) {
  std::string words;
  if (c.words.max >= (1 << 30))
    words = "any words";
  else if (c.words.min == c.words.max)
    words = std::to_string(c.words.min) + (c.words.min == 1 ? " word" : " words");
  else
    words = std::to_string(c.words.min) + "-" + std::to_string(c.words.max) + " words";
  return std::string(c.name) + " (" + words + ")" + (c.run ? "" : " - not available yet");
}

void Console::Log(const std::string& msg) {
  // The console shows what the log holds: one line, control characters escaped.
  std::string line = engine::utf8::EscapeControls(msg);
  engine::log::Write(line);
  PushCapped(loglist, std::move(line));
}

void Console::Command(const std::string& cmd) { ParsingCommand(cmd); }

std::vector<std::string> Console::SplitWords(const std::string& cmd) {
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t sp = cmd.find(' '); sp != std::string::npos; sp = cmd.find(' ', start)) {
    words.push_back(cmd.substr(start, sp - start));
    start = sp + 1;
  }
  words.push_back(cmd.substr(start));
  return words;
}

void Console::ParsingCommand(const std::string& cmd) {
  PushCapped(loglist, engine::utf8::EscapeControls(cmd));
  PushCapped(cmdlist, cmd);
  cmdoffset = -1;
  engine::log::Write(cmd);

  std::vector<std::string> words = SplitWords(cmd);
  if (const CommandDef* c = Find(words)) {
    if (c->run) c->run(words);
    return;
  }
  // Said on the console and in the log, so a typo (in --exec too) never passes for a command.
  if (words[0].empty()) return;
  bool known = false;
  for (const CommandDef& c : kCommands) known = known || c.name == words[0];
  Log(known ? words[0] + ": wrong number of words" : "unknown command: " + words[0]);
}

const Console::CommandDef* Console::Find(const std::vector<std::string>& words) {
  if (words.empty()) return nullptr;
  int n = static_cast<int>(words.size());
  for (const CommandDef& c : kCommands)
    if (c.name == words[0]) return n >= c.words.min && n <= c.words.max ? &c : nullptr;
  return nullptr;
}

bool Console::AcceptsChar(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
         c == '.' || c == '_' || c == '/';
}

// A frame of no measurable length (the first frame, a frozen clock) says nothing about the rate
// and would divide by zero, so it is not counted.
void Console::StepFps(float dt) {
  if (dt <= 0.0f) return;
  timeleft -= dt;
  accum += 1.0f / dt;
  ++frames;
  if (timeleft > 0.0f) return;
  float fps = accum / static_cast<float>(frames);
  fps_text = fmt::format("FPS {:.0f}", fps);
  fps_color = fps < 25.0f ? BaseColor::Red : fps < 50.0f ? BaseColor::Yellow : BaseColor::Green;
  accum = 0.0f;
  frames = 0;
  timeleft = updateInterval;
}

bool Console::HistoryUp() {
  if (cmdlist.empty()) return false;
  cmdoffset = std::min(cmdoffset + 1, static_cast<int>(cmdlist.size()) - 1);
  command = cmdlist[cmdlist.size() - 1 - static_cast<size_t>(cmdoffset)];
  return true;
}

bool Console::OnKey(Key key, bool pressed) {
  switch (key) {
    case Key::Minus:
    case Key::Equals:
      if (pressed) GUIOptions::ToggleFullScreen();
      return false;
    case Key::L:
      if (pressed) Controll::SetLockCursor(!Controll::lockcursor);
      return false;
    case Key::F6:
      if (!pressed) engine::Log("Console - F6");
      return false;
    case Key::F10:
      if (pressed) return false;
      if (swallowF10Release_) {
        swallowF10Release_ = false;
      } else {
        ToggleActive();
      }
      return true;
    default:
      return false;
  }
}

bool Console::OnInputKey(Key key) {
  switch (key) {
    case Key::Return:
    case Key::KeypadEnter: {
      std::string line = std::move(command);
      command.clear();
      ParsingCommand(line);
      return true;
    }
    case Key::Up:
      HistoryUp();
      return false;
    case Key::F10:
      command.clear();
      SetActive(false);
      swallowF10Release_ = true;
      return true;
    default:
      return false;
  }
}

// While the input line is open, Minus, Equals and L are being typed ("fps_max", "-1", "l"), so
// they only work as hot keys with the console closed.
void Console::Update() {
  using engine::Input;
  using engine::KeyCode;
  if (!show) {
    if (Input::GetKeyDown(KeyCode::Minus)) OnKey(Key::Minus, true);
    if (Input::GetKeyDown(KeyCode::Equals)) OnKey(Key::Equals, true);
    if (Input::GetKeyDown(KeyCode::L)) OnKey(Key::L, true);
  }
  if (Input::GetKeyUp(KeyCode::F6)) OnKey(Key::F6, false);
  if (Input::GetKeyUp(KeyCode::F10) && OnKey(Key::F10, false)) return;
  if (showfps) StepFps(engine::Time::unscaledDeltaTime);
  if (engine::Overdraw::show && (overdrawLogIn -= engine::Time::unscaledDeltaTime) <= 0.0f) {
    engine::Log("Renderer - overdraw {:.2f} fragments per pixel", engine::Overdraw::perPixel);
    overdrawLogIn = 1.0f;
  }
}

void Console::LoadEnd() {
  cs = this;
  tblack = TEX::GetTextureByName("black");
  OnResize();
}

void Console::OnResize() {
  rblack = {0, 0, static_cast<float>(engine::Screen::width), static_cast<float>(engine::Screen::height) * 0.5f};
}

void Console::OnGUI() {
  using engine::GUI;
  using engine::KeyCode;
  float w = static_cast<float>(engine::Screen::width), h = static_cast<float>(engine::Screen::height);
  if (showfps)
    GUIM::DrawText({w - GUIM::YRES(80), GUIM::YRES(100), GUIM::YRES(50), GUIM::YRES(14)}, fps_text, 0, fps_color, 0, 20,
                   true);
  if (engine::Overdraw::show)
    GUIM::DrawText({w - GUIM::YRES(160), GUIM::YRES(120), GUIM::YRES(130), GUIM::YRES(14)},
                   fmt::format("OVERDRAW {:.2f}", engine::Overdraw::perPixel), 0, BaseColor::White, 0, 20, true);
  if (!show) return;
  GUI::depth = -5;
  // The console is not below the GUI root, so it follows a resize itself.
  if (rblack.width != w || rblack.height != h * 0.5f) OnResize();
  GUI::color = {1, 1, 1, 0.75f};
  GUI::DrawTexture(rblack, tblack ? tblack : TEX::tBlack);
  GUI::color = glm::vec4(1.0f);
  float y = h * 0.5f - 46;
  for (auto it = loglist.rbegin(); it != loglist.rend(); ++it, y -= GUIM::YRES(18))
    GUIM::DrawText({4, y, w - 8, 24}, *it, 0, BaseColor::Gray, 0, 12, false);

  // Characters the input line refuses are taken out of the typed text before the field sees it.
  std::string& typed = GUI::typedText();
  std::string kept;
  for (size_t i = 0; i < typed.size();) {
    size_t start = i;
    if (AcceptsChar(engine::NextCodePoint(typed, i))) kept.append(typed, start, i - start);
  }
  typed = kept;
  GUIM::DrawEdit({4, h * 0.5f - 28, w - 8, 24}, command, 0, BaseColor::White, 0, 16, true);

  if (GUI::KeyPressed(KeyCode::Return) || GUI::KeyPressed(KeyCode::KeypadEnter)) {
    GUI::UseKey(KeyCode::Return);
    GUI::UseKey(KeyCode::KeypadEnter);
    OnInputKey(Key::Return);
  } else if (GUI::KeyPressed(KeyCode::UpArrow)) {
    OnInputKey(Key::Up);
    if (!cmdlist.empty()) GUI::MoveCaretToEnd();
  } else if (GUI::KeyPressed(KeyCode::F10)) {
    GUI::UseKey(KeyCode::F10);
    OnInputKey(Key::F10);
  }
}

void Console::ResetStatics() {
  cs = nullptr;
  show = false;
  loglist.clear();
  cmdlist.clear();
  cmdoffset = -1;
  showfps = false;
  engine::Overdraw::show = false;
}

// ---------------------------------------------------------------- handlers of the master link

void Console::recv_rcon(const mastermsg::RecvRcon& m) { Console::Log(m.text); }
