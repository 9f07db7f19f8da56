// The soldier: a block-built skinned humanoid on a "Bip001" skeleton with the base body, the four
// class outfits and its clips (locomotion, deaths, the upper-body poses per weapon kind), the
// ragdoll of the same skeleton, and the team textures and materials.
#pragma once
#include <string>
#include <vector>

#include "engine/assets/ObjectTemplate.h"

namespace packer {

/// Team body texture (0 red, 1 blue): the soldier's palette atlas with the team colour on the
/// armour panels.
engine::TexturePtr SoldierTexture(const std::string& name, int team);

/// "p_soldier": root, the skeleton below "Bip001", the meshes "Soldier_default" (the body, which
/// takes the team material) and "Soldier_storm", "Soldier_scout", "Soldier_heavy",
/// "Soldier_sniper" (the outfits), the body hit box on the root, the head hit box on the head
/// bone, every clip and the animator.
engine::ObjectTemplate SoldierTemplate(const engine::MaterialPtr& body, const engine::MaterialPtr& gear);

/// "p_soldier_rigi": the same skeleton and meshes with a body, a collider and a joint per bone.
engine::ObjectTemplate RagdollTemplate(const engine::MaterialPtr& body, const engine::MaterialPtr& gear);

/// Where a weapon held in the right hand has its grip, in the hand bone's space, and the
/// rotation the hand placement of most weapons uses; third-person weapon models are authored so
/// that their grip lands on this point and their barrel points ahead of the hand.
glm::vec3 HandGripPoint();
glm::quat HandReferenceRotation();

/// The names of every clip of the soldier, and every animator state as "Layer/State".
std::vector<std::string> SoldierClipNames();
std::vector<std::string> SoldierStateNames();

}  // namespace packer
