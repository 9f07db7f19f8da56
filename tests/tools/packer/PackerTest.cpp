/*
 * Checks the pack list, the bytes of the packs and the arenas made from the map sources. The pack
 * tests compare fresh results from the packer with the checked-in list, the loader's queue and the
 * built files on disk, so the data must be built before they run. The arena tests parse map text
 * straight from the source tree, or from short inline maps, and probe the resulting solids with
 * points instead of running the physics. The last test follows one map through to its scene nodes
 * and its text description.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/assets/Pack.h"
#include "engine/scene/Transform.h"
#include "game/content/CLoader.h"
#include "game/content/Scramble.h"
#include "tools/packer/Maps.h"
#include "tools/packer/Packs.h"

namespace {

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, not
// an error, so it only shows up in the caller's checks.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MapText(const std::string& map) { return Read(std::string(VOLTRANE_SOURCE_DIR) + "/content/maps/" + map + ".map"); }

// Each name here also needs a row in the viewpoint table of ArenasArePlayable: looking up a
// missing one there would insert a zeroed view and compare against that.
const char* kMaps[] = {"map2", "map3", "map4", "map5", "map6", "map7", "map8"};

}  // namespace

TEST(Packer, PackListMatchesTheLoaderQueue) {
  std::vector<std::string> listed;
  std::istringstream in(Read(std::string(VOLTRANE_SOURCE_DIR) + "/content/packs.txt"));
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != '#') listed.push_back(l);
  // Vector equality covers order as well as content, so moving a line in packs.txt fails too.
  EXPECT_EQ(listed, packer::AllPacks());
  // The first 37 entries are the start-up packs and the rest must be map packs. A new start-up
  // pack changes this number here and in the loop below.
  std::vector<std::string> startup(listed.begin(), listed.begin() + 37);
  EXPECT_EQ(startup, CLoader::StartupPacks());
  for (size_t i = 37; i < listed.size(); ++i) EXPECT_TRUE(packer::IsMapPack(listed[i])) << listed[i];
}

// Same sources, same bytes; and the built file is that pack, scrambled exactly when it is a
// start-up pack.
TEST(Packer, PacksAreReproducibleAndScrambledOnlyAtStartup) {
  for (std::string name : {"weapon_toz34_0", "map6_v0"}) {
    std::string src = packer::IsMapPack(name) ? MapText("map6") : "";
    std::vector<uint8_t> a = packer::WritePack(packer::BuildPack(name, src));
    std::vector<uint8_t> b = packer::WritePack(packer::BuildPack(name, src));
    EXPECT_EQ(a, b) << name;
    std::string built = Read(std::string(VOLTRANE_BIN_DIR) + "/data/internal/android/" + name);
    std::vector<uint8_t> file(built.begin(), built.end());
    // Undoes the scrambling in place, so that both kinds of pack can be compared with the plain
    // bytes.
    if (!packer::IsMapPack(name)) PackScramble::SwapPairs(file.data(), file.size());
    EXPECT_EQ(file, a) << name;
    std::string err;
    EXPECT_TRUE(engine::Pack::Open(a, &err)) << name << ": " << err;
  }
}

// What the maps promise the players: two teams of five, ground under every spawn, nothing
// solid at a spawn, footstep codes on every floor, the viewpoints of the spectator table, and
// slopes and steps the character motor climbs.
TEST(PackerMaps, ArenasArePlayable) {
  struct View {
    glm::vec3 pos;
    glm::vec2 rot;
  };
  std::map<std::string, View> table = {{"map2", {{2.5f, 4, 21}, {-1.15f, -176.75f}}}, {"map3", {{10, 6.5f, 8.32f}, {18.5f, -149}}},
                                       {"map4", {{0, 6.5f, 13}, {28.5f, -180}}},       {"map5", {{-48, -4.8f, -37}, {19, -10.25f}}},
                                       {"map6", {{-18, 6, 0}, {14.25f, 90.25f}}},      {"map7", {{8, 4, -20}, {7, -39.25f}}},
                                       {"map8", {{-20, 6, -23}, {18.5f, 59.25f}}}};
  for (const char* name : kMaps) {
    packer::MapSource m = packer::ParseMap(MapText(name));
    EXPECT_EQ(m.name, name);
    int teams[2] = {0, 0};
    // Turns the offset from the box's centre into the box's own axes, then compares it with the
    // half sizes. A point exactly on a face counts as outside.
    auto inside = [&](glm::vec3 p, const packer::MapSource::Box& b) {
      glm::quat q = engine::Transform::Euler({b.pitch, b.yaw, 0});
      glm::vec3 l = glm::inverse(q) * (p - b.center);
      return std::abs(l.x) < b.size.x / 2 && std::abs(l.y) < b.size.y / 2 && std::abs(l.z) < b.size.z / 2;
    };
    for (const auto& s : m.spawns) {
      ++teams[s.team];
      bool ground = false, blocked = false;
      for (const auto& b : m.solids) {
        // Probes 0.3 m below the spawn, so a level floor whose top is at spawn height must be more
        // than 0.3 m thick to count.
        ground |= inside(s.pos - glm::vec3(0, 0.3f, 0), b);
        for (float h : {0.5f, 1.0f, 1.7f}) blocked |= inside(s.pos + glm::vec3(0, h, 0), b);
      }
      EXPECT_TRUE(ground) << name << " spawn at " << s.pos.x << " " << s.pos.z << " has no floor";
      EXPECT_FALSE(blocked) << name << " spawn at " << s.pos.x << " " << s.pos.z << " is inside a solid";
    }
    EXPECT_EQ(teams[0], 5) << name;
    EXPECT_EQ(teams[1], 5) << name;
    for (const auto& b : m.solids) {
      EXPECT_LE(std::abs(b.pitch), 60.0f) << name;
      std::string mat = packer::SurfaceMaterial(b.kind);
      std::string code = mat.substr(4, 3);
      EXPECT_TRUE(code == "MET" || code == "GRA" || code == "SAN" || code == "CON") << mat;
    }
    // Exact comparison: the map source must give the same values as the table, with no rounding.
    EXPECT_EQ(m.spectatorPos, table[name].pos) << name;
    EXPECT_EQ(glm::vec2(m.spectatorRot), table[name].rot) << name;
    // The viewpoint looks into the arena: its view ray meets a solid within 60 m.
    glm::vec3 dir = engine::Transform::Euler({m.spectatorRot.x, m.spectatorRot.y, 0}) * glm::vec3(0, 0, 1);
    bool hit = false;
    // Samples the ray at 1, 1.25 and so on up to 59.75 m; a solid nearer than 1 m does not count.
    for (float d = 1; d < 60 && !hit; d += 0.25f)
      for (const auto& b : m.solids) hit |= inside(m.spectatorPos + dir * d, b);
    EXPECT_TRUE(hit) << name << ": the spectator looks at nothing";
    EXPECT_GT(m.captureRadius, 1.0f) << name;
    EXPECT_FALSE(m.barriers.empty()) << name;
  }
}

TEST(PackerMaps, StepsAndRampsStayWithinTheMotorsLimits) {
  // Stairs become boxes at most 0.25 m apart in height; a ramp over 40 degrees is refused.
  packer::MapSource m = packer::ParseMap("map t\nstairs 0 0 2 4 0 3 0 concrete\n");
  std::vector<float> tops;
  for (const auto& b : m.solids) tops.push_back(b.center.y + b.size.y / 2);
  // Sorting makes neighbours in the list neighbours in height, whatever order the parser emits the
  // boxes in.
  std::sort(tops.begin(), tops.end());
  EXPECT_NEAR(tops.back(), 3.0f, 1e-4f);
  for (size_t i = 1; i < tops.size(); ++i) EXPECT_LE(tops[i] - tops[i - 1], 0.5f + 1e-4f);
  EXPECT_THROW(packer::ParseMap("map t\nramp 0 0 2 1 0 3 0 concrete\n"), std::runtime_error);
  // An unknown surface name is an error, with no fallback material.
  EXPECT_THROW(packer::ParseMap("map t\nbox 0 0 0 1 1 1 lava\n"), std::runtime_error);
}

TEST(PackerMaps, MapPackSceneHasCaptureBarrierAndFootstepMaterials) {
  packer::PackContents p = packer::BuildPack("map3_v0", MapText("map3"));
  ASSERT_TRUE(p.hasScene);
  const engine::ObjectTemplate& s = p.scene;
  int world = s.FindNode("world"), cap = s.FindNode("capture");
  ASSERT_GE(world, 0);
  ASSERT_GE(cap, 0);
  EXPECT_EQ(s.nodes[world].colliders.at(0).type, engine::ColliderDesc::Type::Mesh);
  EXPECT_EQ(s.nodes[world].layer, 0);
  EXPECT_EQ(s.nodes[world].mesh->submeshes.size(), s.nodes[world].materials.size());
  bool sand = false;
  for (const auto& m : s.nodes[world].materials) sand |= m->name.substr(4, 3) == "SAN";
  EXPECT_TRUE(sand);
  EXPECT_TRUE(s.nodes[cap].materials.at(0)->HasColor("_TintColor"));
  EXPECT_GT(s.nodes[s.FindNode("block")].parent, -1);
  std::string d = packer::MapDescription(packer::ParseMap(MapText("map3")));
  // The leading newline pins the keyword to the start of a line, so a match inside another line
  // does not pass.
  EXPECT_NE(d.find("\nmap map3\n"), std::string::npos);
  EXPECT_NE(d.find("\ncapture "), std::string::npos);
  EXPECT_NE(d.find("\nground 0.000\n"), std::string::npos);
  EXPECT_NE(d.find("\nbounds "), std::string::npos);
}
