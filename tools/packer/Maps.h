// Maps: the text sources under content/maps/ (one per map) turned into the map pack's scene and
// into the plain description the devserver reads (spawn points, capture zone, blocking boxes).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/ObjectTemplate.h"

namespace packer {

struct MapSource {
  struct Box {
    glm::vec3 center, size;
    std::string kind;
    float yaw = 0.0f;
    float pitch = 0.0f;  // ramps
  };
  struct Spawn {
    int team;
    glm::vec3 pos;
    float yaw;
  };
  std::string name;
  std::vector<Box> solids;    // ground, walls, cover, ramps, steps: all blocking, layer 0
  std::vector<Box> barriers;  // the round-start barrier panels (goBlock)
  std::vector<Spawn> spawns;
  glm::vec3 capture{0.0f};
  float captureRadius = 3.0f, captureHeight = 3.0f;
  glm::vec3 spectatorPos{0.0f}, spectatorRot{0.0f};
  glm::vec4 ambient{0.7f, 0.7f, 0.6f, 1.0f};
  float ground = 0.0f;  // top of the first ground slab: where the floor of the arena is
};

/// Parses a map source; throws std::runtime_error naming the line of a fault.
MapSource ParseMap(const std::string& text);

/// The material of a surface kind; its name carries the footstep code at positions 4 to 6
/// ("mat_MET_metal", "mat_GRA_grass", "mat_SAN_sand", "mat_CON_concrete").
std::string SurfaceMaterial(const std::string& kind);
/// Surface kinds a map may use.
const std::vector<std::string>& SurfaceKinds();

/// The scene of the map: root "map" with "world" (all solids as one mesh, a sub-mesh per
/// surface, a mesh collider), "capture" (goCapture), "block" (goBlock), the spawn markers and
/// the spectator viewpoint. MATERIAL gives the pack's material of a name.
engine::ObjectTemplate MapScene(const MapSource& m, const std::function<engine::MaterialPtr(const std::string&)>& material);

/// The devserver's description of the map (documented in content/PACKS.md).
std::string MapDescription(const MapSource& m);

}  // namespace packer
