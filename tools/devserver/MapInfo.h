// What the game servers know of a map: team spawn points, the capture zone, the blocking boxes
// (for line of sight and bot paths), and a walk grid for the bots.
#pragma once
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

/// An axis-aligned box.
struct Box {
  glm::vec3 min{0.0f}, max{0.0f};
  bool Contains(const glm::vec3& p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
  }
  glm::vec3 Center() const { return (min + max) * 0.5f; }
};

/// True when the segment A-B passes through the inside of BOX (touching its surface is not).
bool SegmentHitsBox(const glm::vec3& a, const glm::vec3& b, const Box& box);

struct Spawn {
  glm::vec3 pos{0.0f};
  float yaw = 0.0f;
};

struct MapInfo {
  std::string name;
  int gamemode = 0;                     // 1 for the knife maps
  std::vector<Spawn> spawns[2];         // per team
  Box capture;                          // the capture zone
  std::vector<Box> blocks;              // solid geometry
  Box bounds;                           // where players can be; positions outside are refused
  float ground = 0.0f;                  // the height bots walk at

  /// True when nothing solid lies between A and B.
  bool LineOfSight(const glm::vec3& a, const glm::vec3& b) const;

  /// The built-in arena used when the content build has no description of NAME.
  static MapInfo Fallback(const std::string& name);
  /// The game mode of a map name (the knife maps "map6" and "map7" are mode 1).
  static int ModeOf(const std::string& name);
  /// Reads the description of NAME from the content build's maps folder DIR; none when it
  /// has no usable description (then Fallback serves).
  static std::optional<MapInfo> Load(const std::string& dir, const std::string& name, std::string* err);
};

/// A walk grid over a map's ground for the bots: cells of 1 m, blocked where a box stands in
/// the way of a body; paths by A* over the eight neighbours.
class NavGrid {
 public:
  explicit NavGrid(const MapInfo& map, float cell = 1.0f);
  /// Way points from FROM to TO (both moved to the nearest free cell), TO last; empty when no
  /// path exists.
  std::vector<glm::vec3> Path(const glm::vec3& from, const glm::vec3& to) const;
  bool Free(const glm::vec3& p) const;
  /// A random free point inside BOX (its ground height), using R in [0, 1) pairs.
  std::optional<glm::vec3> FreePointIn(const Box& box, float r0, float r1) const;

 private:
  int Index(int x, int z) const { return z * w_ + x; }
  bool CellOf(const glm::vec3& p, int& x, int& z) const;
  glm::vec3 CenterOf(int x, int z) const;
  bool NearestFree(int& x, int& z) const;

  float cell_;
  float ground_;
  glm::vec3 origin_;
  int w_ = 0, h_ = 0;
  std::vector<char> blocked_;
};

}  // namespace devserver
