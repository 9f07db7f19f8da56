/*
 * Holds the roster of the match and drives each player's avatar from the server's messages. The
 * handlers at the end check ids and numbers and pass them on: Create makes a record, UpdatePlayer
 * gives it an avatar, and Spawn, Move, SelectWeapon, Shoot and Kill change its state. Update then
 * eases the avatars towards the last received positions and ends finished animations, muzzle
 * flashes, ragdolls and blood. The local player is treated apart: its avatar follows the local
 * body, stays hidden while that lives, and does not show its own shots. A slot may be empty and a
 * record may lack an avatar, so both are tested for before use.
 */
#include "game/world/PLC.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/assets/Builtin.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Components.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Components.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/Scene.h"
#include "game/content/CLoader.h"
#include "game/content/Map.h"
#include "game/economy/EconomyData.h"
#include "game/economy/GUIInv.h"
#include "game/economy/SkinInv.h"
#include "game/economy/WeaponInv.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDIndicator.h"
#include "game/hud/HUDMessage.h"
#include "game/player/Controll.h"
#include "game/player/GUIOptions.h"
#include "game/weapons/Shooter.h"
#include "game/weapons/WeaponData.h"
#include "game/world/GOP.h"
#include "game/world/PlayerAudio.h"

using namespace gamemsg;

namespace {

bool Finite(float v) { return std::isfinite(v); }
bool Finite(const glm::vec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

// A slot the server named: ids outside 0..9 are its fault and logged; an empty slot is normal
// traffic (a message about a player who has just left) and is not.
Player* Named(const char* op, int id) {
  if (id < 0 || id >= PLC::MAX_PLAYERS) {
    engine::Log("PLC - {} - player id {} out of range", op, id);
    return nullptr;
  }
  return PLC::GetPlayer(id);
}

// The avatar of a slot, when both exist and the avatar's root lives.
PlayerObject* Avatar(const Player* p) { return p && p->po && p->po->go ? p->po.get() : nullptr; }

const char* HoldingPose(int slot) {
  switch (slot) {
    case 0: return "Idle";
    case 1: return "IdleHandgun";
    case 3: return "IdleKnife";
    default: return nullptr;  // the special slot holds nothing
  }
}

// The movement blend parameters follow the received keys with this damping.
constexpr float kBlendDamp = 0.5f;
// Times the frame time this is the step handed to the animator: a frame of 0.02 s gives 0.4,
// against the damping of 0.5.
constexpr float kBlendRate = 20.0f;

// The object's id tells apart avatars that held the same slot one after the other, as in
// "Player_3(120)".
std::string Label(const char* prefix, int id, const engine::GameObject* go) {
  return prefix + std::to_string(id) + "(" + std::to_string(go->id()) + ")";
}

}  // namespace

// The order matters, since CreatePlayer and RagdollCreate pick entries by kHead and kSpine. The
// same paths are looked up in the avatar and in the ragdoll when the pose of death is copied, so
// both models have to share them.
const std::array<const char*, PlayerObject::kBones> PlayerObject::kBonePaths = {
    "Bip001/Bip001 Pelvis",
    "Bip001/Bip001 Pelvis/Bip001 L Thigh",
    "Bip001/Bip001 Pelvis/Bip001 L Thigh/Bip001 L Calf",
    "Bip001/Bip001 Pelvis/Bip001 R Thigh",
    "Bip001/Bip001 Pelvis/Bip001 R Thigh/Bip001 R Calf",
    "Bip001/Bip001 Pelvis/Bip001 Spine/Bip001 Spine1",
    "Bip001/Bip001 Pelvis/Bip001 Spine/Bip001 Spine1/Bip001 L Clavicle/Bip001 L UpperArm",
    "Bip001/Bip001 Pelvis/Bip001 Spine/Bip001 Spine1/Bip001 L Clavicle/Bip001 L UpperArm/Bip001 L Forearm",
    "Bip001/Bip001 Pelvis/Bip001 Spine/Bip001 Spine1/Bip001 R Clavicle/Bip001 R UpperArm",
    "Bip001/Bip001 Pelvis/Bip001 Spine/Bip001 Spine1/Bip001 R Clavicle/Bip001 R UpperArm/Bip001 R Forearm",
    "Bip001/Bip001 Pelvis/Bip001 Spine/Bip001 Spine1/Bip001 Neck/Bip001 Head",
};
// The index is the class id, 0 to 3.
const std::array<const char*, 4> PlayerObject::kClassMeshes = {"Soldier_storm", "Soldier_scout", "Soldier_heavy",
                                                               "Soldier_sniper"};

// ---------------------------------------------------------------- the avatar's objects

engine::Animator* PlayerObject::an() const { return go ? go->GetComponent<engine::Animator>() : nullptr; }
engine::AudioSource* PlayerObject::audio() const { return go ? go->GetComponent<engine::AudioSource>() : nullptr; }
engine::BoxCollider* PlayerObject::bc() const { return go ? go->GetComponent<engine::BoxCollider>() : nullptr; }
engine::BoxCollider* PlayerObject::bchead() const {
  return goHead ? goHead->GetComponent<engine::BoxCollider>() : nullptr;
}

void PlayerObject::Clear() {
  // Weapon models hang below the hand and go with the root.
  if (engine::GameObject* g = go.get()) {
    g->name = "delete_" + std::to_string(engine::Time::time);
    engine::GameObject::Destroy(g);
  }
  // Emptied at once, so Avatar() no longer counts this as an avatar even while someone still holds
  // the shared pointer.
  go.reset();
  goMuzzle.reset();
  for (auto& w : goPWeapon) w.reset();
}

// Hides the parts and not the root, which has to stay active: Kill plays the kill confirmation
// through the audio source of the local player's own avatar, hidden while it lives. The flag keeps
// SelectWeapon and Shoot from showing a weapon or a flash meanwhile.
void PlayerObject::HideRender() {
  for (auto& m : mesh)
    if (m) m->SetActive(false);
  if (basemesh) basemesh->SetActive(false);
  SetBC(false);
  for (auto& w : goPWeapon)
    if (w) w->SetActive(false);
  if (goMuzzle) goMuzzle->SetActive(false);
  hiderender = true;
}

// Does not bring the weapon back; SelectWeapon does that, and only once the flag is cleared, so it
// must be called after this. The hit boxes come on too, so a caller that shows a dead body has to
// switch them off afterwards.
void PlayerObject::ShowRender() {
  for (int i = 0; i < 4; ++i)
    if (mesh[static_cast<size_t>(i)]) mesh[static_cast<size_t>(i)]->SetActive(i == classid);
  if (basemesh) basemesh->SetActive(true);
  hiderender = false;
  SetBC(true);
}

void PlayerObject::SetBC(bool val) {
  if (auto* c = bc()) c->SetEnabled(val);
  if (auto* c = bchead()) c->SetEnabled(val);
}

// ---------------------------------------------------------------- the component

void PLC::Awake() {
  cs = this;
  pgoPlayer = engine::BuiltinAssets::Template("prefabs/p_soldier");
  pgoRagdol = engine::BuiltinAssets::Template("prefabs/p_soldier_rigi");
  // Listed in the order of the muzzle kinds, because the number MuzzleOf returns picks the entry
  // of pgoMuzzle filled from here.
  static const char* const muzzles[] = {"prefabs/muzzle_automatic", "prefabs/muzzle_submachinegun",
                                        "prefabs/muzzle_shotgun",   "prefabs/muzzle_sniper",
                                        "prefabs/muzzle_handgun",   "prefabs/muzzle_silent"};
  for (size_t i = 0; i < pgoMuzzle.size(); ++i) pgoMuzzle[i] = engine::BuiltinAssets::Template(muzzles[i]);
  for (size_t i = 0; i < pgoBlood.size(); ++i)
    pgoBlood[i] = engine::BuiltinAssets::Template("Prefabs/splash-" + std::to_string(i + 1));
  mSkinPlayer[0] = engine::BuiltinAssets::Material("Materials/Soldier_basecolor_red");
  mSkinPlayer[1] = engine::BuiltinAssets::Material("Materials/Soldier_basecolor_blue");
}

void PLC::LoadEnd() { GUIOptions::Load(); }

int PLC::MuzzleOf(int wid) {
  // The suppressed rifles and the suppressed pistol.
  if (wid == 12 || wid == 13 || wid == 25) return kSilent;
  // Tested before the table is read. A weapon whose class lies outside 0..4 has no flash.
  if (wid < 0 || wid >= kWeaponCount) return kNoMuzzle;
  int c = kWeaponSpecs[static_cast<size_t>(wid)].classid;
  return c >= 0 && c <= 4 ? c : kNoMuzzle;
}

void PLC::ResetStatics() {
  cs = nullptr;
  localgame = false;
  trace = false;
  tTrace = traceLongest = traceReal = 0.0f;
  hitbox = 0;
  pgoPlayer.reset();
  pgoRagdol.reset();
  pgoMuzzle = {};
  pgoBlood = {};
  mSkinPlayer = {};
  // Only the list is dropped here; ClearTimed is what destroys the objects in it.
  timed.clear();
  PlayerAudio::ResetStatics();
}

// ---------------------------------------------------------------- lookups

Player* PLC::GetPlayer(int id) {
  // The pointer leads into the slot itself and is good only until Delete or Create touches that
  // slot, so it must not be kept across frames.
  if (!cs || id < 0 || id >= MAX_PLAYERS) return nullptr;
  auto& slot = cs->pl[static_cast<size_t>(id)];
  return slot ? &*slot : nullptr;
}

Player* PLC::GetLocalPlayer() { return cs && cs->localID >= 0 ? GetPlayer(cs->localID) : nullptr; }

Player* PLC::GetPlayer(const engine::Transform* t) {
  if (!cs || !t) return nullptr;
  // A second result for the caller: 0 when T is an avatar's root, 1 when it is a head. When
  // nothing matches it is left at 1, so it means something only together with a player returned.
  hitbox = 0;
  for (auto& slot : cs->pl)
    if (PlayerObject* po = slot ? Avatar(&*slot) : nullptr; po && &po->go->transform == t) return &*slot;
  hitbox = 1;
  for (auto& slot : cs->pl)
    if (PlayerObject* po = slot ? Avatar(&*slot) : nullptr; po && po->goHead && &po->goHead->transform == t) return &*slot;
  return nullptr;
}

Player* PLC::GetPlayer(const engine::Collider* c) {
  // With C known not to be null, an avatar whose box is missing cannot match it by accident.
  if (!cs || !c) return nullptr;
  for (auto& slot : cs->pl)
    if (PlayerObject* po = slot ? Avatar(&*slot) : nullptr; po && po->bc() == c) return &*slot;
  hitbox = 1;
  for (auto& slot : cs->pl)
    if (PlayerObject* po = slot ? Avatar(&*slot) : nullptr; po && po->bchead() == c) return &*slot;
  return nullptr;
}

// ---------------------------------------------------------------- records

void PLC::Create(int id, const std::string& name, int level) {
  if (!cs || id < 0 || id >= MAX_PLAYERS) return;
  Delete(id);  // the slot's earlier avatar goes with its record
  // The new record has no avatar; positions, shots and deaths show nothing until UpdatePlayer has
  // built one.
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
  // A strange team is logged but kept, and CreatePlayer dresses any team other than 0 in the
  // second material.
  if (team != 0 && team != 1) engine::Log("PLC - UpdatePlayer - player {} team {} is neither 0 nor 1", id, team);
  // Replaced, unlike a bad team, because the class picks the outfit: class 7 would match none of
  // the four meshes and leave all of them off.
  if (classid < 0 || classid > 3) {
    engine::Log("PLC - UpdatePlayer - player {} class {} out of range, shown as class 0", id, classid);
    classid = 0;
  }
  p->team = team;
  p->classid = classid;
  p->maxhealth = maxhealth;
  p->defaultspeed = defaultspeed;
  if (IsLocal(id)) Shooter::ResetWeaponSkins();
  p->wid = wid;
  p->sid = sid;
  // These materials belong to the weapon models of the avatar about to go; SelectWeapon fills them
  // again as it builds the new ones.
  p->skinmat = {};
  // Destroys the old root with its weapon models before the pointer is replaced, since the next
  // line drops the last reference the record has to them.
  if (p->po) p->po->Clear();
  // Null when the soldier template is missing, which is why each step below tests the avatar
  // again.
  p->po = CreatePlayer(id, team, classid);
  if (IsLocal(id)) Controll::SetSpeedLimits(defaultspeed);
  // A new own avatar in a match takes the state of the local body: hidden while it lives; once it
  // is dead, lying where it fell unless its ragdoll shows it.
  if (IsLocal(id) && p->po && FollowLocalBody(*p)) {
    // A ragdoll needs both the option and its template; with either missing the body is shown by
    // the avatar itself. Kill makes the same choice, so the two conditions have to stay alike.
    if (!Controll::inDeath || (GUIOptions::ragdoll != 0 && pgoRagdol)) {
      p->po->HideRender();
    } else {
      p->po->ShowRender();
      // ShowRender has just switched the boxes on, and a dead body must not be hit.
      p->po->SetBC(false);
      // Started at its end, so the new avatar already lies there and does not fall a second time.
      if (engine::Animator* an = p->po->an()) an->Play("Death0", 0, 1.0f);
    }
  } else if (!IsLocal(id) && p->po && p->fallen) {
    // Re-described while waiting to respawn (a class changed at the death screen): the new
    // avatar lies where the old one fell, or stays hidden under its ragdoll, and is no target.
    p->po->go->transform.localPosition = p->currPos;
    p->po->go->transform.SetLocalEulerAngles({0.0f, p->currRot[1], 0.0f});
    if (GUIOptions::ragdoll != 0 && pgoRagdol) {
      p->po->HideRender();
    } else {
      p->po->SetBC(false);
      if (engine::Animator* an = p->po->an()) an->Play("Death0", 0, 1.0f);
    }
  }
}

void PLC::Delete(int id) {
  Player* p = GetPlayer(id);
  if (!p) return;
  if (p->po) p->po->Clear();
  // From here on each pointer to this player that a caller still holds is invalid.
  cs->pl[static_cast<size_t>(id)].reset();
}

void PLC::Clear() {
  for (int i = 0; i < MAX_PLAYERS; ++i) Delete(i);
  ClearTimed();
  if (trace && cs) {
    int left = 0;
    for (const auto& slot : cs->pl) left += slot ? 1 : 0;
    engine::Log("PLC ~ roster cleared: {} players, {} ragdolls and blood", left, timed.size());
  }
}

void PLC::TraceDrawn() {
  // The wall clock lets the places be compared with what a server on this machine logs.
  const double clock = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (const auto& slot : cs->pl) {
    if (!slot || IsLocal(slot->index) || slot->health == 0 || !Avatar(&*slot)) continue;
    // D is where the avatar is drawn and t the last place received; the gap between them is what
    // LerpMove has yet to cover.
    const glm::vec3 d = slot->po->go->transform.position(), t = slot->Pos;
    engine::Log("PLC ~ drawn {} at {:.3f} {:.3f} {:.3f} target {:.3f} {:.3f} {:.3f} clock {:.3f}", slot->index, d.x, d.y, d.z,
                t.x, t.y, t.z, clock);
  }
  engine::Log("PLC ~ frames longest {:.3f} s clock {:.3f}", traceLongest, clock);
  // Started afresh, so each report gives the longest frame since the one before.
  traceLongest = 0.0f;
}

void PLC::ClearTimed() {
  for (Timed& t : timed)
    if (engine::GameObject* g = t.go.get()) engine::GameObject::Destroy(g);
  timed.clear();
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
  PlayerObject* po = Avatar(p);
  if (!po) return;  // a player not yet described has no place to show
  // Only the target changes here; LerpMove brings the avatar there over the next frames. The
  // previous place is kept for the walked distance below.
  p->prevPos = p->Pos;
  p->prevRot = p->Rot;
  p->Pos = pos;
  p->Rot = {rx, ry};
  // The minus key wins when both keys of an axis are set.
  int a = (bitmask & KeyBase::minus_x) ? -1 : (bitmask & KeyBase::plus_x) ? 1 : 0;
  int b = (bitmask & KeyBase::minus_z) ? -1 : (bitmask & KeyBase::plus_z) ? 1 : 0;
  engine::Animator* an = po->an();
  // Returning here also leaves the distance alone. Spawn calls Move without keys, so the jump from
  // the place of death to the spawn point is not counted as walking.
  if (a == 0 && b == 0) {
    if (an) an->SetInteger("state", 0);
    return;
  }
  if (an) {
    an->SetInteger("state", 1);
    float step = kBlendRate * engine::Time::deltaTime;
    an->SetFloat("y", static_cast<float>(b), kBlendDamp, step);
    an->SetFloat("x", static_cast<float>(a), kBlendDamp, step);
  }
  // The local player's walked distance is counted by its own position sender.
  if (!IsLocal(id)) p->dist += std::hypot(p->Pos.x - p->prevPos.x, p->Pos.z - p->prevPos.z);
}

void PLC::Spawn(int id, const glm::vec3& pos, float rotation) {
  Player* p = GetPlayer(id);
  if (!p) return;
  // Otherwise an UpdatePlayer after the respawn would lay the new avatar down as dead.
  p->fallen = false;
  if (IsLocal(id)) {
    // The local body is placed by the local controller, which brings up the HUD and the view;
    // the weapons come up with it and the own avatar stays hidden while alive.
    if (p->po) p->po->HideRender();
    Controll::SpawnLocal(pos, rotation, p->defaultspeed);
    Shooter::Spawn(*p);
    return;
  }
  PlayerObject* po = Avatar(p);
  if (!po) {
    engine::Log("[{}] PLC - Spawn - PlayerGO == NULL", engine::Time::realtimeSinceStartup);
    return;
  }
  po->go->SetActive(true);
  // Must come before SelectWeapon, which shows the weapon only on an avatar that is not hidden.
  po->ShowRender();
  // A soldier comes back holding the weapon a spawn gives, as the local player does: the
  // primary, or the knife in a knife-only match. A later weapon change replaces it.
  SelectWeapon(id, Map::gamemode == 1 ? 3 : 0);
  if (engine::Animator* an = po->an()) an->Play("Idle", 0);
  Move(id, pos, 0.0f, rotation, 0);
  // Move has set only the target. Setting the drawn place as well makes the soldier appear at the
  // spawn point instead of gliding there from where it died.
  p->currPos = pos;
  p->currRot[1] = rotation;
  po->go->transform.localPosition = pos;
  po->go->transform.SetLocalEulerAngles({0.0f, rotation, 0.0f});
  if (trace) engine::Log("PLC ~ spawn {} at {:.3f} {:.3f} {:.3f}", id, pos.x, pos.y, pos.z);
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
    // The local player shares its own team and is skipped by the same test.
    if (!slot || slot->team == local->team) continue;
    slot->visible = true;
    slot->tVisible = engine::Time::time + seconds;
    slot->mark = true;
  }
}

// ---------------------------------------------------------------- avatars

std::shared_ptr<PlayerObject> PLC::CreatePlayer(int id, int team, int classid) {
  // Without the template the player stays a record without an avatar, and its messages are still
  // taken in.
  if (!pgoPlayer) return nullptr;
  engine::GameObject* go = engine::Instantiate(*pgoPlayer);
  if (!go) return nullptr;
  auto po = std::make_shared<PlayerObject>();
  po->index = id;
  po->classid = classid;
  go->transform.localPosition = {0.0f, -100.0f, 0.0f};  // out of sight until placed
  go->name = Label("Player_", id, go);
  po->go = go->handle();
  auto* audio = go->AddComponent<engine::AudioSource>();
  audio->volume = 1.0f;
  // The local player's own sounds are heard flat, with no direction; those of others come from
  // their place.
  audio->spatialBlend = IsLocal(id) ? 0.0f : 1.0f;
  audio->minDistance = 2.0f;
  audio->maxDistance = 60.0f;
  // A missing part leaves its handle empty and its users cope: without a hand the weapon hangs
  // from the root, and without a head only the body's box can be matched.
  if (engine::Transform* t = go->transform.Find(PlayerObject::kHandPath)) po->goHand = t->gameObject->handle();
  if (engine::Transform* t = go->transform.Find(PlayerObject::kBonePaths[PlayerObject::kHead]))
    po->goHead = t->gameObject->handle();
  for (size_t i = 0; i < 4; ++i)
    if (engine::Transform* t = go->transform.Find(PlayerObject::kClassMeshes[i])) {
      po->mesh[i] = t->gameObject->handle();
      t->gameObject->SetActive(static_cast<int>(i) == classid);
    }
  if (engine::Transform* t = go->transform.Find(PlayerObject::kBaseMesh)) {
    po->basemesh = t->gameObject->handle();
    // Every material slot gets the team's material, and a renderer with none gets one. It is
    // shared by the whole team and not copied, so a change made to it would show on all of them.
    if (auto* r = t->gameObject->GetComponent<engine::SkinnedMeshRenderer>())
      if (const engine::MaterialPtr& m = mSkinPlayer[team == 0 ? 0 : 1]) r->materials.assign(std::max<size_t>(r->materials.size(), 1), m);
  }
  engine::Scene::DontDestroyOnLoad(go);
  if (trace) engine::Log("PLC ~ avatar {} class {} team {}", id, classid, team);
  return po;
}

void PLC::SelectWeapon(int id, int slot) {
  Player* p = Named("SelectWeapon", id);
  // Called before the slot is judged, so a bad id is logged in any case, while a bad slot is
  // logged only for a player who exists.
  if (slot < 0 || slot > 3) {
    if (p) engine::Log("PLC - SelectWeapon - player {} slot {} out of range", id, slot);
    return;
  }
  if (!p) return;
  PlayerObject* po = Avatar(p);
  if (!po) {
    const int wid = p->wid[static_cast<size_t>(slot)];
    if (wid >= 0 && wid < kWeaponCount) p->currwid = wid;  // the record follows even before an avatar exists
    return;
  }
  const size_t s = static_cast<size_t>(slot);
  // All models go off first. If the weapon id below is refused, the soldier is left with empty
  // hands and not with the previous weapon.
  for (auto& w : po->goPWeapon)
    if (w) w->SetActive(false);
  const int wid = p->wid[s];
  if (wid < 0 || wid >= kWeaponCount) {
    engine::Log("error wid {}", id);
    return;
  }
  // The weapon in hand is the player's state whether or not its model can be shown: its shots
  // sound and draw as this weapon's.
  p->currwid = wid;
  // Built on first use and then kept. UpdatePlayer discards the whole avatar when it stores new
  // weapon ids, so the kept model matches the slot's weapon.
  if (!po->goPWeapon[s]) {
    const std::string name(kWeaponSpecs[static_cast<size_t>(wid)].name);
    engine::ObjectTemplatePtr t = engine::BuiltinAssets::Template("prefabs/weapon/p_weapon_" + name);
    if (t)
      engine::Log("[{}] PLC - SelectWeapon ({}) - loaded form resources", engine::Time::realtimeSinceStartup, name);
    else
      t = CLoader::LoadGameObject("p_weapon_" + name);
    if (!t) {
      engine::Log("[{}] PLC - error load prefab p_weapon_{}", engine::Time::realtimeSinceStartup, name);
      return;
    }
    engine::GameObject* model = engine::Instantiate(*t);
    if (!model) return;
    model->name = "p_weapon_" + name + "_" + std::to_string(engine::Time::time);
    // The skin's material is this avatar's own copy, so a skin never dresses another's gun.
    engine::MeshRenderer* r = model->GetComponent<engine::MeshRenderer>();
    // Some models have their mesh on a child and not on the root.
    if (!r || !r->mesh)
      if (engine::Transform* gun = model->transform.Find("Gun")) r = gun->gameObject->GetComponent<engine::MeshRenderer>();
    if (r && !r->materials.empty() && r->materials[0]) {
      const int sid = p->sid[s];
      // The range is tested before the catalogue is asked. The value 255 is accepted without a log
      // line and leaves the model's own material in place.
      const SkinInv* skin = sid >= 0 && sid <= 63 ? GUIInv::GetSkin(sid) : nullptr;
      if (!skin && sid != 255) engine::Log("PLC - SelectWeapon - player {} skin {} is not in the catalogue", id, sid);
      if (skin)
        if (engine::TexturePtr tex = CLoader::LoadTexture(skin->diffuse)) {
          r->materials[0] = std::make_shared<engine::Material>(*r->materials[0]);
          r->materials[0]->mainTexture = tex;
          // A second material takes the texture named like the skin's with a 2 at the end: "gold"
          // would go with "gold2". If that is missing, only the first is dressed.
          if (r->materials.size() > 1 && r->materials[1])
            if (engine::TexturePtr tex2 = CLoader::LoadTexture(skin->diffuse + "2")) {
              r->materials[1] = std::make_shared<engine::Material>(*r->materials[1]);
              r->materials[1]->mainTexture = tex2;
            }
        }
      // Stored even when no skin was applied. GOP::Build reads the entry of slot 2 to dress a
      // placed shield.
      p->skinmat[s] = r->materials[0];
    }
    const int kind = MuzzleOf(wid);
    if (kind != kNoMuzzle && pgoMuzzle[static_cast<size_t>(kind)]) {
      engine::Transform* anchor = model->transform.Find("MuzzleFlash");
      // Hung from the model itself when it has no anchor of its own.
      engine::GameObject* flash = engine::Instantiate(*pgoMuzzle[static_cast<size_t>(kind)],
                                                      anchor ? anchor->gameObject : model);
      if (flash) {
        flash->transform.localPosition = {-0.01f, 0.0f, 0.0f};
        flash->transform.SetLocalEulerAngles({0.0f, -180.0f, 0.0f});
        flash->transform.localScale = glm::vec3(0.075f);
        // Stays off until Shoot switches it on for a moment.
        flash->SetActive(false);
        po->goMuzzle = flash->handle();
      }
    }
    const Weapon* w = Shooter::Get(wid);
    engine::GameObject* hand = po->goHand ? po->goHand.get() : po->go.get();
    // Attached without keeping its place in the world, so the weapon's position, rotation and
    // scale set below count from the hand. For an unknown weapon the model's own placement
    // remains.
    model->transform.SetParent(&hand->transform, false);
    if (w) {
      model->transform.localPosition = w->ppos;
      model->transform.SetLocalEulerAngles(w->prot);
      model->transform.localScale = w->pscl;
    }
    // Done after the flash has been attached, so that it gets the layer too.
    model->SetLayerRecursively(engine::PhysicsLayers::kAvatars);
    model->SetActive(slot != 2);
    po->goPWeapon[s] = model->handle();
  }
  if (!po->hiderender) po->goPWeapon[s]->SetActive(true);
  if (const char* pose = HoldingPose(slot)) PlayAnimation(id, pose);
}

void PLC::PlayAnimation(int id, const std::string& animname) {
  Player* p = GetPlayer(id);
  PlayerObject* po = Avatar(p);
  if (!po) return;
  if (engine::Animator* an = po->an()) {
    // The action plays on layer 1, over the movement on layer 0. At full weight it covers that
    // layer until UpdateAnimation takes the weight back.
    an->SetLayerWeight(1, 1.0f);
    an->Play(animname, 1, 0.0f);
  }
  p->resetanim = true;
  p->skipframe = true;
}

// Unlike PlayAnimation it does not ask for a reset, so UpdateAnimation is not told to end the
// animation.
void PLC::DebugAnimation(int id, const std::string& animname) {
  if (PlayerObject* po = Avatar(GetPlayer(id)))
    if (engine::Animator* an = po->an()) {
      an->SetLayerWeight(1, 1.0f);
      an->Play(animname, 1, 0.0f);
    }
}

void PLC::DebugAnimationState(int id, int state) {
  if (PlayerObject* po = Avatar(GetPlayer(id)))
    if (engine::Animator* an = po->an()) {
      an->SetInteger("state", state);
      an->SetFloat("x", 1.0f);
      an->SetFloat("y", 1.0f);
    }
}

void PLC::UpdateAnimation(Player& p) {
  if (!p.resetanim) return;
  PlayerObject* po = Avatar(&p);
  engine::Animator* an = po ? po->an() : nullptr;
  if (!an) return;
  if (an->GetCurrentStateInfo(1).normalizedTime < 1.0f) return;
  // The first reading that says finished is passed over, because right after Play it may still
  // describe the animation before. Without this a shot could be cut off in the frame it starts.
  if (p.skipframe) {
    p.skipframe = false;
    return;
  }
  an->SetLayerWeight(1, 0.0f);
  p.resetanim = false;
  // The dead get no holding pose. For the living PlayAnimation sets the reset mark again, so the
  // pose is started anew each time it runs out. An unknown weapon is held like one of slot 0.
  if (p.health != 0) {
    const Weapon* w = Shooter::Get(p.currwid);
    if (const char* pose = HoldingPose(w ? w->slot : 0)) PlayAnimation(p.index, pose);
  }
}

void PLC::LerpMove(Player& p, float dt) {
  // A share of the gap per frame: 0.02 s closes a fifth of it. The cap makes a frame of 0.1 s or
  // longer land on the target and not beyond it.
  const float k = std::min(1.0f, 10.0f * dt);
  p.currPos += (p.Pos - p.currPos) * k;
  // The shorter way round: the difference brought into -180..180.
  const float kr = std::min(1.0f, 20.0f * dt);
  // From 350 to 10 the difference is -340, which becomes 20, so the avatar turns 20 degrees and
  // not 340. In a frame of 0.02 s it turns 0.4 of that, to 358. The drawn angle may grow past 360;
  // fmod takes care of that in later frames.
  float d = std::fmod(p.Rot[1] - p.currRot[1], 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  p.currRot[1] += d * kr;
  PlayerObject* po = Avatar(&p);
  if (!po) return;
  if (p.updatepos) po->go->transform.localPosition = p.currPos;
  if (p.updaterot) po->go->transform.SetLocalEulerAngles({0.0f, p.currRot[1], 0.0f});
}

// Puts the own avatar exactly where the local body is. Target and drawn values are set together,
// so nothing is left to ease. When body or avatar is missing it returns false, and Update falls
// back to LerpMove.
bool PLC::FollowLocalBody(Player& p) {
  engine::GameObject* body = Controll::goControll();
  PlayerObject* po = Avatar(&p);
  if (!body || !po) return false;
  const glm::vec3 at = body->transform.position();
  const glm::vec3 f = body->transform.forward();
  // The angle about the vertical, measured from +Z towards +X: facing (0, 0, 1) gives 0 and facing
  // (1, 0, 0) gives 90.
  const float yaw = glm::degrees(std::atan2(f.x, f.z));
  p.Pos = p.currPos = at;
  p.Rot[1] = p.currRot[1] = yaw;
  po->go->transform.localPosition = at;
  po->go->transform.SetLocalEulerAngles({0.0f, yaw, 0.0f});
  return true;
}

void PLC::Update() {
  const float dt = engine::Time::deltaTime;
  for (auto& slot : pl) {
    // A record without an avatar has nothing to draw; the weapon and health it holds are kept by
    // the handlers.
    if (!slot || !Avatar(&*slot)) continue;
    Player& p = *slot;
    // The own avatar is the local body's: hidden while it lives, it is what falls at its death.
    if (!IsLocal(p.index) || !FollowLocalBody(p)) LerpMove(p, dt);
    UpdateAnimation(p);
    PlayerAudio::UpdateAudio(p, nullptr);
    if (p.showmuzzle && engine::Time::time > p.timemuzzle) {
      p.showmuzzle = false;
      if (p.po->goMuzzle) p.po->goMuzzle->SetActive(false);
    }
  }
  if (trace) {
    const float real = engine::Time::realtimeSinceStartup;
    // The first frame has no earlier time to compare with.
    if (traceReal > 0.0f) traceLongest = std::max(traceLongest, real - traceReal);
    traceReal = real;
    if (engine::Time::time >= tTrace) {
      tTrace = engine::Time::time + 0.25f;
      TraceDrawn();
    }
  }
  // Ragdolls and blood of the match go when their time is up.
  std::erase_if(timed, [](const Timed& t) {
    engine::GameObject* g = t.go.get();
    // An entry whose object is already gone is dropped as well; one whose time is up is destroyed
    // and then dropped.
    if (g && engine::Time::time < t.until) return false;
    if (g) engine::GameObject::Destroy(g);
    return true;
  });
}

// ---------------------------------------------------------------- fire, hits, deaths

void PLC::Shoot(int id) {
  Player* p = Named("Shoot", id);
  if (!p || IsLocal(id)) return;  // the local player's own firing is the weapon step's
  PlayerObject* po = Avatar(p);
  if (!po) return;
  // The record's weapon in hand decides sound, animation and tracer, which is why SelectWeapon
  // stores it even when no model could be loaded.
  const Weapon* w = Shooter::Get(p->currwid);
  if (!w) return;
  if (engine::AudioSource* a = po->audio()) {
    engine::AudioClipPtr fire = w->sFire;
    // Weapons without a clip of their own fall back to one found by name.
    if (!fire) fire = engine::BuiltinAssets::Audio("Sounds/w/s_" + w->weaponname + "_fire_0");
    a->volume = 1.0f;
    // A slightly different pitch each time keeps rapid fire from sounding like one repeated clip.
    a->pitch = engine::Random::Range(0.9f, 1.1f);
    if (fire) a->PlayOneShot(fire);
  }
  if (engine::Animator* an = po->an()) {
    const char* shot = w->slot == 3 ? "ShootKnife" : w->slot == 1 ? "ShootHandgun" : w->slot == 0 ? "Shoot" : nullptr;
    an->SetLayerWeight(1, 1.0f);
    if (shot) an->Play(shot, 1, 0.0f);
  }
  // Hands over to UpdateAnimation, which returns to the holding pose once the shot has played.
  p->resetanim = true;
  p->skipframe = true;
  if (po->goMuzzle && !po->hiderender) {
    po->goMuzzle->SetActive(true);
    p->showmuzzle = true;
    p->timemuzzle = engine::Time::time + 0.02f;
  }
  // A knife has its sound and its animation but no tracer.
  if (w->slot == 3) return;
  // The tracer leaves the eyes along the look; it stops 5 m short of what the shot hit.
  const glm::vec3 d = engine::Transform::Euler({p->Rot[0], p->Rot[1], 0.0f}) * glm::vec3(0, 0, 1);
  // Taken from the drawn place and not from the last received one, so the tracer starts at the
  // soldier as seen.
  const glm::vec3 o = p->currPos + glm::vec3(0.0f, 1.6f, 0.0f);
  // Stops bad angles here, before they reach the ray cast.
  if (!Finite(d) || !Finite(o)) return;
  int param = 128;
  engine::RaycastHit hit;
  engine::QueryFilter f;
  // The ray starts at eye height inside the shooter's own avatar and would otherwise hit it at
  // once.
  f.ignore = po->go.get();
  // A hit at 50 gives a range of 45. Asking for more than 6 keeps the shortened range at 1 or
  // above; a miss or a nearer hit leaves it at 128.
  if (engine::PhysicsWorld::Current().Raycast(o, d, 10000.0f, &hit, f) && hit.distance > 6.0f)
    param = static_cast<int>(hit.distance - 5.0f);
  GOP::Create(GOP::kTracer, o, {p->Rot[0], p->Rot[1], 0.0f}, d, {0, 0, 0, 1}, param, 0);
}

void PLC::Damage(int id, int vid, int vbox) {
  // The local player's own hurt shows as an arrow towards the attacker.
  if (IsLocal(vid))
    if (const Player* a = GetPlayer(id)) HUDIndicator::Set(a->currPos);
  if (IsLocal(id)) return;  // the local player's own hits show where its weapon hit
  Player* v = Named("Damage", vid);
  PlayerObject* po = Avatar(v);
  if (!po) return;
  // With the option at 0 no splash is made.
  if (GUIOptions::blood > 0) {
    const auto& t = pgoBlood[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(pgoBlood.size())))];
    // A head hit bleeds at the head. Any other bleeds near the chest, 1 above the root with up to
    // 0.5 added at random on each axis, so its height lies between 1 and 1.5.
    glm::vec3 at = vbox == 1 && po->goHead
                       ? po->goHead->transform.position()
                       : po->go->transform.position() + glm::vec3(0, 1, 0) +
                             glm::vec3(engine::Random::Range(0.0f, 0.5f), engine::Random::Range(0.0f, 0.5f),
                                       engine::Random::Range(0.0f, 0.5f));
    if (t)
      if (engine::GameObject* b = engine::Instantiate(*t)) {
        b->transform.localPosition = at;
        engine::Scene::DontDestroyOnLoad(b);
        // Update removes it after two seconds; ClearTimed does so earlier when the roster is
        // cleared.
        timed.push_back({b->handle(), engine::Time::time + 2.0f});
      }
  }
}

// "PLC ~ <how> local|remote <victim> by <killer> at <x y z> shown|hidden": where the body died and
// whether its avatar is drawn (under a ragdoll it is not).
void PLC::TraceDeath(const char* how, int vid, int id, const PlayerObject& po) {
  const glm::vec3 at = po.go->transform.position();
  engine::Log("PLC ~ {} {} {} by {} at {:.3f} {:.3f} {:.3f} {}", how, IsLocal(vid) ? "local" : "remote", vid, id, at.x, at.y,
              at.z, po.hiderender ? "hidden" : "shown");
}

void PLC::Kill(int id, int vid, int hitbox, int wid) {
  Player* v = Named("Kill", vid);
  // Control ends with the local death whether or not the own avatar could be built.
  if (v && IsLocal(vid)) Controll::Kill();
  if (v) {
    HUDMessage::AddDeath(id, vid, wid);
    if (IsLocal(id) && !IsLocal(vid)) HUD::SetKillName(v->playername);
  }
  PlayerObject* po = Avatar(v);
  if (!po) return;
  // Bad ids are logged but do not stop the death: the killer is looked up through GetPlayer, which
  // gives null for them, and RagdollCreate checks the weapon's range itself.
  if (id < 0 || id >= MAX_PLAYERS) engine::Log("PLC - Kill - killer id {} out of range", id);
  if (wid < 0 || wid >= kWeaponCount) engine::Log("PLC - Kill - weapon id {} out of range", wid);
  // Zero health keeps UpdateAnimation from putting the body back into a holding pose, and the
  // fallen mark makes UpdatePlayer lay down a new avatar until Spawn clears it.
  v->health = 0;
  v->fallen = true;
  po->SetBC(false);
  // The own body dies where the local body stands, in front of the death view.
  if (IsLocal(vid)) FollowLocalBody(*v);
  // Comes after the own avatar has been moved to the local body, because the ragdoll copies its
  // place and pose from the avatar.
  if (GUIOptions::ragdoll != 0 && pgoRagdol) {
    RagdollCreate(id, *po, wid, hitbox != 0);
    if (trace) TraceDeath("ragdoll", vid, id, *po);
  } else {
    // Hidden while it lived, the own avatar is shown to play its death; a dead body is no target.
    if (IsLocal(vid)) {
      po->ShowRender();
      po->SetBC(false);
    }
    if (engine::Animator* an = po->an()) an->Play("Death" + std::to_string(engine::Random::Range(0, 3)), 0, 0.0f);
    if (trace) TraceDeath("death animation", vid, id, *po);
  }
  // The kill confirmation is heard flat, on the local player's own avatar.
  if (IsLocal(id))
    if (PlayerObject* own = Avatar(GetPlayer(id)))
      if (engine::AudioClipPtr c = engine::BuiltinAssets::Audio("Sounds/crouk-3"))
        if (engine::AudioSource* a = own->audio()) a->PlayOneShot(c);
}

// Replaces the avatar with a physics body in the same place, outfit and pose, and then pushes it.
// The returns after the pose has been copied skip only the push; the ragdoll stays and is removed
// by Update in time.
void PLC::RagdollCreate(int id, PlayerObject& po, int wid, bool head) {
  engine::GameObject* body = po.go.get();
  if (!body || !pgoRagdol) return;
  engine::GameObject* rag = engine::Instantiate(*pgoRagdol);
  if (!rag) return;
  rag->name = Label("rigibody_", id, rag);
  rag->transform.localPosition = body->transform.position();
  rag->transform.localRotation = body->transform.rotation();
  // Dressed as the avatar: its class's outfit in its team's colours.
  for (size_t i = 0; i < 4; ++i)
    if (engine::Transform* t = rag->transform.Find(PlayerObject::kClassMeshes[i]))
      t->gameObject->SetActive(static_cast<int>(i) == po.classid);
  if (po.basemesh)
    if (auto* src = po.basemesh->GetComponent<engine::SkinnedMeshRenderer>())
      if (engine::Transform* t = rag->transform.Find(PlayerObject::kBaseMesh))
        if (auto* r = t->gameObject->GetComponent<engine::SkinnedMeshRenderer>()) r->materials = src->materials;
  // The pose of the moment of death.
  std::array<engine::Transform*, PlayerObject::kBones> bones{};
  // The ragdoll's bones are kept in the array because the push below picks one of them.
  for (size_t i = 0; i < bones.size(); ++i) {
    engine::Transform* from = body->transform.Find(PlayerObject::kBonePaths[i]);
    bones[i] = rag->transform.Find(PlayerObject::kBonePaths[i]);
    if (from && bones[i]) {
      bones[i]->localPosition = from->localPosition;
      bones[i]->localRotation = from->localRotation;
    }
  }
  // Hidden only now, so that if the ragdoll could not be made above, the avatar would still be
  // seen.
  po.HideRender();
  engine::Scene::DontDestroyOnLoad(rag);
  timed.push_back({rag->handle(), engine::Time::time + kRagdollLife});

  // Pushed away from the killer; explosives throw the body up.
  const Player* killer = GetPlayer(id);
  const WeaponInv* inv = wid >= 0 && wid < kWeaponCount ? GUIInv::GetWeapon(wid) : nullptr;
  glm::vec3 dir{0.0f};
  if (inv && WeaponIn(kExplosiveWeapons, inv->id))
    dir = {0.0f, 1.0f, 0.0f};
  else if (killer)
    dir = body->transform.position() - killer->Pos;
  else if (id >= 0 && id < MAX_PLAYERS)  // (an id out of range was said by Kill)
    engine::Log("PLC - RagdollCreate - killer {} is not in the roster, no push", id);
  const float len = glm::length(dir);
  // Tested before the division. It covers a killer who is not known, a player who killed himself
  // on the spot, and places that are not finite.
  if (!std::isfinite(len) || len < 1e-4f) {
    if (killer) engine::Log("PLC - RagdollCreate - killer {} stands where the victim died, no push", id);
    return;
  }
  dir /= len;
  // A head shot pushes the head, any other hit the upper spine, so the body tips over from where
  // it was struck.
  engine::Transform* part = bones[head ? PlayerObject::kHead : PlayerObject::kSpine];
  auto* rb = part ? part->gameObject->GetComponent<engine::Rigidbody>() : nullptr;
  if (!rb) return;
  // A weapon that is not in the catalogue gives 0: there is no push, though the torque below still
  // turns the body. A force of 3 becomes 3000.
  const float force = inv ? static_cast<float>(inv->force) : 0.0f;
  rb->AddForce(dir * force * 1000.0f);
  rb->AddTorque(dir * 1000.0f);
}

void PLC::Reload(int id) {
  Player* p = Named("Reload", id);
  if (!p) return;
  const Weapon* w = Shooter::Get(p->currwid);
  if (!w) return;
  // The knife and the special slot have no reload animation.
  if (w->slot == 1)
    PlayAnimation(id, "ReloadHandgun");
  else if (w->slot == 0)
    PlayAnimation(id, "Reload");
}

void PLC::SetEffect(int id, int effid) {
  Player* p = Named("SetEffect", id);
  // Effects other than 0 show nothing and are not logged.
  if (!p || effid != 0) return;
  GOP::Create(GOP::kRegen, p->currPos + glm::vec3(0, 0.1f, 0), {-90, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}, 0, 0);
}

// ---------------------------------------------------------------- handlers of the game link

void PLC::recv_pos(const RecvPos& m) {
  if (!Named("recv_pos", m.id)) return;
  // One bad value would last: LerpMove blends the received place into the drawn one, and a sum
  // with something that is not a number never becomes a number again.
  if (!Finite({m.x, m.y, m.z}) || !Finite(m.rx) || !Finite(m.ry)) {
    engine::Log("PLC - recv_pos - player {} sent a position that is not a number", m.id);
    return;
  }
  Move(m.id, {m.x, m.y, m.z}, m.rx, m.ry, m.bitmask);
}
void PLC::recv_playerinfo(const RecvPlayerInfo& m) {
  // Named cannot serve as the test here, because it also returns null for an empty slot, which is
  // the usual case for a player just joining. It is called only for its log line.
  if (m.id < 0 || m.id >= MAX_PLAYERS) {
    Named("recv_playerinfo", m.id);
    return;
  }
  Create(m.id, m.name, m.level);
}
void PLC::recv_disconnect(const RecvDisconnect& m) {
  if (Named("recv_disconnect", m.id)) Delete(m.id);
}
void PLC::recv_health(const RecvHealth& m) {
  if (Named("recv_health", m.id)) Health(m.id, m.val, m.val2);
}
void PLC::recv_kill(const RecvKill& m) {
  HUD::NoteDeath(m.vid);
  Kill(m.id, m.vid, m.hitbox, m.wid);
}
void PLC::recv_setspeed(const RecvSetSpeed& m) {
  if (Named("recv_setspeed", m.id)) SetSpeed(m.id, m.speed);
}
void PLC::recv_changeweapon(const RecvChangeWeapon& m) { SelectWeapon(m.id, m.slot); }
void PLC::recv_playerscore(const RecvPlayerScore& m) {
  if (Named("recv_playerscore", m.id)) SetScore(m.id, m.score, m.frags, m.deaths, m.damage);
}
void PLC::recv_playerupdate(const RecvPlayerUpdate& m) {
  if (!Named("recv_playerupdate", m.id)) return;
  // A bad weapon id is only logged and still stored; SelectWeapon refuses it when the slot is
  // chosen.
  for (int w : m.wid)
    if (w < 0 || w >= kWeaponCount) engine::Log("PLC - recv_playerupdate - player {} weapon {} out of range", m.id, w);
  // The value 255 is let through, as SelectWeapon accepts it without a skin.
  for (int k : m.sid)
    if (k != 255 && (k < 0 || k >= kSkinPlaces)) engine::Log("PLC - recv_playerupdate - player {} skin {} out of range", m.id, k);
  UpdatePlayer(m.id, m.team, m.classid, m.maxhealth, m.defaultspeed, m.wid, m.sid);
}

void PLC::recv_spawn(const RecvSpawn& m) {
  if (!Finite({m.x, m.y, m.z}) || !Finite(m.rotation)) {
    engine::Log("PLC - recv_spawn - player {} spawn point is not a number", m.id);
  } else if (Named("recv_spawn", m.id)) {
    HUD::NoteSpawn(m.id);
    Spawn(m.id, {m.x, m.y, m.z}, m.rotation);
  }
  // Set even when the spawn itself was refused, since the time left does not depend on the player
  // named.
  HUD::SetTimer(m.timeleft, m.timeleft);
}

void PLC::recv_attack(const RecvAttack& m) {
  Shoot(m.id);
  // Runs even when Shoot returned early, so hits are shown for a shooter without an avatar, and an
  // attack on the local player still brings up its arrow.
  for (const AttackPair& h : m.hits) Damage(m.id, h.vid, h.vbox);
}
void PLC::recv_reload(const RecvReload& m) { Reload(m.id); }
void PLC::recv_effect(const RecvEffect& m) { SetEffect(m.id, m.effid); }
