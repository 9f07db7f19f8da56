#include "tools/packer/Maps.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <fmt/format.h>
#include <map>
#include <sstream>
#include <stdexcept>

#include "engine/scene/Transform.h"
#include "tools/packer/Model.h"

namespace packer {

using glm::vec3;

const std::vector<std::string>& SurfaceKinds() {
  static const std::vector<std::string> k = {"concrete", "metal", "grass", "sand", "brick", "crate", "container", "plaster", "stripe"};
  return k;
}

std::string SurfaceMaterial(const std::string& kind) {
  static const std::map<std::string, std::string> code = {{"metal", "MET"}, {"container", "MET"}, {"grass", "GRA"}, {"sand", "SAN"}};
  auto it = code.find(kind);
  return "mat_" + (it == code.end() ? std::string("CON") : it->second) + "_" + kind;
}

MapSource ParseMap(const std::string& text) {
  MapSource m;
  std::istringstream in(text);
  std::string line;
  int no = 0;
  bool sawGround = false;
  auto kindOk = [](const std::string& k) {
    for (const auto& s : SurfaceKinds())
      if (s == k) return true;
    return false;
  };
  while (std::getline(in, line)) {
    ++no;
    if (auto h = line.find('#'); h != std::string::npos) line.resize(h);
    std::istringstream ls(line);
    std::string cmd;
    if (!(ls >> cmd)) continue;
    auto fail = [&](const std::string& why) { throw std::runtime_error(fmt::format("line {}: {}", no, why)); };
    if (cmd == "map") {
      ls >> m.name;
    } else if (cmd == "spectator") {
      ls >> m.spectatorPos.x >> m.spectatorPos.y >> m.spectatorPos.z >> m.spectatorRot.x >> m.spectatorRot.y;
    } else if (cmd == "ambient") {
      ls >> m.ambient.r >> m.ambient.g >> m.ambient.b;
    } else if (cmd == "box" || cmd == "barrier") {
      // box cx cy cz sx sy sz kind [yaw]   (cy is the bottom: boxes stand on their base)
      MapSource::Box b;
      float by;
      ls >> b.center.x >> by >> b.center.z >> b.size.x >> b.size.y >> b.size.z;
      if (cmd == "box") ls >> b.kind;
      else b.kind = "barrier";
      if (!(ls >> b.yaw)) b.yaw = 0.0f;
      if (!ls && !ls.eof()) fail("bad numbers");
      if (cmd == "box" && !kindOk(b.kind)) fail("unknown surface " + b.kind);
      b.center.y = by + b.size.y * 0.5f;
      (cmd == "box" ? m.solids : m.barriers).push_back(b);
    } else if (cmd == "ground") {
      // ground x0 z0 x1 z1 top kind: a slab 1 m thick whose top is at TOP.
      float x0, z0, x1, z1, top;
      std::string kind;
      ls >> x0 >> z0 >> x1 >> z1 >> top >> kind;
      if (!kindOk(kind)) fail("unknown surface " + kind);
      if (!sawGround) m.ground = top, sawGround = true;
      m.solids.push_back({{(x0 + x1) * 0.5f, top - 0.5f, (z0 + z1) * 0.5f}, {std::abs(x1 - x0), 1.0f, std::abs(z1 - z0)}, kind, 0, 0});
    } else if (cmd == "ramp" || cmd == "stairs") {
      // ramp|stairs x z width length y0 y1 yaw kind: rises from y0 to y1 along the yaw direction.
      float x, z, width, length, y0, y1, yaw;
      std::string kind;
      ls >> x >> z >> width >> length >> y0 >> y1 >> yaw >> kind;
      if (!kindOk(kind)) fail("unknown surface " + kind);
      float rise = y1 - y0;
      float slope = std::atan2(rise, length) * 57.29578f;
      if (cmd == "ramp") {
        if (slope > 40.0f) fail("ramp steeper than 40 degrees");
        float hyp = std::sqrt(rise * rise + length * length);
        // A slab 0.4 m thick tilted about X: its top face runs from y0 to y1.
        glm::quat q = engine::Transform::Euler({-slope, yaw, 0});
        vec3 mid{x, (y0 + y1) * 0.5f, z};
        vec3 down = q * vec3(0, -0.2f, 0);
        m.solids.push_back({mid + down, {width, 0.4f, hyp}, kind, yaw, -slope});
      } else {
        int steps = static_cast<int>(std::ceil(rise / 0.25f));
        float h = rise / steps, d = length / steps;
        glm::quat q = engine::Transform::Euler({0, yaw, 0});
        for (int i = 0; i < steps; ++i) {
          float top = y0 + h * (i + 1);
          float along = -length * 0.5f + d * (i + 0.5f);
          vec3 c = vec3(x, 0, z) + q * vec3(0, 0, along);
          c.y = (y0 + top) * 0.5f - 0.5f;
          m.solids.push_back({c, {width, top - y0 + 1.0f, d}, kind, yaw, 0});
        }
      }
    } else if (cmd == "spawn") {
      MapSource::Spawn s;
      ls >> s.team >> s.pos.x >> s.pos.y >> s.pos.z >> s.yaw;
      if (s.team != 0 && s.team != 1) fail("spawn team must be 0 or 1");
      m.spawns.push_back(s);
    } else if (cmd == "capture") {
      ls >> m.capture.x >> m.capture.y >> m.capture.z >> m.captureRadius >> m.captureHeight;
    } else {
      fail("unknown command " + cmd);
    }
    if (ls.fail() && !ls.eof()) fail("bad numbers");
  }
  if (m.name.empty()) throw std::runtime_error("map without a name");
  return m;
}

namespace {

// A box whose faces are textured in world units (one texture repeat per 2 m), so walls and
// floors of any size keep the same texel density.
void WorldBox(MeshBuilder& mb, const MapSource::Box& b, int group) {
  glm::quat q = engine::Transform::Euler({b.pitch, b.yaw, 0});
  vec3 h = b.size * 0.5f;
  auto P = [&](float x, float y, float z) { return b.center + q * vec3(x * h.x, y * h.y, z * h.z); };
  auto face = [&](vec3 a, vec3 bb, vec3 c, vec3 d) {
    mb.Quad(a, bb, c, d, {0, 0, glm::length(bb - a) / 2, glm::length(d - a) / 2}, group);
  };
  // Corners named by signs; each face listed clockwise seen from outside.
  face(P(-1, 1, -1), P(-1, 1, 1), P(1, 1, 1), P(1, 1, -1));       // top
  face(P(-1, -1, 1), P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1));   // bottom
  face(P(-1, -1, -1), P(-1, 1, -1), P(1, 1, -1), P(1, -1, -1));   // -z
  face(P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), P(-1, -1, 1));       // +z
  face(P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1), P(-1, -1, -1));   // -x
  face(P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), P(1, -1, 1));       // +x
}

}  // namespace

engine::ObjectTemplate MapScene(const MapSource& m, const std::function<engine::MaterialPtr(const std::string&)>& material) {
  engine::ObjectTemplate t;
  t.name = m.name;
  t.nodes.push_back(Node("map", -1));
  // An open sky with a light haze: far walls soften into the horizon instead of ending sharply.
  {
    engine::EnvironmentDesc env;
    engine::SkySettings sky;
    env.sky = sky;
    engine::FogSettings fog;
    fog.enabled = true;
    fog.color = sky.horizon;
    fog.start = 45.0f;
    fog.end = 260.0f;
    env.fog = fog;
    t.nodes[0].environment = env;
  }
  // World geometry: one mesh with a sub-mesh per surface kind, so that a ray hit on the mesh
  // collider tells the footsteps which material is underfoot.
  MeshBuilder mb;
  std::vector<std::string> kinds;
  for (const auto& b : m.solids) {
    auto it = std::find(kinds.begin(), kinds.end(), b.kind);
    int g = static_cast<int>(it - kinds.begin());
    if (it == kinds.end()) kinds.push_back(b.kind);
    WorldBox(mb, b, g);
  }
  engine::TemplateNode world = Node("world", 0);
  world.mesh = mb.Build(m.name + "_world", false);
  for (const auto& k : kinds) world.materials.push_back(material(SurfaceMaterial(k)));
  engine::ColliderDesc mc;
  mc.type = engine::ColliderDesc::Type::Mesh;
  world.colliders.push_back(mc);
  t.nodes.push_back(world);

  // The capture zone: a translucent column tinted by the owning team ("_TintColor").
  engine::TemplateNode cap = Node("capture", 0, m.capture);
  {
    MeshBuilder cm;
    Solid col;
    // A prism along Z turned upright about its centre, which sits half its height up.
    float r = m.captureRadius, h = m.captureHeight;
    col.min = {-r, h * 0.5f - r, -h * 0.5f};
    col.max = {r, h * 0.5f + r, h * 0.5f};
    col.sides = 16;
    col.pitch = -90.0f;  // the prism's axis stands up
    col.cell = -1;
    cm.Add(col);
    cap.mesh = cm.Build(m.name + "_capture", false);
    cap.materials = {material("mat_capture")};
  }
  t.nodes.push_back(cap);

  // The round-start barrier: translucent panels in front of each spawn's exits (no collider, so
  // it never locks anybody in; it shows where the fight begins).
  t.nodes.push_back(Node("block", 0));
  int blockIdx = static_cast<int>(t.nodes.size() - 1);
  for (size_t i = 0; i < m.barriers.size(); ++i) {
    MeshBuilder bm;
    WorldBox(bm, m.barriers[i], 0);
    engine::TemplateNode p = Node(fmt::format("panel_{}", i), blockIdx);
    p.mesh = bm.Build(fmt::format("{}_block_{}", m.name, i), false);
    p.materials = {material("mat_block")};
    t.nodes.push_back(p);
  }
  t.nodes.push_back(Node("spawns", 0));
  int sp = static_cast<int>(t.nodes.size() - 1);
  for (size_t i = 0; i < m.spawns.size(); ++i) {
    engine::TemplateNode s = Node(fmt::format("spawn_{}_{}", m.spawns[i].team, i), sp, m.spawns[i].pos);
    s.rotation = engine::Transform::Euler({0, m.spawns[i].yaw, 0});
    t.nodes.push_back(s);
  }
  engine::TemplateNode spectatorNode = Node("spectator", 0, m.spectatorPos);
  spectatorNode.rotation = engine::Transform::Euler({m.spectatorRot.x, m.spectatorRot.y, 0});
  t.nodes.push_back(spectatorNode);
  return t;
}

std::string MapDescription(const MapSource& m) {
  std::string out = fmt::format("# {}: the map as the devserver sees it (metres; X right, Y up, Z forward)\n", m.name);
  out += fmt::format("map {}\n", m.name);
  engine::Bounds all;
  std::string boxes;
  out += fmt::format("capture {:.3f} {:.3f} {:.3f} {:.3f} {:.3f}\n", m.capture.x, m.capture.y, m.capture.z, m.captureRadius, m.captureHeight);
  for (const auto& s : m.spawns) out += fmt::format("spawn {} {:.3f} {:.3f} {:.3f} {:.2f}\n", s.team, s.pos.x, s.pos.y, s.pos.z, s.yaw);
  for (const auto& b : m.solids) {
    // Axis-aligned bounds of each (possibly turned) solid.
    glm::quat q = engine::Transform::Euler({b.pitch, b.yaw, 0});
    engine::Bounds bb;
    for (int i = 0; i < 8; ++i) {
      vec3 c((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
      bb.Encapsulate(b.center + q * (c * b.size));
    }
    all.Encapsulate(bb);
    const char* what = b.pitch != 0.0f ? "ramp" : "box";
    boxes += fmt::format("{} {:.3f} {:.3f} {:.3f} {:.3f} {:.3f} {:.3f}\n", what, bb.min.x, bb.min.y, bb.min.z, bb.max.x, bb.max.y, bb.max.z);
  }
  out += fmt::format("ground {:.3f}\n", m.ground);
  out += fmt::format("bounds {:.3f} {:.3f} {:.3f} {:.3f} {:.3f} {:.3f}\n", all.min.x, all.min.y, all.min.z, all.max.x, all.max.y, all.max.z);
  return out + boxes;
}

}  // namespace packer
