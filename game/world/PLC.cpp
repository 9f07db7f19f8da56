#include "game/world/PLC.h"

#include <cmath>

#include "engine/core/Time.h"
#include "game/hud/HUD.h"
#include "game/player/Controll.h"

using namespace gamemsg;

Player* PLC::GetPlayer(int id) {
  if (!cs || id < 0 || id >= MAX_PLAYERS) return nullptr;
  auto& slot = cs->pl[static_cast<size_t>(id)];
  return slot ? &*slot : nullptr;
}

Player* PLC::GetLocalPlayer() { return cs && cs->localID >= 0 ? GetPlayer(cs->localID) : nullptr; }

void PLC::Create(int id, const std::string& name, int level) {
  if (!cs || id < 0 || id >= MAX_PLAYERS) return;
  Player p;
  p.index = id;
  p.playername = name;
  p.level = level;
  p.sLevel = std::to_string(level);
  cs->pl[static_cast<size_t>(id)] = std::move(p);
}

void PLC::UpdatePlayer(int id, int team, int classid, int maxhealth, int defaultspeed, const std::array<int, 4>& wid,
                       const std::array<int, 4>& sid) {
  Player* p = GetPlayer(id);
  if (!p) return;
  p->team = team;
  p->classid = classid;
  p->maxhealth = maxhealth;
  p->defaultspeed = defaultspeed;
  p->wid = wid;
  p->sid = sid;
}

void PLC::Delete(int id) {
  if (GetPlayer(id)) cs->pl[static_cast<size_t>(id)].reset();
}

void PLC::Clear() {
  for (int i = 0; i < MAX_PLAYERS; ++i) Delete(i);
}

void PLC::Health(int id, int val, int val2) {
  Player* p = GetPlayer(id);
  if (!p) return;
  p->health = val;
  p->armor = val2;
  if (IsLocal(id)) HUD::SetHealth(val, val2);
}

void PLC::Move(int id, const glm::vec3& pos, float rx, float ry, int bitmask) {
  Player* p = GetPlayer(id);
  if (!p) return;
  p->prevPos = p->Pos;
  p->prevRot = p->Rot;
  p->Pos = pos;
  p->Rot = {rx, ry};
  // The local player's walked distance is counted by its own position sender.
  bool walking = (bitmask & (KeyBase::plus_x | KeyBase::minus_x | KeyBase::plus_z | KeyBase::minus_z)) != 0;
  if (walking && !IsLocal(id)) p->dist += std::hypot(p->Pos.x - p->prevPos.x, p->Pos.z - p->prevPos.z);
}

void PLC::Spawn(int id, const glm::vec3& pos, float rotation) {
  Player* p = GetPlayer(id);
  if (!p || IsLocal(id)) return;  // the local body is placed by the local controller
  Move(id, pos, 0.0f, rotation, 0);
  p->currPos = pos;
  p->currRot[1] = rotation;
}

void PLC::Kill(int, int vid, int, int) {
  if (Player* victim = GetPlayer(vid)) victim->health = 0;
}

void PLC::SelectWeapon(int id, int slot) {
  Player* p = GetPlayer(id);
  if (!p || slot < 0 || slot >= static_cast<int>(p->wid.size())) return;
  p->currwid = p->wid[static_cast<size_t>(slot)];
}

void PLC::SetSpeed(int id, int speed) {
  if (GetPlayer(id) && IsLocal(id)) Controll::SetSpeed(speed);
}

void PLC::SetScore(int id, int score, int frags, int deaths, int damage) {
  Player* p = GetPlayer(id);
  if (!p) return;
  p->sScore = std::to_string(score);
  p->sFrags = std::to_string(frags);
  p->sDeaths = std::to_string(deaths);
  p->sDamage = std::to_string(damage);
}

void PLC::RevealEnemies(float seconds) {
  Player* local = GetLocalPlayer();
  if (!local) return;
  for (auto& slot : cs->pl) {
    if (!slot || slot->team == local->team) continue;
    slot->visible = true;
    slot->tVisible = engine::Time::time + seconds;
    slot->mark = true;
  }
}

// ---------------------------------------------------------------- handlers of the game link

void PLC::recv_pos(const RecvPos& m) { Move(m.id, {m.x, m.y, m.z}, m.rx, m.ry, m.bitmask); }
void PLC::recv_playerinfo(const RecvPlayerInfo& m) { Create(m.id, m.name, m.level); }
void PLC::recv_disconnect(const RecvDisconnect& m) { Delete(m.id); }
void PLC::recv_health(const RecvHealth& m) { Health(m.id, m.val, m.val2); }
void PLC::recv_kill(const RecvKill& m) { Kill(m.id, m.vid, m.hitbox, m.wid); }
void PLC::recv_setspeed(const RecvSetSpeed& m) { SetSpeed(m.id, m.speed); }
void PLC::recv_changeweapon(const RecvChangeWeapon& m) { SelectWeapon(m.id, m.slot); }
void PLC::recv_playerscore(const RecvPlayerScore& m) { SetScore(m.id, m.score, m.frags, m.deaths, m.damage); }
void PLC::recv_playerupdate(const RecvPlayerUpdate& m) {
  UpdatePlayer(m.id, m.team, m.classid, m.maxhealth, m.defaultspeed, m.wid, m.sid);
}

void PLC::recv_spawn(const RecvSpawn& m) {
  Spawn(m.id, {m.x, m.y, m.z}, m.rotation);
  HUD::SetTimer(m.timeleft, m.timeleft);
}

// Firing, hits, reloads and skill effects show on the avatars and in the pool; the roster's
// record has nothing of them to keep.
void PLC::recv_attack(const RecvAttack&) {}
void PLC::recv_reload(const RecvReload&) {}
void PLC::recv_effect(const RecvEffect&) {}
