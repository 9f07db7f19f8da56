/*
 * Lists the built-in resource paths and turns one path into the textures, materials and templates
 * of its pack. BuildBuiltin handles the soldier, its ragdoll and the two team materials here,
 * passes other paths to BuildEffect, and throws when that does not know the path either. The list
 * and the branches are separate, so a new path has to be added to both.
 */
#include "tools/packer/Builtin.h"

#include <stdexcept>

#include "tools/packer/Effects.h"
#include "tools/packer/Model.h"
#include "tools/packer/Soldier.h"

namespace packer {

namespace {

const char* kTeamMaterials[2] = {"Soldier_basecolor_red", "Soldier_basecolor_blue"};

// The soldier and its ragdoll carry the red body; the game puts the team's material on the body.
void SoldierPack(PackContents& p, bool ragdoll) {
  auto tex = SoldierTexture("d_soldier_red", 0);
  p.textures.push_back(tex);
  auto body = Mat(kTeamMaterials[0], tex);
  auto gear = Mat("Soldier_gear", tex);
  p.materials = {body, gear};
  p.templates.push_back(ragdoll ? RagdollTemplate(body, gear) : SoldierTemplate(body, gear));
}

void TeamMaterialPack(PackContents& p, int team) {
  auto tex = SoldierTexture(team == 0 ? "d_soldier_red" : "d_soldier_blue", team);
  p.textures.push_back(tex);
  p.materials.push_back(Mat(kTeamMaterials[team], tex));
}

}  // namespace

std::vector<std::string> BuiltinPaths() {
  std::vector<std::string> v = {"prefabs/p_soldier", "prefabs/p_soldier_rigi", "Materials/Soldier_basecolor_red",
                                "Materials/Soldier_basecolor_blue"};
  // EffectPaths returns a reference to one static vector, so begin() and end() from two calls
  // belong to the same container.
  v.insert(v.end(), EffectPaths().begin(), EffectPaths().end());
  return v;
}

PackContents BuildBuiltin(const std::string& path) {
  PackContents p;
  p.name = path;
  if (path == "prefabs/p_soldier") SoldierPack(p, false);
  else if (path == "prefabs/p_soldier_rigi") SoldierPack(p, true);
  else if (path == "Materials/Soldier_basecolor_red") TeamMaterialPack(p, 0);
  else if (path == "Materials/Soldier_basecolor_blue") TeamMaterialPack(p, 1);
  else if (!BuildEffect(path, p)) throw std::runtime_error("no built-in resource " + path);
  return p;
}

}  // namespace packer
