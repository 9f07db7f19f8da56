/*
 * Plays recorded messages back into the game against a clock of its own. EarlyUpdate reads the
 * keys and calls Step, which advances the clock and dispatches the records that have come due, in
 * file order, either to the client's message handler or to the recorded player's body and camera.
 * LateUpdate lets ApplyView choose between the player's camera and the spectator's. Play replaces
 * the running match with a new one for the playback, and a playback left without a match is ended
 * in EarlyUpdate.
 */
#include "game/core/DemoPlayer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "game/content/Map.h"
#include "game/hud/HUDLoader.h"
#include "game/menus/GUIMain.h"
#include "game/menus/Screens.h"
#include "game/net/Client.h"
#include "game/player/Controll.h"
#include "game/player/OrbitCamera.h"
#include "game/player/Spectator.h"
#include "game/state/Match.h"
#include "game/world/PLC.h"

using engine::Input;
using engine::KeyCode;

namespace {

const char* ViewName(DemoPlayback::View v) {
  switch (v) {
    case DemoPlayback::View::FirstPerson: return "first person";
    case DemoPlayback::View::Follow: return "following";
    case DemoPlayback::View::Free: return "free";
  }
  return "";
}

// Accepts a word when the whole of it is one finite number: "0.5" gives 0.5, while "0.5x" fails
// because parsing stops before the end. from_chars also reads "inf" and "nan", hence the isfinite
// test.
std::optional<float> Number(const std::string& w) {
  float v = 0.0f;
  auto r = std::from_chars(w.data(), w.data() + w.size(), v);
  if (w.empty() || r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The recorded player's own position report moves its body and turns its view as it did.
void ApplyOwnPosition(std::span<const uint8_t> msg) {
  const gamemsg::SendPos p = DecodeMessage<gamemsg::SendPos>(msg);
  if (!std::isfinite(p.rx) || !std::isfinite(p.ry) || !std::isfinite(p.rz) || !std::isfinite(p.lx) || !std::isfinite(p.ly))
    return;
  if (engine::CharacterMotor* m = Controll::motor()) {
    m->SetPosition({p.rx, p.ry, p.rz});
    m->SetRotation(glm::angleAxis(glm::radians(p.ly), glm::vec3(0.0f, 1.0f, 0.0f)));
    m->motor.SetVelocity(glm::vec3(0.0f));
  }
  if (OrbitCamera* rig = Controll::oc()) {
    rig->targetPitch = p.lx;
    const float yaw = glm::radians(p.ly);
    // A yaw of 0 faces +Z and 90 degrees gives (1, 0, 0), the same turn about Y as the motor's
    // rotation above.
    rig->planarDirection = {std::sin(yaw), 0.0f, std::cos(yaw)};
  }
}

}  // namespace

// ---------------------------------------------------------------- the playback

void DemoPlayback::Dispatch(const demo::Record& r) {
  if (r.source == demo::Source::Server)
    Client::ProcessData(r.message);
  else
    ApplyOwnPosition(r.message);
}

void DemoPlayback::DispatchUntil(double ms) {
  // A handler may end the match (and with it this playback): stop at once then.
  while (next < file.records.size() && file.records[next].ms <= ms && Current() == this) Dispatch(file.records[next++]);
}

void DemoPlayback::Step(float dt) {
  // The map's download and set-up hold the clock, so the match starts once there is a map.
  if (!paused && !Map::loading) clockMs += static_cast<double>(dt) * 1000.0 * speed;
  DispatchUntil(clockMs);
  if (Current() != this) return;
  const double last = file.records.empty() ? 0.0 : file.records.back().ms;
  // With the last record at 60000 ms the playback leaves once the clock passes 66000; a file
  // without records counts from 0 and leaves after 6 s of demo time.
  if (next >= file.records.size() && clockMs > last + kTailMs) {
    engine::Log("Demo - {} played to its end", path);
    Controll::DropMenu();
    End();
  }
}

void DemoPlayback::Skip(double ms) {
  // Dispatched records cannot be taken back, so a negative jump counts as 0. The pause is not
  // consulted, which lets the viewer step ahead while the clock stands.
  clockMs += std::max(0.0, ms);
  DispatchUntil(clockMs);
  engine::Log("Demo - at {:.1f} s", clockMs / 1000.0);
}

void DemoPlayback::SetSpeed(float s) {
  speed = std::clamp(s, kMinSpeed, kMaxSpeed);
  engine::Log("Demo - speed {}x", speed);
}

void DemoPlayback::NextView() {
  view = view == View::FirstPerson ? View::Follow : view == View::Follow ? View::Free : View::FirstPerson;
  if (view == View::Free) Spectator::freeze = false;
  engine::Log("Demo - view {}", ViewName(view));
}

void DemoPlayback::NextPlayer() {
  for (int i = 1; i <= PLC::MAX_PLAYERS; ++i) {
    // Starts one past the current id and wraps round: from 3 it tries 4 upwards, then 0 to 3, so a
    // lone player stays followed. From -1 it begins at 1 and tries 0 last. If nobody qualifies,
    // follow keeps its value.
    const int id = (std::max(follow, 0) + i) % PLC::MAX_PLAYERS;
    if (const Player* p = PLC::GetPlayer(id); p && p->po) {
      follow = id;
      engine::Log("Demo - following {} ({})", id, p->playername);
      return;
    }
  }
}

void DemoPlayback::ApplyView() {
  const bool own = view == View::FirstPerson && Controll::isActive();
  if (engine::GameObject* cam = Controll::goCamera()) cam->SetActive(own);
  if (own) {
    Spectator::Destroy();
    return;
  }
  // The map's viewpoint until the recorded player is in the round.
  if (view == View::FirstPerson) return;
  if (!Spectator::isActive()) {
    if (Map::loading) return;
    // Rebuilt (a spawn of the recorded player takes it away): where the view last was.
    Spectator::Create();
    Spectator::freeze = view != View::Free;
    if (engine::GameObject* root = Spectator::goControll()) root->transform.localPosition = Spectator::pos;
  }
  if (view == View::Free) {
    // Saves where the viewer has flown to, so that a rebuilt spectator resumes there.
    if (engine::GameObject* root = Spectator::goControll()) Spectator::pos = root->transform.localPosition;
    return;
  }
  Spectator::freeze = true;
  const Player* p = PLC::GetPlayer(follow);
  if (!p || !p->po) {
    NextPlayer();
    p = PLC::GetPlayer(follow);
  }
  if (!p || !p->po) return;
  // Behind the player's back and over its head, looking down at it; nearer where the map is in
  // the way.
  const float yaw = glm::radians(p->currRot[1]);
  const glm::vec3 head = p->currPos + glm::vec3(0.0f, 1.6f, 0.0f);
  // At yaw 0 the player faces +Z and this is about (0, 0.33, -0.94), which over 3.5 units puts the
  // camera 3.3 behind and 1.16 above the head.
  const glm::vec3 away = glm::normalize(glm::vec3(-std::sin(yaw), 0.35f, -std::cos(yaw)));
  float distance = 3.5f;
  engine::QueryFilter world;
  // The cast starts at the followed player's head, so the player's own object could otherwise stop
  // it at once.
  world.ignore = p->po->go.get();
  if (engine::RaycastHit hit; engine::PhysicsWorld::Current().SphereCast(head, 0.3f, away, distance, &hit, world))
    distance = std::max(0.3f, hit.distance);
  Spectator::pos = head + away * distance;
  Spectator::rot = {20.0f, p->currRot[1], 0.0f};
}

// ---------------------------------------------------------------- the component

std::string DemoPlayer::Play(const std::string& path) {
  demo::File file;
  // Loading goes into a local first, so a refused file returns here with the running match
  // untouched.
  if (std::string why = demo::Load(path, file); !why.empty()) return "demo " + path + " refused: " + why;
  std::string say;
  if (!file.cut.empty())
    say = "demo " + path + ": " + file.cut + "; played up to its last whole record (" + std::to_string(file.records.size()) + ")";
  // Whatever runs goes first: a match, its link, another playback.
  if (Match::Current()) Controll::DropMenu();
  DemoPlayback::End();
  if (Client::cs) Client::cs->Disconnect();
  Screens::Show(Screen::None);
  HUDLoader::SetMap("null", "");
  GUIMain::SetActiveCamera(false);
  // The match has to exist before the next EarlyUpdate, which ends a playback that finds none.
  Match::Begin();
  DemoPlayback& p = DemoPlayback::Begin();
  p.path = path;
  p.file = std::move(file);
  engine::Log("Demo - playing {}: {} on {}, player {}, {} records, made by {}", path, p.file.header.map,
              p.file.header.mode, p.file.header.localID, p.file.records.size(), p.file.header.clientVersion);
  return say;
}

void DemoPlayer::EarlyUpdate() {
  DemoPlayback* p = DemoPlayback::Current();
  if (!p) return;
  // The player left the match (the menu, the results screen): the playback goes with it.
  if (!Match::Current()) {
    engine::Log("Demo - {} left", p->path);
    DemoPlayback::End();
    return;
  }
  // Not while a text field (the console, the chat line) takes the keys.
  if (!engine::TouchScreenKeyboard::wanted) {
    if (Input::GetKeyDown(KeyCode::P)) p->paused = !p->paused;
    // SetSpeed clamps the result, so from 1x repeated halving goes 0.5, 0.25 and stays there;
    // doubling stops at 4.
    if (Input::GetKeyDown(KeyCode::LeftBracket)) p->SetSpeed(p->speed * 0.5f);
    if (Input::GetKeyDown(KeyCode::RightBracket)) p->SetSpeed(p->speed * 2.0f);
    if (Input::GetKeyDown(KeyCode::RightArrow)) p->Skip(10000.0);
    if (Input::GetKeyDown(KeyCode::V)) p->NextView();
    if (Input::GetKeyDown(KeyCode::N)) p->NextPlayer();
  }
  // The viewer only watches: the recorded player's body moves by its reports alone.
  Controll::lockcursor = false;
  // Real time, so the time.scale setting does not alter the demo's pace.
  p->Step(engine::Time::unscaledDeltaTime);
}

void DemoPlayer::LateUpdate() {
  if (DemoPlayback* p = DemoPlayback::Current()) p->ApplyView();
}

// ---------------------------------------------------------------- console commands

std::string DemoPlayer::Record(const std::string& path) {
  demo::Recorder::Stop("a new recording");
  demo::Recorder::Arm(path);
  return "record: the next match goes into " + path;
}

std::string DemoPlayer::StopRecord() {
  const bool was = demo::Recorder::Recording() || demo::Recorder::Armed();
  demo::Recorder::Arm("");
  demo::Recorder::Stop("stoprecord");
  return was ? "record: stopped" : "record: nothing is being recorded";
}

void DemoPlayer::Pause() {
  if (DemoPlayback* p = DemoPlayback::Current()) p->paused = !p->paused;
}

void DemoPlayer::Speed(const std::string& factor) {
  DemoPlayback* p = DemoPlayback::Current();
  const std::optional<float> s = Number(factor);
  if (p && s) p->SetSpeed(*s);
}

void DemoPlayer::Skip(const std::string& seconds) {
  DemoPlayback* p = DemoPlayback::Current();
  const std::optional<float> s = Number(seconds);
  // Without a playback, or with a word that is not a number, nothing happens; 10 asks for 10000
  // ms, the same jump as the right arrow key.
  if (p && s) p->Skip(*s * 1000.0);
}

// Reaches the wanted view by stepping through NextView, so its side effects and log lines happen
// for each view passed; from Free to Follow that is two steps, through first person. Any word
// other than follow or free means first person.
void DemoPlayer::SetView(const std::string& view, const std::string& id) {
  DemoPlayback* p = DemoPlayback::Current();
  if (!p) return;
  const DemoPlayback::View want = view == "follow" ? DemoPlayback::View::Follow
                                  : view == "free" ? DemoPlayback::View::Free
                                                   : DemoPlayback::View::FirstPerson;
  // An id that is not a number leaves the player chosen earlier; ApplyView moves on to another if
  // the chosen one is absent.
  if (want == DemoPlayback::View::Follow)
    if (const std::optional<float> n = Number(id)) p->follow = static_cast<int>(*n);
  while (p->view != want) p->NextView();
}
