#include "game/weapons/Shooter.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "game/economy/GUIInv.h"

Weapon::Weapon(int idx_, std::string weaponname_, engine::GameObject* go_, engine::Transform* tr_,
               engine::Transform* trBC, engine::GameObject* goMuzzle_, bool canfire_, int slot_, int classid_,
               float reloadtime_)
    : idx(idx_),
      weaponname(std::move(weaponname_)),
      go(go_),
      tr(tr_),
      trBoneCamera(trBC),
      goMuzzle(goMuzzle_),
      canfire(canfire_),
      slot(slot_),
      classid(classid_),
      reloadtime(reloadtime_) {}

void Weapon::Refill() {
  currclip = _clip;
  currammo = _ammo;
  sCurrclip = std::to_string(currclip);
  sCurrammo = std::to_string(currammo);
}

void Shooter::Awake() { cs = this; }

Weapon* Shooter::Get(int id) {
  if (id < 0 || id >= kWeaponCount) return nullptr;
  return weapon[static_cast<size_t>(id)].get();
}

void Shooter::InitWeapons() {
  for (const WeaponSpec& s : kWeaponSpecs)
    CreateWeapon(s.id, std::string(s.name), s.canfire, s.slot, s.classid, s.reloadtime);
  for (const HandPlacement& p : kHandPlacements) SetPWeaponTransform(p.id, p.pos, p.rot, p.scl);
  for (const WeaponSpec& s : kWeaponSpecs)
    if (s.HasShake()) SetWeaponShake(s.id, s.shakex, s.shakey, s.shakeamount);
  for (const WeaponSpec& s : kWeaponSpecs) SetWeaponData(s.id, s.clip, s.ammo, s.firerate);
  for (const SpecialTiming& t : kSpecialTimings) SetWeaponData2(t.id, t.cooldown, t.senduse, t.enduse);
  for (int id : kSpreadOrder) {
    if (Weapon* w = Get(id)) {
      float v = kWeaponSpecs[static_cast<size_t>(id)].spread;
      w->spread = glm::vec3(v, v, 0.0f);
    }
  }
}

// The record carries the weapon's data whether or not a first-person model exists for it, so
// that magazines, timings and upgrades are right on every client; the model parts (object,
// bones, muzzle flashes, renderers, sounds) stay null until a model is attached.
void Shooter::CreateWeapon(int id, const std::string& weaponname, bool canfire, int slot, int classid,
                           float reloadtime) {
  if (id < 0 || id >= kWeaponCount) return;
  auto w = std::make_unique<Weapon>(id, weaponname, nullptr, nullptr, nullptr, nullptr, canfire, slot, classid,
                                    reloadtime);
  if (slot == 3) w->sDraw = knife_draw;  // knives share one draw sound
  w->currskinid = kNoSkin;
  weapon[static_cast<size_t>(id)] = std::move(w);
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
    w->shakex = shakex * 0.25f;
    w->shakey = shakey * 0.25f;
    w->shakeamount = shakeamount;
  }
}

void Shooter::SetWeaponData(int id, int clip, int ammo, float firerate) {
  if (Weapon* w = Get(id)) {
    w->clip = w->_clip = clip;
    w->ammo = w->_ammo = ammo;
    w->firerate = firerate;
  }
}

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
  if (level < 1 || steps.empty()) return current;
  return steps[static_cast<size_t>(std::min<int>(level, static_cast<int>(steps.size())) - 1)];
}

}  // namespace

void Shooter::SetWeaponDataUpgrades(int id, int cliplevel, int ammolevel) {
  Weapon* w = Get(id);
  const WeaponInv* inv = GUIInv::GetWeapon(id);
  if (!w || !inv) return;
  w->_clip = StepValue(inv->up_clip, cliplevel, w->_clip);
  w->_ammo = StepValue(inv->up_ammo, ammolevel, w->_ammo);
}

void Shooter::Clear() {
  for (auto& w : weapon) {
    if (w && w->go) {
      engine::GameObject::Destroy(w->go);
      w->go = nullptr;
    }
  }
}

void Shooter::ResetWeaponSkins() {
  for (auto& w : weapon)
    if (w) w->currskinid = kNoSkin;
}

void Shooter::ResetStatics() {
  cs = nullptr;
  for (auto& w : weapon) w.reset();
  knife_draw.reset();
  knife_slash.reset();
  knife_body.reset();
  knife_wall.reset();
}
