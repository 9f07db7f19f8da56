// The weapon models: block-built geometry of all 29 weapons in gun space (X right, Y up,
// barrel along +Z, metres), and the templates made from them - "weapon_" + name for the
// first-person view, "p_weapon_" + name for a soldier's hand.
#pragma once
#include <string>
#include <vector>

#include "engine/assets/ObjectTemplate.h"
#include "tools/packer/Model.h"
#include "tools/packer/Textures.h"

namespace packer {

struct WeaponModel {
  enum class Kind { Gun, Pistol, Knife, Throwable, Shield, Crossbow };
  std::string name;
  Kind kind = Kind::Gun;
  std::vector<Solid> gun;      // the gun (Gun_bone), magazine parts carry bone 1
  std::vector<Solid> butt;     // a separately skinned stock, empty when none
  std::vector<Solid> aimdot;   // the red-dot lens (weapons 22, 24)
  std::vector<Solid> bomb;     // crossbow: explosive head (hidden by the game)
  std::vector<Solid> bolt;     // crossbow: the loaded bolt
  std::vector<glm::vec3> muzzles;  // anchors; two for the double barrel
  glm::vec3 grip{0.0f}, fore{0.0f, -0.02f, 0.3f}, magPivot{0.0f, -0.05f, 0.1f}, dot{0.0f};
  bool hasDot = false;
  Palette palette;
  float reload = 1.8f;
  float fireKick = 1.0f;
};

/// The model of weapon NAME (a name of the weapon table: "ak47" ... "ppsh").
WeaponModel MakeWeapon(const std::string& name);
/// All 29 weapon names in weapon-id order.
const std::vector<std::string>& WeaponNames();

/// Material names a weapon's templates use ("m_" + name, "m_" + name + "_butt", "m_hand").
std::string GunMaterial(const std::string& name);
std::string ButtMaterial(const std::string& name);

/// The first-person template "weapon_" + name (layer 1, the weapon camera's) with its clips.
engine::ObjectTemplate FirstPerson(const WeaponModel& w, const engine::MaterialPtr& gun, const engine::MaterialPtr& butt,
                                   const engine::MaterialPtr& hand);
/// The third-person template "p_weapon_" + name: child "Gun" (and "MuzzleFlash" for guns);
/// throwables carry their model in the child "obj"; the shield has its clips "base", "draw",
/// "destroy".
engine::ObjectTemplate ThirdPerson(const WeaponModel& w, const engine::MaterialPtr& gun, const engine::MaterialPtr& butt);

/// The whole weapon as one rigid mesh in gun space (sub-mesh 0 gun, 1 stock), for icons.
engine::MeshPtr ProfileMesh(const WeaponModel& w);

}  // namespace packer
