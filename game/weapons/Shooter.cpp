/*
 * Builds a record for each weapon from the spec tables and runs the weapon the local player holds.
 * InitWeapons fills the table, Spawn puts ids into the four slots and refills the guns, and from
 * then on Update steps through input, reload, zoom, throw, attack and muzzle flash. The steps talk
 * to each other through shared state: flags such as forceattack, inReload and use, and deadlines
 * compared with Time::time. A weapon is drawn through SelectWeapon, which ends what the old one
 * was doing before it changes cw. Shots, reloads, changes and drops are reported through
 * Client::cs when there is one.
 */
#include "game/weapons/Shooter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/assets/Builtin.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/io/Resources.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Components.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/content/CLoader.h"
#include "game/content/Map.h"
#include "game/economy/GUIChar.h"
#include "game/economy/GUIInv.h"
#include "game/hud/HUD.h"
#include "game/net/Client.h"
#include "game/player/Controll.h"
#include "game/player/GUIOptions.h"
#include "game/weapons/ShotTrace.h"
#include "game/weapons/WeaponBob.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"

using engine::GameObject;
using engine::Time;

// Looked up afresh on each call; null when the rig has no camera object or the object has no
// Camera, so callers must check.
engine::Camera* WeaponRig::mainCamera() const {
  GameObject* o = camera.get();
  return o ? o->GetComponent<engine::Camera>() : nullptr;
}

engine::Camera* WeaponRig::weaponCam() const {
  GameObject* o = weaponCamera.get();
  return o ? o->GetComponent<engine::Camera>() : nullptr;
}

engine::AudioSource* WeaponRig::source() const {
  GameObject* o = audio.get();
  return o ? o->GetComponent<engine::AudioSource>() : nullptr;
}

namespace {

constexpr glm::vec4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};

// How far automatic fire looks for an enemy under the centre of the view: the whole map.
constexpr float kAimRange = 100000.0f;

// "[seconds since start-up] Shooter - WHAT": the component's diagnostics.
void Say(const char* what) { engine::Log("[{}] Shooter - {}", Time::realtimeSinceStartup, what); }

// One play of CLIP on the local source at the settings' volume and a slightly varied pitch.
void PlayLocal(const engine::AudioClipPtr& clip) {
  // A weapon without a sound, or a rig without a source, simply stays silent, so callers pass
  // clips unchecked.
  engine::AudioSource* src = Shooter::rig.source();
  if (!clip || !src) return;
  src->volume = 1.0f;
  src->pitch = engine::Random::Range(0.9f, 1.1f);
  src->PlayOneShot(clip);
}

// Null when either the path or the component is missing, so parts that some models lack can be
// probed.
engine::MeshRenderer* RendererAt(GameObject* root, const char* path) {
  engine::Transform* t = root->transform.Find(path);
  return t ? t->gameObject->GetComponent<engine::MeshRenderer>() : nullptr;
}

// A template by the game's path from the built-in resources, without a report when it is not one.
engine::ObjectTemplatePtr BuiltinTemplate(const std::string& path) {
  return engine::Resources::Exists(path) ? engine::BuiltinAssets::Template(path) : nullptr;
}

// A muzzle flash hung under ANCHOR as the game hangs them: small, switched off, turned to face
// down the barrel.
GameObject* HangMuzzle(const engine::ObjectTemplate& t, engine::Transform* anchor) {
  GameObject* m = engine::Instantiate(t, anchor->gameObject);
  if (!m) return nullptr;
  m->SetActive(false);
  m->transform.localPosition = glm::vec3(0.0f);
  m->transform.localScale = glm::vec3(0.075f);
  m->transform.SetLocalEulerAngles({0.0f, -180.0f, 0.0f});
  return m;
}

// The material of renderer R made its own, so that a skin changes this model only.
engine::MaterialPtr OwnMaterial(engine::MeshRenderer& r, size_t i) {
  // A missing slot gives null, and the callers then leave the model as it is.
  if (r.materials.size() <= i || !r.materials[i]) return nullptr;
  auto own = std::make_shared<engine::Material>(*r.materials[i]);
  r.materials[i] = own;
  return own;
}

}  // namespace

// The checks come before Stop, so asking for a clip the weapon lacks returns false and leaves the
// running one alone.
bool Weapon::PlayClip(const std::string& name) const {
  if (!model() || !wa || !wa->GetClip(name)) return false;
  wa->Stop();
  return wa->Play(name);
}

// The model is kept as a handle, but the transform, camera bone and muzzle come in as plain
// pointers to parts of it: they are good only while the model exists.
Weapon::Weapon(int idx_, std::string weaponname_, engine::GameObject* go_, engine::Transform* tr_,
               engine::Transform* trBC, engine::GameObject* goMuzzle_, bool canfire_, int slot_, int classid_,
               float reloadtime_)
    : idx(idx_),
      weaponname(std::move(weaponname_)),
      go(go_ ? go_->handle() : engine::ObjectHandle()),
      tr(tr_),
      trBoneCamera(trBC),
      goMuzzle(goMuzzle_),
      canfire(canfire_),
      slot(slot_),
      classid(classid_),
      reloadtime(reloadtime_) {}

// _clip and _ammo are the full amounts, upgrades included; currclip and currammo are what is left.
// The strings are copies of the numbers and must be rewritten wherever those change.
void Weapon::Refill() {
  currclip = _clip;
  currammo = _ammo;
  sCurrclip = std::to_string(currclip);
  sCurrammo = std::to_string(currammo);
}

void Shooter::Awake() { cs = this; }

void Shooter::LoadEnd() { LoadShared(); }

namespace {

// LoadShared takes these by position: draw, slash, body, wall.
constexpr std::array<const char*, 4> kKnifeSounds = {"Sounds/knife_draw", "Sounds/knife_slash", "Sounds/knife_body",
                                                     "Sounds/knife_wall"};
// The position here is also the index into an asset entry's sounds, which CreateWeapon reads as
// fire, draw, reload and single-round reload.
constexpr std::array<const char*, 4> kWeaponSoundSuffixes = {"_fire_0", "_draw_0", "_reload_0", "_reload_1"};

std::string WeaponSoundPath(const std::string& weaponname, const char* suffix) {
  return "Sounds/w/s_" + weaponname + suffix;
}

}  // namespace

// Fills just the slots that are still empty. sharedLooked is set even when something was not
// found, so InitWeapons does not search again; a call from LoadEnd does try the empty slots once
// more.
void Shooter::LoadShared() {
  sharedLooked = true;
  auto audio = [](const char* p) { return engine::BuiltinAssets::Audio(p); };
  if (!knife_draw) knife_draw = audio(kKnifeSounds[0]);
  if (!knife_slash) knife_slash = audio(kKnifeSounds[1]);
  if (!knife_body) knife_body = audio(kKnifeSounds[2]);
  if (!knife_wall) knife_wall = audio(kKnifeSounds[3]);
  for (size_t i = 0; i < blood.size(); ++i)
    if (!blood[i]) blood[i] = BuiltinTemplate("Prefabs/splash-" + std::to_string(i + 1));
  for (size_t i = 0; i < kMuzzleTemplates.size(); ++i)
    if (!pgoMuzzle[i] && !kMuzzleTemplates[i].empty()) pgoMuzzle[i] = BuiltinTemplate(std::string(kMuzzleTemplates[i]));
  if (!pgoMuzzle[5]) pgoMuzzle[5] = BuiltinTemplate(std::string(kMuzzleSilent));
  if (!p_dot) p_dot = BuiltinTemplate("prefabs/p_dot");
  // The first hand material stands for both sets: once it is there, the gloves are taken as built.
  if (!matHand0[0]) {
    engine::MaterialPtr hand = engine::BuiltinAssets::Material("Materials/Hand_Diffuse");
    auto gloves = [&](const char* tex) {
      auto m = std::make_shared<engine::Material>();
      m->name = tex;
      m->shader = "Mobile/Diffuse";
      m->mainTexture = engine::BuiltinAssets::Texture(tex);
      return m;
    };
    // Entry 0 is the hand material both sets share, entry 1 the gloves. ShowWeapon uses matHand0
    // for team 0 and matHand1 otherwise, also when there is no local player.
    matHand0 = {hand, gloves("Textures/d_gloves_0")};
    matHand1 = {hand, gloves("Textures/d_gloves_1")};
  }
}

// Takes any number, including the -1 of an empty slot: out of range gives null, and so does a
// record not built yet. The setters and handlers here lean on that instead of checking ids
// themselves.
Weapon* Shooter::Get(int id) {
  if (id < 0 || id >= kWeaponCount) return nullptr;
  return weapon[static_cast<size_t>(id)].get();
}

void Shooter::InitWeapons() {
  // The weapons' sounds are opened together first (each is checked whole, which adds up over
  // some eighty of them), then taken one by one as each weapon is built. Once per run: opened
  // built-in sounds stay open, so a table rebuilt on leaving a match finds them all.
  if (!soundsOpened) {
    soundsOpened = true;
    std::vector<std::string> sounds(kKnifeSounds.begin(), kKnifeSounds.end());
    for (const WeaponSpec& s : kWeaponSpecs)
      for (const char* suffix : kWeaponSoundSuffixes)
        if (std::string p = WeaponSoundPath(std::string(s.name), suffix); engine::Resources::Exists(p)) sounds.push_back(p);
    engine::BuiltinAssets::OpenAudio(sounds);
  }
  // Must come before the weapons are created, because CreateWeapon takes its muzzle flashes, the
  // sight dot and the knives' draw sound from the shared assets.
  if (!sharedLooked) LoadShared();
  for (const WeaponSpec& s : kWeaponSpecs)
    CreateWeapon(s.id, std::string(s.name), s.canfire, s.slot, s.classid, s.reloadtime);
  // The setters from here on find their record with Get and do nothing without one, so they have
  // to run after the loop that creates the weapons.
  for (const HandPlacement& p : kHandPlacements) SetPWeaponTransform(p.id, p.pos, p.rot, p.scl);
  for (const WeaponSpec& s : kWeaponSpecs)
    if (s.HasShake()) SetWeaponShake(s.id, s.shakex, s.shakey, s.shakeamount);
  // This writes the table's plain amounts over the limits in force, so upgrades have to be applied
  // again after a rebuild.
  for (const WeaponSpec& s : kWeaponSpecs) SetWeaponData(s.id, s.clip, s.ammo, s.firerate);
  for (const SpecialTiming& t : kSpecialTimings) SetWeaponData2(t.id, t.cooldown, t.senduse, t.enduse);
  for (int id : kSpreadOrder) {
    if (Weapon* w = Get(id)) {
      // The row is picked by id, so kWeaponSpecs must list the weapons in id order without gaps.
      float v = kWeaponSpecs[static_cast<size_t>(id)].spread;
      w->spread = glm::vec3(v, v, 0.0f);
    }
  }
}

// The record carries the weapon's data whether or not a first-person model exists for it, so
// that magazines, timings and upgrades are right on every client; the model parts (object,
// bones, muzzle flashes, renderers, sounds) stay null when no model is found.
void Shooter::CreateWeapon(int id, const std::string& weaponname, bool canfire, int slot, int classid,
                           float reloadtime) {
  if (id < 0 || id >= kWeaponCount) return;
  WeaponAssets& found = assets[static_cast<size_t>(id)];
  // The template found for an id is kept in assets, so a rebuild does not look for it again.
  // packModel is never empty once the entry is filled, which marks it as filled; another name
  // replaces the entry together with its sounds.
  if (found.packModel.empty() || found.name != weaponname) {
    found = WeaponAssets{weaponname, "weapon_" + weaponname, BuiltinTemplate("prefabs/weapon/weapon_" + weaponname)};
  }
  // A built-in model wins; the loaded content is asked only when there is none.
  engine::ObjectTemplatePtr t = found.model ? found.model : CLoader::LoadGameObject(found.packModel);
  GameObject* go = nullptr;
  if (t) {
    go = engine::Instantiate(*t);
    if (!go) Say("goWeapon is null");
  }
  engine::Transform* trBC = nullptr;
  GameObject* muzzle = nullptr;
  GameObject* muzzle2 = nullptr;
  if (go) {
    go->name = "weapon_" + weaponname + "_" + std::to_string(Time::time);
    go->transform.localPosition = glm::vec3(0.0f);
    go->transform.localRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    trBC = go->transform.Find("BoneCamera");
    if (!trBC) Say("trBoneCamera is null");
    // Id 21 has two flash anchors and gets a flash on each; for other weapons the second stays
    // null.
    engine::Transform* a1 = go->transform.Find(id == 21 ? "Gun_bone/MuzzleFlashHigh" : "Gun_bone/MuzzleFlash");
    engine::Transform* a2 = id == 21 ? go->transform.Find("Gun_bone/MuzzleFlashLow") : nullptr;
    // The silent list is consulted before the class, so a weapon on it gets flash 5 even if its
    // class, say 2, has a flash of its own.
    bool silent = std::find(kSilentWeapons.begin(), kSilentWeapons.end(), id) != kSilentWeapons.end();
    // Index 5 holds the silent flash; the specials and knives (5, 6) have none of their own.
    engine::ObjectTemplatePtr mt = silent ? pgoMuzzle[5] : classid >= 0 && classid < 5 ? pgoMuzzle[static_cast<size_t>(classid)] : nullptr;
    if (a1 && mt) {
      muzzle = HangMuzzle(*mt, a1);
      if (a2) muzzle2 = HangMuzzle(*mt, a2);
    }
  }
  // A rebuilt table refills the records it has in place: whatever holds one never points at freed
  // memory, and leaving a match allocates no record per weapon.
  std::unique_ptr<Weapon>& record = weapon[static_cast<size_t>(id)];
  Weapon fresh(id, weaponname, go, go ? &go->transform : nullptr, trBC, muzzle, canfire, slot, classid, reloadtime);
  if (record) {
    *record = std::move(fresh);
  } else {
    record = std::make_unique<Weapon>(std::move(fresh));
  }
  Weapon* w = record.get();
  if (go) {
    w->wa = go->GetComponent<engine::Animation>();
    // The sounds are looked up once per asset entry, found or not. A missing one stays null, and
    // PlayLocal skips it.
    if (!found.soundsLooked) {
      found.soundsLooked = true;
      for (size_t i = 0; i < kWeaponSoundSuffixes.size(); ++i) {
        std::string path = WeaponSoundPath(weaponname, kWeaponSoundSuffixes[i]);
        if (engine::Resources::Exists(path)) found.sounds[i] = engine::BuiltinAssets::Audio(path);
      }
    }
    w->sFire = found.sounds[0];
    w->sDraw = found.sounds[1];
    w->sReload = found.sounds[2];
    w->sReloadSingle = found.sounds[3];
    // The hands may sit under MeshGun or at the top of the model. With neither, the weapon still
    // works and ShowWeapon leaves out the gloves.
    engine::Transform* hand = go->transform.Find("MeshGun/Hand");
    if (!hand) hand = go->transform.Find("Hand");
    if (!hand) {
      engine::Log("error goHand {}", go->name);
    } else {
      w->goHand = hand->gameObject;
      w->smrHand = hand->gameObject->GetComponent<engine::MeshRenderer>();
    }
  }
  // Has to follow the block that assigns the weapon's own sounds, or that block would overwrite
  // it.
  if (slot == 3) w->sDraw = knife_draw;  // knives share one draw sound
  w->goMuzzle2 = muzzle2;
  // Ids 22 and 24 have a red-dot sight. The dot is an object of its own under Gun_bone/Dot, and
  // the model's aimdot mesh is hidden whether or not the dot could be made.
  if (go && (id == 22 || id == 24)) {
    if (engine::Transform* dot = go->transform.Find("Gun_bone/Dot"); dot && p_dot) {
      if (GameObject* d = engine::Instantiate(*p_dot, dot->gameObject)) {
        d->transform.localPosition = glm::vec3(0.0f);
        d->transform.SetLocalEulerAngles({0.0f, 270.0f, 0.0f});
        if (id == 24) d->transform.localScale = glm::vec3(0.002f);
      }
    }
    if (engine::MeshRenderer* lens = RendererAt(go, "MeshGun/aimdot")) lens->SetEnabled(false);
  }
  // Id 23 shows its bolt as a separate mesh. It starts hidden; selecting or reloading the weapon
  // shows it, and UpdateAttack hides it shortly after a shot.
  if (go && id == 23) {
    if (engine::MeshRenderer* bomb = RendererAt(go, "MeshGun/arrow_bomb")) bomb->SetEnabled(false);
    if (engine::Transform* bolt = go->transform.Find("MeshGun/arrow_strela")) {
      w->goBolt = bolt->gameObject;
      w->smrBolt = bolt->gameObject->GetComponent<engine::MeshRenderer>();
      if (w->smrBolt) w->smrBolt->SetEnabled(false);
    }
  }
  // A new model wears its own textures. They are remembered in tex and tex2 below, so that
  // ApplySkin can put them back after a skin.
  w->currskinid = kNoSkin;
  if (go) {
    w->smrGun = RendererAt(go, "MeshGun/Gun");
    if (!w->smrGun) w->smrGun = RendererAt(go, "MeshGun/Grenade");
    if (w->smrGun && w->smrGun->material()) w->tex = w->smrGun->material()->mainTexture;
    w->smrButt = RendererAt(go, "MeshGun/Butt");
    if (w->smrButt && w->smrButt->material()) w->tex2 = w->smrButt->material()->mainTexture;
    // The model waits switched off until ShowWeapon needs it. It survives scene loads, so it has
    // to be destroyed explicitly, as Clear does.
    go->SetActive(false);
    engine::Scene::DontDestroyOnLoad(go);
  }
}

void Shooter::SetPWeaponTransform(int id, const glm::vec3& pos, const glm::vec3& rot, const glm::vec3& scl) {
  if (Weapon* w = Get(id)) {
    w->ppos = pos;
    w->prot = rot;
    w->pscl = scl;
  }
}

void Shooter::SetWeaponShake(int id, float shakex, float shakey, float shakeamount) {
  if (Weapon* w = Get(id)) {
    // The two directions are stored at a quarter of the table's value, so 2 becomes 0.5; the
    // amount is kept as given.
    w->shakex = shakex * 0.25f;
    w->shakey = shakey * 0.25f;
    w->shakeamount = shakeamount;
  }
}

void Shooter::SetWeaponData(int id, int clip, int ammo, float firerate) {
  if (Weapon* w = Get(id)) {
    // The plain fields keep the table's amounts, while those with the underscore are the limits in
    // force, which upgrades replace.
    w->clip = w->_clip = clip;
    w->ammo = w->_ammo = ammo;
    w->firerate = firerate;
  }
}

// All three are lengths in seconds counted from the moment the special is selected; SelectWeapon
// turns them into points in time.
void Shooter::SetWeaponData2(int id, float cooldown, float senduse, float enduse) {
  if (Weapon* w = Get(id)) {
    w->cooldown = cooldown;
    w->senduse = senduse;
    w->enduse = enduse;
  }
}

namespace {

// The value at upgrade LEVEL (1-based) of STEPS; a level beyond the last step counts as the last
// step, and a weapon without such a track keeps CURRENT.
int StepValue(const std::vector<int>& steps, int level, int current) {
  // With steps {30, 35, 40}, level 2 gives 35 and level 5 gives 40, while level 0 gives CURRENT.
  if (level < 1 || steps.empty()) return current;
  return steps[static_cast<size_t>(std::min<int>(level, static_cast<int>(steps.size())) - 1)];
}

}  // namespace

// Changes the limits and not the rounds in hand: a full reload fills up to the new magazine size,
// and the next Refill brings both amounts up to date.
void Shooter::SetWeaponDataUpgrades(int id, int cliplevel, int ammolevel) {
  Weapon* w = Get(id);
  const WeaponInv* inv = GUIInv::GetWeapon(id);
  if (!w || !inv) return;
  w->_clip = StepValue(inv->up_clip, cliplevel, w->_clip);
  w->_ammo = StepValue(inv->up_ammo, ammolevel, w->_ammo);
}

// Destroys the models but keeps the records, so a Weapon pointer stays good and its data can still
// be read. Resetting the handle makes the record stop naming the destroyed model.
void Shooter::Clear() {
  cw = lastcw = -1;
  primary = secondary = special = melee = -1;
  use = inReload = inZoom = HoldZoom = forceattack = muzzle_active = senduse = false;
  attacklist.clear();
  for (auto& w : weapon) {
    if (w && w->model()) engine::GameObject::Destroy(w->model());
    if (w) w->go.reset();
  }
}

// Forgets what the models are believed to wear. The next ApplySkin then puts a chosen skin on
// again; for a weapon without one, it notices by comparing textures that the model's own must come
// back.
void Shooter::ResetWeaponSkins() {
  for (auto& w : weapon)
    if (w) w->currskinid = kNoSkin;
}

// Drops the records, the shared assets and the lookup caches as well, so the next InitWeapons
// starts from nothing. Destroying the models is left to Clear.
void Shooter::ResetStatics() {
  cs = nullptr;
  for (auto& w : weapon) w.reset();
  cw = lastcw = primary = secondary = special = melee = -1;
  currattack = nextattack = nextattack2 = 0.0f;
  hidebold = use = inZoom = HoldZoom = forceattack = inReload = muzzle_active = senduse = false;
  attacklist.clear();
  ReloadType = 0;
  reload_start = reload_end = muzzle_end = tSendUse = enduse = nextzoom = 0.0f;
  targetzoom = kNormalFov;
  rig = WeaponRig{};
  blood = {};
  pgoMuzzle = {};
  p_dot.reset();
  matHand0 = {};
  matHand1 = {};
  ShotTrace::targets = ShotTrace::GameTargets();
  WeaponBob::Reset();
  knife_draw.reset();
  knife_slash.reset();
  knife_body.reset();
  knife_wall.reset();
  sharedLooked = false;
  soundsOpened = false;
  assets = {};
}

// ---------------------------------------------------------------- the weapon in hand

void Shooter::ApplySkin(Weapon& w) {
  // skinid is the skin chosen for the weapon, currskinid the one the model wears; the work is done
  // only where they differ. Models without a gun mesh take no skin.
  if (!w.smrGun) return;
  if (w.skinid == kNoSkin) {
    // No skin chosen: a model that still wears an earlier one gets its own textures back.
    if (w.currskinid != kNoSkin || (w.smrGun->material() && w.smrGun->material()->mainTexture != w.tex)) {
      if (auto m = OwnMaterial(*w.smrGun, 0)) m->mainTexture = w.tex;
      if (w.smrButt)
        if (auto m = OwnMaterial(*w.smrButt, 0)) m->mainTexture = w.tex2;
      w.currskinid = kNoSkin;
    }
    return;
  }
  if (w.skinid == w.currskinid) return;
  const SkinInv* skin = GUIInv::GetSkin(w.skinid);
  if (!skin) return;  // not a skin of the catalogue: the model keeps what it wears
  // Noted before the textures are loaded, so a texture that cannot be had is not asked for again
  // on each draw.
  w.currskinid = w.skinid;
  if (engine::TexturePtr t = CLoader::LoadTexture(skin->diffuse))
    if (auto m = OwnMaterial(*w.smrGun, 0)) m->mainTexture = t;
  // The butt's texture goes by the skin's name with a 2 added: "x" for the gun, "x2" for the butt.
  // If there is none, the butt keeps what it wears.
  if (w.smrButt)
    if (engine::TexturePtr t = CLoader::LoadTexture(skin->diffuse + "2"))
      if (auto m = OwnMaterial(*w.smrButt, 0)) m->mainTexture = t;
}

// Works on the weapon cw names, so a change of weapon calls it with false before setting cw and
// with true after. Without a source, weapon camera or model it returns early, leaving nextattack
// as it was.
void Shooter::ShowWeapon(bool val) {
  Weapon* w = Current();
  engine::AudioSource* src = rig.source();
  if (!w || !src) return;
  GameObject* wcam = rig.weaponCamera.get();
  if (!wcam) {
    Say("goWeaponCamera null");
    return;
  }
  GameObject* go = w->model();
  if (!go) {
    Say("cw.tr is null");
    return;
  }
  if (val) {
    go->transform.SetParent(&wcam->transform, false);
    go->transform.localPosition = glm::vec3(0.0f);
    go->transform.localRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    float drawLength = 0.0f;
    if (w->wa) {
      if (w->idx == 23) {
        // The draw clip of id 23 depends on whether the magazine holds anything.
        w->PlayClip(w->currclip != 0 ? "draw1" : "draw0");
      } else if (engine::AnimationClipPtr draw = w->wa->GetClip("draw")) {
        w->wa->clip = draw;  // plays when the model is switched on below
        w->wa->Stop();
      }
      if (w->wa->clip) drawLength = w->wa->clip->length;
    }
    // Firing opens 0.1 s before the draw clip ends: a clip of 0.8 s allows the first shot after
    // 0.7 s. Without a clip the moment is already past and nothing waits.
    nextattack = Time::time + drawLength - 0.1f;
    PlayLocal(w->sDraw);
    go->SetActive(true);
    if (w->smrHand) {
      const Player* local = PLC::GetLocalPlayer();
      const auto& set = local && local->team == 0 ? matHand0 : matHand1;
      // The built hands are one mesh in the gloves' atlas layout: the glove material dresses it.
      if (w->smrHand->mesh && w->smrHand->mesh->submeshes.size() < 2)
        w->smrHand->materials = {set[1] ? set[1] : set[0]};
      else
        w->smrHand->materials = {set[0], set[1]};
    }
    ApplySkin(*w);
  } else {
    // Cuts off a sound of the weapon being put away, such as its reload.
    src->Stop();
    go->SetActive(false);
    // Back to the top of the scene: the weapon outlives the camera rig it was shown on.
    go->transform.SetParent(nullptr, false);
    engine::Scene::DontDestroyOnLoad(go);
  }
  // Done on drawing and on putting away, so a weapon changed in the middle of a shot does not come
  // back with its flash lit.
  if (w->goMuzzle) w->goMuzzle->SetActive(false);
  if (w->goMuzzle2) w->goMuzzle2->SetActive(false);
}

// ---------------------------------------------------------------- handling

void Shooter::SetWeapon(int w0, int w1, int w2, int w3, int s0, int s1, int s2, int s3) {
  // An id without a record leaves -1 in the slot, so a slot of 0 or more names a weapon that
  // exists. The skin is only noted here; the model gets it when ShowWeapon next draws it.
  auto put = [](int& slot, int id, int skin) {
    Weapon* w = Get(id);
    slot = w ? id : -1;
    if (w) w->skinid = skin;
  };
  put(primary, w0, s0);
  put(secondary, w1, s1);
  put(special, w2, s2);
  put(melee, w3, s3);
}

// Zooming in just sets a goal that UpdateZoom approaches over the next frames, while zooming out
// restores the view at once. When V is false the other two arguments are not used.
void Shooter::SetZoom(bool v, float zoomval, bool showweapon) {
  inZoom = v;
  engine::Camera* wcam = rig.weaponCam();
  if (v) {
    targetzoom = zoomval;
    if (wcam) wcam->SetEnabled(showweapon);
  } else {
    if (engine::Camera* cam = rig.mainCamera()) cam->fieldOfView = kNormalFov;
    targetzoom = kNormalFov;
    if (wcam) wcam->SetEnabled(true);
    // If this stayed set, UpdateZoom would take it as a wish to scope and zoom straight back in.
    HoldZoom = false;
  }
}

void Shooter::SelectWeapon(int id) {
  // Cleared even when the change is refused below, so a fire request does not carry over to
  // another weapon.
  forceattack = false;
  if (rig.inDeath) return;
  Weapon* next = Get(id);
  // Selecting the weapon already in hand does nothing. That is why Spawn sets cw to -1 first: the
  // draw and its message have to happen again.
  if (!next || cw == id) return;
  // One waiting time is shared by all specials, whichever was used last.
  if (next->slot == 2 && Time::time < nextattack2) return;
  // The zoom and the reload belong to the old weapon and must end before cw changes. A reload left
  // running would fill the new weapon's magazine at reload_end.
  SetZoom(false, 30.0f, false);
  inReload = false;  // a running reload is dropped without a message
  ShowWeapon(false);
  // UpdateThrow goes back to this weapon once a special has been used.
  lastcw = cw;
  cw = id;
  ShowWeapon(true);
  if (id == 23 && next->goBolt) {
    hidebold = false;
    if (next->smrBolt) next->smrBolt->SetEnabled(true);
  }
  // The message names the slot, not the weapon's id.
  if (Client::cs) Client::cs->send_changeweapon(next->slot);
  if (next->slot == 2) {
    float bonus = 0.0f;
    if (const Player* local = PLC::GetLocalPlayer(); local && local->classid >= 0 && local->classid < 4)
      bonus = static_cast<float>(GUIChar::perktree[static_cast<size_t>(local->classid)].GetBonus(4));
    // With a cooldown of 30 and a perk bonus of 5, the next special can be drawn 25 s from now.
    nextattack2 = Time::time + next->cooldown - bonus;
    // Selecting a special is using it. UpdateThrow sends the drop once at tSendUse, with senduse
    // marking it as still due, and ends the use at enduse.
    tSendUse = Time::time + next->senduse;
    enduse = Time::time + next->enduse;
    use = true;
    senduse = true;
  }
}

// From the primary it goes to the secondary; from the secondary or the knife it goes to the
// primary. A special in hand cannot be swapped away.
void Shooter::SwapWeapon() {
  const Weapon* w = Current();
  if (w && w->slot == 2) return;
  if (cw >= 0 && cw == primary && secondary >= 0)
    SelectWeapon(secondary);
  else if (primary >= 0)
    SelectWeapon(primary);
}

void Shooter::SelectKnife() {
  const Weapon* w = Current();
  if (w && w->slot == 2) return;
  if (melee >= 0) SelectWeapon(melee);
}

// The cooldown is checked by SelectWeapon, so pressing too early does nothing.
void Shooter::UseSpecial() {
  if (special >= 0) SelectWeapon(special);
}

void Shooter::UseSkill() {
  // Only asks the server; nothing changes locally until timeskill has passed or after sending.
  if (Time::time >= HUD::timeskill && !rig.inDeath && Client::cs) Client::cs->send_special();
}

void Shooter::StartWeaponIdle() {
  if (Weapon* w = Current()) w->PlayClip("idle");
}

void Shooter::Spawn(const Player& p) {
  SetWeapon(p.wid[0], p.wid[1], p.wid[2], p.wid[3], p.sid[0], p.sid[1], p.sid[2], p.sid[3]);
  SetZoom(false, 30.0f, false);
  use = false;
  inReload = false;
  // Only the two guns are refilled, up to the limits in force, so upgrades have to be set before
  // the spawn to count for it.
  for (int id : {primary, secondary})
    if (Weapon* w = Get(id)) {
      w->Refill();
      if (PLC::trace) engine::Log("Shooter ~ spawn weapon {} clip {}/{} reserve {}", id, w->currclip, w->_clip, w->currammo);
    }
  cw = -1;
  // In mode 1 the player gets no guns: emptying both slots keeps the number keys and the wheel
  // from reaching them.
  if (Map::gamemode == 1) {
    primary = secondary = -1;
    if (melee >= 0) SelectWeapon(melee);
  } else if (primary >= 0) {
    SelectWeapon(primary);
  }
}

// For kind 0, ammo is the primary's new reserve, not an amount to add. That and the regeneration
// effect of kind 2 act on the local player, whoever ID is; ID only decides where the last effect
// is placed.
void Shooter::OnSkill(int id, int kind, int ammo) {
  constexpr glm::vec4 black{0.0f, 0.0f, 0.0f, 1.0f};
  if (kind == 0) {
    if (Weapon* w = Get(primary)) {
      w->currammo = ammo;
      w->sCurrammo = std::to_string(ammo);
    }
  } else if (kind == 2) {
    GOP::Create(GOP::kRegen, glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f), black, 0, 0);
    // Fetches the object just created, so no other Create may come between the two calls.
    const PullObject* o = GOP::Get();
    GameObject* fx = o ? o->go.get() : nullptr;
    if (GameObject* camObj = rig.camera.get(); fx && camObj) {
      fx->transform.SetParent(&camObj->transform, false);
      fx->transform.localPosition = {0.0f, -0.5f, 0.5f};
      fx->transform.SetLocalEulerAngles({-90.0f, 0.0f, 0.0f});
    }
  }
  const Player* p = PLC::GetPlayer(id);
  // The effect is chosen by counting up from kScanRed, so kind 2 gives kScanRed + 2; the range
  // check keeps other kinds from picking an unrelated effect.
  if (p && kind >= 0 && kind <= 2)
    GOP::Create(GOP::kScanRed + kind, p->currPos + glm::vec3(0.0f, 0.1f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f), black, 0, 0);
}

// ShowWeapon needs cw to find the model, so cw is cleared after it. With use cleared, a special
// drawn but not yet thrown is never dropped.
void Shooter::OnDeath() {
  SetZoom(false, 30.0f, false);
  ShowWeapon(false);
  cw = -1;
  use = false;
  inReload = false;
}

void Shooter::StartReload() {
  if (rig.inDeath || inReload) return;
  Weapon* w = Current();
  // A full magazine or an empty reserve leaves nothing to load.
  if (!w || w->currclip == w->_clip || w->currammo == 0) return;
  SetZoom(false, 30.0f, false);
  // Id 15 with rounds left loads a single one, taking 1.8 s. When empty it does a full reload in
  // its table time, like the others.
  ReloadType = w->idx == 15 && w->currclip != 0 ? 1 : 0;
  if (Client::cs) Client::cs->send_reload(ReloadType);
  inReload = true;
  reload_start = Time::time;
  reload_end = Time::time + (ReloadType == 1 ? 1.8f : w->reloadtime);
  if (w->idx == 23 && w->goBolt) {
    hidebold = false;
    if (w->smrBolt) w->smrBolt->SetEnabled(true);
  }
  w->PlayClip(ReloadType == 1 ? "reload1" : "reload");
  if (w->sReload) PlayLocal(ReloadType == 1 ? w->sReloadSingle : w->sReload);
}

// Keys come first so that they count in the same frame. The reload step precedes the attack, so a
// magazine filled in this frame can be fired at once.
void Shooter::Update() {
  UpdateKey();
  UpdateReload();
  UpdateZoom();
  UpdateThrow();
  UpdateAttack();
  UpdateMuzzle();
  WeaponBob::Step();
}

void Shooter::CycleWeapon(bool next) {
  // A special in use cannot be left by the wheel; UpdateThrow ends it.
  if (use) return;
  std::vector<int> held;
  for (int id : {primary, secondary, melee})
    if (id >= 0) held.push_back(id);
  if (held.empty()) return;
  int n = static_cast<int>(held.size());
  int at = static_cast<int>(std::find(held.begin(), held.end(), cw) - held.begin());
  // With three held, next from index 2 gives 3 % 3 = 0 and previous from index 0 gives 2 % 3 = 2.
  // If the weapon in hand is not in the list, next starts at the first and previous at the last.
  int to = at >= n ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
  SelectWeapon(held[static_cast<size_t>(to)]);
}

void Shooter::UpdateKey() {
  using engine::Input;
  using engine::KeyCode;
  // Keys count only while the player steers the soldier (not while typing in chat or a menu).
  if (rig.inDeath || !Controll::lockcursor) return;
  if (Input::GetKeyDown(KeyCode::Alpha1) && primary >= 0) SelectWeapon(primary);
  if (Input::GetKeyDown(KeyCode::Alpha2) && secondary >= 0) SelectWeapon(secondary);
  if (Input::GetKeyDown(KeyCode::Alpha3) && melee >= 0) SelectWeapon(melee);
  if (Input::GetKeyDown(KeyCode::Q)) UseSpecial();
  if (Input::GetKeyDown(KeyCode::E)) UseSkill();
  if (Input::GetKeyDown(KeyCode::V)) StartWeaponIdle();
  // The wheel steps through the primary, the secondary and the melee weapon (down: next).
  if (float wheel = Input::mouseScrollDelta().y; wheel != 0.0f) CycleWeapon(wheel < 0.0f);
  // The left button fires the weapon in hand under the usual rules; the right one scopes. A
  // finger on a touch screen is the pointer too, but it fires only through the fire key.
  if (!Input::pointerFromTouch()) {
    // Set again in each frame the button is held, and cleared by UpdateAttack with each shot, so
    // holding it keeps firing at the weapon's own rate.
    if (Input::GetMouseButtonDown(0) || Input::GetMouseButton(0))
      forceattack = true;
    else if (Input::GetMouseButtonUp(0))
      forceattack = false;
  }
  // A click switches the scope on or off and holding has no effect; UpdateZoom carries the wish
  // out.
  if (Input::GetMouseButtonDown(1) && Scoped(cw)) HoldZoom = !HoldZoom;
}

void Shooter::UpdateReload() {
  if (engine::Input::GetKeyDown(engine::KeyCode::R) && Controll::lockcursor) StartReload();
  Weapon* w = Current();
  // An empty magazine reloads by itself 0.3 s after the next shot would have been due.
  if (w && !inReload && w->currclip == 0 && w->currammo != 0 && Time::time > nextattack + 0.3f) StartReload();
  if (inReload && Time::time > reload_end && w) {
    inReload = false;
    if (ReloadType == 1) {
      w->currclip += 1;
      w->currammo -= 1;
    } else {
      // Rounds left in the magazine are kept. With a size of 30, 12 left and 50 in reserve, the
      // total of 62 becomes 30 and 32; with 10 in reserve it becomes 22 and 0.
      int total = w->currclip + w->currammo;
      w->currclip = std::min(w->_clip, total);
      w->currammo = total - w->currclip;
    }
    w->sCurrclip = std::to_string(w->currclip);
    w->sCurrammo = std::to_string(w->currammo);
    if (Client::cs) Client::cs->send_reloadend();
  }
}

void Shooter::UpdateZoom() {
  Weapon* w = Current();
  engine::Camera* cam = rig.mainCamera();
  if (rig.inDeath || !rig.controller || !w || !Scoped(w->idx) || inReload) return;
  // The view narrows by 1000 degrees a second and stops at the goal. In frames of 0.01 s, going
  // from 65 to 30 passes 55, 45 and 35.
  if (cam && cam->fieldOfView > targetzoom)
    cam->fieldOfView = std::max(targetzoom, cam->fieldOfView - 1000.0f * Time::deltaTime);
  // For 0.2 s after scoping out no new zoom starts. A click made meanwhile stays in HoldZoom and
  // is acted on afterwards.
  if (Time::time < nextzoom) return;
  const int id = w->idx;
  if (HoldZoom && !inZoom) {
    // The red-dot weapons stay visible and play a clip of their own. For the others the weapon
    // camera is switched off and a black fade covers the change.
    if (id == 22 || id == 24) {
      SetZoom(true, 55.0f, true);
      w->PlayClip("zoom");
    } else {
      HUD::SetFade(kBlack, 0.15f, 0.9f);
      SetZoom(true, id == 12 ? 35.0f : id == 15 ? 20.0f : 30.0f, false);
    }
  } else if (!HoldZoom && inZoom) {
    if (id == 22 || id == 24)
      w->PlayClip("unzoom");
    else
      HUD::SetFade(kBlack, 0.15f, 0.9f);
    SetZoom(false, 30.0f, false);
    nextzoom = Time::time + 0.2f;
  }
}

void Shooter::UpdateThrow() {
  Weapon* w = Current();
  GameObject* body = rig.controller.get();
  GameObject* camObj = rig.camera.get();
  if (rig.inDeath || !body || !w || !use) return;
  // Lowered before sending, so one use drops one special, and no late message follows if the
  // camera or client was missing at that moment.
  if (senduse && Time::time >= tSendUse) {
    senduse = false;
    if (camObj && Client::cs) {
      glm::vec3 fwd = camObj->transform.forward();
      glm::vec3 pos = camObj->transform.position();
      if (w->idx == 20) pos += fwd * 0.25f;  // the shield is set down just in front
      Client::cs->send_specialdrop(pos, fwd, body->transform.localEulerAngles().y);
    }
  }
  // Checked after the drop, so if one long frame passes both times the special is still sent
  // before the weapon changes.
  if (Time::time >= enduse) {
    use = false;
    if (lastcw >= 0) SelectWeapon(lastcw);
  }
}

void Shooter::UpdateAttack() {
  if (rig.inDeath) return;
  Weapon* w = Current();
  if (!w || !w->canfire || !Controll::lockcursor) return;
  // Stands before the magazine check because the last shot leaves the magazine empty, and its bolt
  // still has to disappear 0.04 s later.
  if (w->idx == 23 && hidebold && Time::time > currattack + 0.04f && w->goBolt && w->goBolt->activeInHierarchy() &&
      w->smrBolt && w->smrBolt->enabled()) {
    w->smrBolt->SetEnabled(false);
    hidebold = false;
  }
  // Class 6, the knives, attacks without ammunition.
  const bool knife = w->classid == 6;
  // A fire request made during the wait is not lost: forceattack stays set and fires when the wait
  // is over, unless releasing the button clears it first.
  if ((w->currclip == 0 && !knife) || inReload || Time::time < nextattack) return;
  GameObject* camObj = rig.camera.get();
  if (!camObj) return;
  engine::PhysicsWorld& world = engine::PhysicsWorld::Current();
  const glm::vec3 camPos = camObj->transform.position();
  const glm::vec3 fwd = camObj->transform.forward();
  if (forceattack) {
    forceattack = false;
  } else {
    // Automatic fire: only at an enemy under the centre of the view.
    std::function<bool(const engine::Collider*)> accept = [](const engine::Collider* c) {
      return ShotTrace::ShotAccepts(c->gameObject(), c->isTrigger);
    };
    // Triggers are let through to ShotAccepts, which decides what counts, and the player's own
    // body is skipped so that the ray does not end on it.
    engine::QueryFilter f;
    f.hitTriggers = true;
    f.accept = &accept;
    f.ignore = rig.controller.get();
    engine::RaycastHit hit;
    if (!world.Raycast(camPos, fwd, kAimRange, &hit, f)) return;
    // Unscoped, ids 3 and 15 fire by themselves only within 2 units and id 12 within 16. A shot
    // the player asks for has no such limit.
    if (!inZoom && (((w->idx == 3 || w->idx == 15) && hit.distance > 2.0f) || (w->idx == 12 && hit.distance > 16.0f)))
      return;
    // A wall, an object that belongs to no player or a team mate ends the step here, before any
    // round is spent.
    std::optional<int> victim = ShotTrace::targets.playerOf ? ShotTrace::targets.playerOf(hit.gameObject()) : std::nullopt;
    const Player* target = victim ? PLC::GetPlayer(*victim) : nullptr;
    const Player* local = PLC::GetLocalPlayer();
    if (!target || !local || target->team == local->team) return;
  }
  // Id 21 spends two rounds a shot. With one left the count stops at 0 instead of -1 and the shot
  // still goes off; a knife stays at 0 the same way.
  w->currclip = std::max(0, w->currclip - (w->idx == 21 ? 2 : 1));
  w->sCurrclip = std::to_string(w->currclip);
  HUD::SetAttack();
  const float now = Time::time;
  nextattack = now + w->firerate;
  muzzle_end = now + 0.02f;
  currattack = now;
  // These two keep the flash lit until just before the next shot: at a rate of 0.1 s it lasts 0.09
  // s instead of 0.02 s.
  if (w->idx == 12 || w->idx == 13) muzzle_end = now + w->firerate - 0.01f;
  // Has to come after nextattack is set from the fire rate, since it replaces that value for these
  // two ids.
  if (w->idx == 21 || w->idx == 23) nextattack = now + 0.1f;
  if (w->idx == 23) hidebold = true;
  muzzle_active = true;
  for (GameObject* m : {w->goMuzzle, w->goMuzzle2}) {
    if (!m) continue;
    m->SetActive(true);
    // A random turn about the barrel makes each flash look different.
    m->transform.SetLocalEulerAngles({static_cast<float>(engine::Random::Range(0, 360)), -180.0f, 0.0f});
  }
  const bool redDot = w->idx == 22 || w->idx == 24;
  w->PlayClip(redDot && inZoom ? "firezoom" : "fire");
  PlayLocal(w->sFire);
  const int pellets = Pellets(w->idx);
  // Holds the hits of one shot: each pellet's trace is given the same list, which then goes out in
  // one message.
  attacklist.clear();
  float sx = engine::Random::Range(-w->spread.x, w->spread.x);
  float sy = engine::Random::Range(-w->spread.y, w->spread.y);
  const float sz = w->spread.z;
  // Fired without the scope, ids 3 and 15 scatter by up to 0.1 each way instead of their table
  // spread.
  if ((w->idx == 3 || w->idx == 15) && !inZoom) {
    sx = engine::Random::Range(-0.1f, 0.1f);
    sy = engine::Random::Range(-0.1f, 0.1f);
  }
  for (int i = 0; i < pellets; ++i) {
    if (pellets > 1) {
      // The first pellet stays within 0.05 of the aim; the rest scatter up to 0.1 for id 21 and
      // 0.2 for other weapons, replacing the table spread.
      float a = i == 0 ? 0.05f : w->idx == 21 ? 0.1f : 0.2f;
      sx = engine::Random::Range(-a, a);
      sy = engine::Random::Range(-a, a);
    }
    glm::vec3 offset(sx, sy, sz);
    // Each trace that returns true delays the next attack by another half second, on top of the
    // rate set above.
    if (ShotTrace::Trace(world, rig, *w, fwd + offset, offset, attacklist)) nextattack += 0.5f;
  }
  // Aiming through the red dot cuts the shake to a tenth.
  float k = redDot && inZoom ? 0.1f : 1.0f;
  if (rig.addShake) rig.addShake(w->shakex * k, w->shakey * k, w->shakeamount * k);
  if (Client::cs) {
    GameObject* body = rig.controller.get();
    glm::vec3 pos = body ? body->transform.localPosition : glm::vec3(0.0f);
    std::vector<gamemsg::AttackHit> hits;
    hits.reserve(attacklist.size());
    for (const AttackData& a : attacklist) hits.push_back({a.vid, a.hitbox, a.hitpos});
    // Sent for a miss too, with an empty list; the time is 0 when the rig has no server clock.
    Client::cs->send_attack(pos, rig.serverTime ? rig.serverTime() : 0, hits);
  }
}

void Shooter::UpdateMuzzle() {
  if (!muzzle_active) return;
  Weapon* w = Current();
  if (w && w->goMuzzle && Time::time > muzzle_end) {
    w->goMuzzle->SetActive(false);
    if (w->goMuzzle2) w->goMuzzle2->SetActive(false);
    muzzle_active = false;
  } else if (!w || !w->goMuzzle) {
    // After a change to a weapon without a flash, or to none, there is nothing to switch off here:
    // ShowWeapon has already darkened the old one, so just the flag is dropped.
    muzzle_active = false;
  }
}
