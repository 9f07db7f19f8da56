/*
 * Builds, places and tears down the local player's body and its two cameras, and switches between
 * the living and the dead view. The objects are held as handles and looked up on use, so the
 * accessors return null once there is no body or camera, and callers check for that. SpawnLocal()
 * is the entry for a spawn: it waits in pending_ while the map loads, otherwise it builds the body
 * if needed, places it and turns control on. Kill() leaves the body standing for the next spawn,
 * while DropMenu() releases it with the rest of the match. Shooter::rig carries copies of the
 * handles and of inDeath, so these must be kept in step with the statics here.
 */
#include "game/player/Controll.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/physics/Components.h"
#include "engine/physics/Layers.h"
#include "engine/render/Components.h"
#include "engine/scene/Transform.h"
#include "game/content/CLoader.h"
#include "game/content/Map.h"
#include "game/economy/GUIWeapon.h"
#include "game/hud/HUD.h"
#include "game/menus/GUIMain.h"
#include "game/menus/Screens.h"
#include "game/net/Client.h"
#include "game/player/ExampleCharacterController.h"
#include "game/player/ExamplePlayer.h"
#include "game/player/OrbitCamera.h"
#include "game/player/Spectator.h"
#include "game/state/Match.h"
#include "game/weapons/Shooter.h"
#include "game/weapons/WeaponRig.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"

engine::Camera* Controll::csCam() {
  engine::GameObject* go = camera_.get();
  return go ? go->GetComponent<engine::Camera>() : nullptr;
}
engine::Camera* Controll::csWeaponCam() {
  engine::GameObject* go = weaponCamera_.get();
  return go ? go->GetComponent<engine::Camera>() : nullptr;
}
ExampleCharacterController* Controll::cc() {
  engine::GameObject* go = body_.get();
  return go ? go->GetComponent<ExampleCharacterController>() : nullptr;
}
engine::CharacterMotor* Controll::motor() {
  engine::GameObject* go = body_.get();
  return go ? go->GetComponent<engine::CharacterMotor>() : nullptr;
}
OrbitCamera* Controll::oc() {
  engine::GameObject* go = camera_.get();
  return go ? go->GetComponent<OrbitCamera>() : nullptr;
}
// Found by the name of the root object, not by a handle, so it can be non-null while no body
// exists.
ExamplePlayer* Controll::ep() {
  engine::GameObject* core = engine::GameObject::FindRoot("Core");
  return core ? core->GetComponent<ExamplePlayer>() : nullptr;
}

void Controll::CreateControllNew() {
  using engine::GameObject;
  // Clears any earlier body and cameras first, since the handles below are overwritten and the old
  // objects could no longer be reached through them. This also drops a pending spawn.
  DestroyControll();
  GameObject* body = GameObject::Create("Controll");
  body->layer = engine::PhysicsLayers::kBodies;
  body->AddComponent<engine::Rigidbody>()->isKinematic = true;
  GameObject* target = GameObject::Create("CameraTarget", body);
  target->layer = engine::PhysicsLayers::kBodies;
  target->transform.localPosition = {0.0f, camheight, 0.0f};

  auto* c = body->AddComponent<ExampleCharacterController>();
  c->Gravity = {0.0f, -50.0f, 0.0f};
  c->JumpPostGroundingGraceTime = 0.2f;
  c->MaxStableMoveSpeed = 5.5f;
  c->MaxAirMoveSpeed = 5.5f;
  // The motor and the controller point at each other, so both links must be set before either is
  // used.
  auto* m = body->AddComponent<engine::CharacterMotor>();
  m->controller = c;
  c->Motor = &m->motor;
  body_ = body->handle();

  // The input bridge stays on "Core" once added; without a body it does nothing.
  if (GameObject* core = GameObject::FindRoot("Core"))
    if (!core->GetComponent<ExamplePlayer>()) core->AddComponent<ExamplePlayer>();

  GameObject* camGo = GameObject::Create("Camera");
  auto* cam = camGo->AddComponent<engine::Camera>();
  cam->nearClipPlane = 0.01f;
  // 257 is 256 + 1, bits 0 and 8, while the weapon camera's mask 2 is bit 1. The masks share no
  // bit, so a layer belongs to at most one of the two cameras.
  cam->cullingMask = 257;
  cam->fieldOfView = 65.0f;
  cam->clearFlags = engine::Camera::ClearFlags::Sky;
  auto* rig = camGo->AddComponent<OrbitCamera>();
  rig->MinDistance = 0.0f;
  rig->FollowingSharpness = 10000.0f;
  rig->SetFollowTransform(&target->transform);
  camGo->transform.SetPosition(target->transform.position());
  camGo->AddComponent<engine::AudioSource>();
  camGo->AddComponent<engine::AudioListener>();
  engine::Camera::main = cam;
  camera_ = camGo->handle();

  GameObject* weaponGo = GameObject::Create("WeaponCamera", camGo);
  weaponGo->name = "WeaponCamera(" + std::to_string(weaponGo->id()) + ")";
  auto* wcam = weaponGo->AddComponent<engine::Camera>();
  wcam->nearClipPlane = 0.01f;
  wcam->cullingMask = 2;
  wcam->clearFlags = engine::Camera::ClearFlags::Depth;
  wcam->depth = 1.0f;
  wcam->fieldOfView = 45.0f;
  weaponCamera_ = weaponGo->handle();

  // What the weapon code works with: the cameras, the body, the own sound source, the kick.
  WeaponRig& rigOut = Shooter::rig;
  rigOut.camera = camera_;
  rigOut.weaponCamera = weaponCamera_;
  rigOut.controller = body_;
  // The sound source was added to the camera object above, hence the camera's handle.
  rigOut.audio = camera_;
  // A copy taken now, not a reference: Kill() and SpawnLocal() write both flags.
  rigOut.inDeath = inDeath;
  rigOut.addShake = [](float x, float y, float amount) { AddShake(x, y, amount); };
  rigOut.serverTime = [] { return static_cast<int32_t>(GetServerTime()); };
  // Evaluated at each call. The result packs move x, move z and look x into one vector; without
  // live control the move part is zero but the look part still passes through.
  rigOut.moveInput = [] {
    const glm::vec3 m = lockcursor && !inDeath ? ExamplePlayer::_moveInputVector : glm::vec3(0.0f);
    return glm::vec3(m.x, m.z, ExamplePlayer::lookInput.x);
  };
}

void Controll::DestroyControll() {
  if (engine::GameObject* go = body_.get()) engine::GameObject::Destroy(go);
  if (engine::GameObject* go = weaponCamera_.get()) engine::GameObject::Destroy(go);
  if (engine::GameObject* go = camera_.get()) {
    // Cleared only if it is still this camera, so another camera that has become the main one
    // keeps its place.
    if (engine::Camera::main == go->GetComponent<engine::Camera>()) engine::Camera::main = nullptr;
    engine::GameObject::Destroy(go);
  }
  body_ = camera_ = weaponCamera_ = {};
  pending_.reset();
  ExamplePlayer::ResetStatics();
  Spectator::ResetStatics();
  OrbitCamera::weaponCameraPitch = 0.0f;
}

void Controll::Spawn(const glm::vec3& pos, float rotation) {
  (void)rotation;  // the view keeps its heading
  if (engine::CharacterMotor* m = motor()) {
    m->SetPosition(pos);
    // Drops the speed from before the move, so a fall or run does not carry on at the new
    // position.
    m->motor.SetVelocity(glm::vec3(0.0f));
  }
  spawnrotation = true;
  // Starts the countdown only from zero; a value already set survives further spawns.
  if (HUD::timeskill == 0.0f) HUD::timeskill = engine::Time::time + HUD::cooldown;
}

void Controll::SetSpeedLimits(int defaultspeed) {
  ExampleCharacterController* c = cc();
  if (!c || defaultspeed <= 0) return;
  // Percent of the 5.5 base speed set at creation: 100 gives 5.5, 120 gives 6.6.
  const float v = static_cast<float>(defaultspeed) * 0.01f * 5.5f;
  c->MaxStableMoveSpeed = v;
  c->MaxAirMoveSpeed = v;
}

void Controll::SpawnLocal(const glm::vec3& pos, float rotation, int defaultspeed) {
  // Without the map's floor the body would fall out of the world: it waits for the map.
  if (Map::loading) {
    // A second spawn during loading replaces the first, so only the latest is carried out.
    pending_ = PendingSpawn{pos, rotation, defaultspeed};
    return;
  }
  pending_.reset();
  Spectator::Destroy();
  // A body left from the last life is reused, which keeps the handles in Shooter::rig valid.
  if (!isActive()) {
    CreateControllNew();
    SetSpeedLimits(defaultspeed);
  }
  HUD::SetActive(true);
  if (OrbitCamera* rig = oc()) rig->SetFirstperson(true);
  // Must follow the creation above: without a motor Spawn() moves nothing.
  Spawn(pos, rotation);
  inDeath = false;
  Shooter::rig.inDeath = false;
  lockcursor = true;
  if (engine::Camera* cam = csCam()) cam->fieldOfView = 65.0f;
  engine::Log("Controll - spawn at {:.2f} {:.2f} {:.2f}", pos.x, pos.y, pos.z);
}

void Controll::SpawnPending() {
  if (!pending_ || Map::loading) return;
  // Copied out because SpawnLocal() takes the position by reference and resets pending_ before
  // using it.
  const PendingSpawn p = *pending_;
  SpawnLocal(p.pos, p.rotation, p.defaultspeed);
  // The weapons come up with the body, now that it stands.
  if (const Player* local = PLC::GetLocalPlayer()) Shooter::Spawn(*local);
}

void Controll::Kill() {
  Shooter::OnDeath();
  inDeath = true;
  Shooter::rig.inDeath = true;
  HUD::SetHealth(0, 0);
  if (OrbitCamera* rig = oc()) rig->SetFirstperson(false);
  if (engine::Camera* cam = csCam()) cam->fieldOfView = 40.0f;
  lockcursor = false;
  engine::Cursor::locked = false;
  death_time = engine::Time::time;
}

void Controll::Jump() {
  // The body outlives the player's death, so its presence alone does not mean that a jump is
  // allowed.
  if (inDeath) return;
  if (ExampleCharacterController* c = cc()) c->Jump();
}

// Kicks add up until UpdateShake() wears them off; only the first argument counts.
void Controll::AddShake(float x, float, float) { shake_x += x; }

void Controll::UpdateShake() {
  // Falls by 10 a second whatever the frame rate: a kick of 2 is gone after 0.2 s. The clamp stops
  // the last step from going below zero.
  shake_x -= 10.0f * engine::Time::deltaTime;
  if (shake_x < 0.0f) shake_x = 0.0f;
}

void Controll::DropMenu() {
  if (Client::cs) Client::cs->Disconnect();
  Match::End();
  DestroyControll();
  Spectator::Destroy();
  pending_.reset();
  // Left set, this would make SpawnLocal() hold back the next spawn.
  Map::loading = false;
  inDeath = false;
  lockcursor = false;
  engine::Cursor::locked = false;
  PLC::Clear();
  GOP::Clear();
  CLoader::ReleaseMap();
  Shooter::Clear();
  Shooter::InitWeapons();
  HUD::SetActive(false);
  GUIMain::SetActiveCamera(true);
  Screens::Show(Screen::Main);
  speed_factor = 1.0f;
  // The rebuilt weapon table takes the player's bought upgrades again.
  for (int i = 0; i < kWeaponPlaces; ++i) {
    const WeaponUpgrades& u = GUIWeapon::wp[static_cast<size_t>(i)];
    Shooter::SetWeaponDataUpgrades(i, u.clip, u.ammo);
  }
}

void Controll::recv_ultimate(const gamemsg::RecvUltimate& m) {
  // Number and text are stored together and must change together: 40 gives "40%".
  timeultimate = m.val;
  sTimeultimate = std::to_string(m.val) + "%";
}

void Controll::ResetStatics() {
  cs = nullptr;
  team = 0;
  playername = "default";
  lockcursor = false;
  sens = 5.0f;
  zoomsens = 5.0f;
  timeultimate = 0;
  sTimeultimate = "0%";
  speed_factor = 1.0f;
  inDeath = false;
  death_time = 0.0f;
  shake_x = 0.0f;
  spawnrotation = false;
  timecd0 = timecd1 = 0.0f;
  // Only forgets the handles; unlike DestroyControll() it destroys no object.
  body_ = camera_ = weaponCamera_ = {};
  Shooter::rig = WeaponRig{};
}
