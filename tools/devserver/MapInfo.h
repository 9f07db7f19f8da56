// What the game servers know of a map: team spawn points, the capture zone, the solid boxes and
// ramps (for line of sight, floor heights and bot paths), and a walk grid for the bots. Read from
// the description the content build exports beside the map packs (build/content/maps/<map>.txt).
#pragma once
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

/// An axis-aligned box.
struct Box {
  glm::vec3 min{0.0f}, max{0.0f};
  bool Contains(const glm::vec3& p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
  }
  /// The inside of the footprint (X and Z) holds the point; on an edge a body stands beside the
  /// box, not on it.
  bool Covers(float x, float z) const { return x > min.x && x < max.x && z > min.z && z < max.z; }
  glm::vec3 Center() const { return (min + max) * 0.5f; }
};

/// True when the segment A-B passes through the inside of BOX (touching its surface is not).
bool SegmentHitsBox(const glm::vec3& a, const glm::vec3& b, const Box& box);

struct Spawn {
  glm::vec3 pos{0.0f};
  float yaw = 0.0f;
};

/// A ramp as the description gives it (the bounds of a tilted slab): its walkable top rises
/// along the longer horizontal side, from the floor at its low end to its top at the high end.
struct Ramp {
  Box box;
  int axis = 2;          // 0: rises along X, 2: along Z
  bool upToMax = true;   // the high end is at box.max of the axis
  float lo = 0, hi = 0;  // surface height at the low and the high end
  /// The surface height above the footprint point (x, z), clamped to the ramp's ends.
  float SurfaceAt(float x, float z) const;
};

struct MapInfo {
  std::string name;
  int gamemode = 0;                     // 1 for the knife maps
  std::vector<Spawn> spawns[2];         // per team
  Box capture;                          // the capture zone
  std::vector<Box> blocks;              // solid geometry (ground slabs included)
  std::vector<Ramp> ramps;              // walkable slopes, solid as well
  Box bounds;                           // where players can be; positions outside are refused
  float ground = 0.0f;                  // the arena's floor height

  /// The height a body can step up onto: stairs and ramps, not crates.
  static constexpr float kClimb = 0.55f;
  /// The room a body needs above a floor.
  static constexpr float kHeadroom = 1.8f;

  /// True when nothing solid lies between A and B.
  bool LineOfSight(const glm::vec3& a, const glm::vec3& b) const;
  /// The floor under a body at (x, y, z): the highest solid top at (x, z) that has headroom and
  /// lies no more than kClimb above Y (ramps by their slope, so a body under a bridge stays
  /// under it); none where nothing carries a body.
  std::optional<float> FloorBelow(float x, float z, float y) const;
  /// Whether a body with its feet at P stands on something: the top of a solid within RADIUS of
  /// its feet lies at them, a little below (a capsule on a slope floats over it) or up to a step
  /// above (a capsule resting on an edge).
  bool Supports(const glm::vec3& p, float radius) const;
  /// The top of one solid at the point of its footprint nearest to (x, z).
  float TopNear(size_t solid, float x, float z) const;
  /// Blocks and ramps counted together (TopNear's index runs over both, blocks first).
  size_t Solids() const { return blocks.size() + ramps.size(); }
  const Box& SolidBox(size_t solid) const { return solid < blocks.size() ? blocks[solid] : ramps[solid - blocks.size()].box; }

  /// The built-in arena: tests, and any map the content build does not describe.
  static MapInfo Fallback(const std::string& name);
  /// The game mode of a map name (the knife maps "map6" and "map7" are mode 1).
  static int ModeOf(const std::string& name);
  /// Reads the description of map NAME from the folder DIR ("<NAME>.txt"); none with ERR set
  /// when there is none or it is not usable (then Fallback serves).
  static std::optional<MapInfo> Load(const std::string& dir, const std::string& name, std::string* err);
  /// Parses the text of a description of map NAME; none with ERR naming the line of a fault.
  static std::optional<MapInfo> Parse(std::string_view text, const std::string& name, std::string* err);
};

/// A walk grid over a map's floors for the bots: one floor height per cell, found by walking out
/// from the spawn points (so a bridge and the ground under it are one level or the other, and
/// what nobody can reach is blocked); a step to a neighbour climbs at most MapInfo::kClimb, and a
/// cell is blocked where a solid rises more than kObstacle above its floor within a body's
/// radius. Paths by A* over the eight neighbours.
class NavGrid {
 public:
  /// A rise this high next to a cell is a wall or a crate, not a step.
  static constexpr float kObstacle = 0.9f;
  static constexpr float kBodyRadius = 0.4f;

  explicit NavGrid(const MapInfo& map, float cell = 0.5f);
  /// Way points from FROM to TO (both moved to the nearest free cell at their height), TO last,
  /// each at its cell's floor; empty when no path exists.
  std::vector<glm::vec3> Path(const glm::vec3& from, const glm::vec3& to) const;
  bool Free(const glm::vec3& p) const;
  /// A random free point inside BOX (at its floor), using R in [0, 1) pairs.
  std::optional<glm::vec3> FreePointIn(const Box& box, float r0, float r1) const;

 private:
  int Index(int x, int z) const { return z * w_ + x; }
  bool CellOf(const glm::vec3& p, int& x, int& z) const;
  glm::vec3 CenterOf(int x, int z) const;
  bool NearestFree(int& x, int& z, float y) const;
  bool Step(int from, int to) const;
  bool Obstructed(const MapInfo& map, int x, int z, float floor) const;

  float cell_;
  glm::vec3 origin_;
  int w_ = 0, h_ = 0;
  std::vector<char> blocked_;
  std::vector<float> floor_;
};

}  // namespace devserver
