#include "tools/prefabs/Prefabs.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "engine/assets/Decode.h"
#include "tools/packer/Maps.h"
#include "tools/packer/Model.h"
#include "tools/packer/Packs.h"
#include "tools/packer/Textures.h"

namespace prefabs {
namespace {

using glm::vec3;
using packer::Mat;
using packer::Node;
using packer::PackContents;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Output Pack(const std::string& path, const PackContents& p) { return {path + ".bin", packer::WritePack(p)}; }

// The pack "prefabs/NAME" of one template NAME: a single node drawing MESH with MAT over TEX.
Output OneMesh(const std::string& name, engine::TexturePtr tex, engine::MaterialPtr mat, engine::MeshPtr mesh) {
  PackContents p;
  p.name = name;
  engine::ObjectTemplate t;
  t.name = name;
  engine::TemplateNode n = Node(name, -1);
  n.mesh = std::move(mesh);
  n.materials = {mat};
  t.nodes.push_back(n);
  p.textures = {std::move(tex)};
  p.materials = {std::move(mat)};
  p.templates.push_back(t);
  return Pack("prefabs/" + name, p);
}

// The capture zone's column: radius 3 m, 3 m high, standing on its origin, translucent and
// tinted by "_TintColor" like the one in the maps.
Output Box() {
  auto glow = packer::Field("t_capture", {255, 255, 255, 220});
  auto mat = Mat("mat_capture", glow, "Particles/Additive");
  mat->blend = engine::Material::Blend::Transparent;
  mat->renderQueue = 3000;
  mat->SetColor("_TintColor", {1, 1, 1, 0.05f});
  packer::MeshBuilder mb;
  packer::Solid col;
  const float r = 3, h = 3;
  col.min = {-r, h * 0.5f - r, -h * 0.5f};
  col.max = {r, h * 0.5f + r, h * 0.5f};
  col.sides = 16;
  col.pitch = -90.0f;
  col.cell = -1;
  mb.Add(col);
  return OneMesh("box", glow, mat, mb.Build("box", false));
}

// The round-start barrier: one translucent orange panel 6 m wide and 3 m high, no collider.
Output Block() {
  PackContents p;
  p.name = "block";
  auto glow = packer::Field("t_block", {255, 255, 255, 220});
  auto mat = Mat("mat_block", glow, "Particles/Additive");
  mat->blend = engine::Material::Blend::Transparent;
  mat->renderQueue = 3000;
  mat->SetColor("_TintColor", {1.0f, 0.6f, 0.2f, 0.25f});
  packer::MeshBuilder mb;
  mb.Box({0, 1.5f, 0}, {6, 3, 0.2f}, -1);
  engine::ObjectTemplate t;
  t.name = "block";
  t.nodes.push_back(Node("block", -1));
  engine::TemplateNode panel = Node("panel_0", 0);
  panel.mesh = mb.Build("block_panel", false);
  panel.materials = {mat};
  t.nodes.push_back(panel);
  p.textures = {glow};
  p.materials = {mat};
  p.templates.push_back(t);
  return Pack("prefabs/block", p);
}

// A soft dark disc, 0.9 m across, drawn facing -Z so that the turn of 90 degrees about X the
// menu gives it lays it face up on the floor, 2 cm above it.
Output Shadow() {
  const int size = 64;
  auto tex = engine::Texture::Solid("t_shadow", size, size, {0, 0, 0, 0});
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
      float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      tex->SetPixel(x, y, {0, 0, 0, static_cast<uint8_t>(std::lround(200 * a * (2 - a) * 0.8f))});
    }
  tex->wrap = engine::Texture::Wrap::Clamp;
  auto mat = Mat("mat_shadow", tex, "Unlit/Transparent");
  mat->blend = engine::Material::Blend::Transparent;
  mat->renderQueue = 2900;
  packer::MeshBuilder mb;
  const float r = 0.45f, z = -0.02f;
  mb.Quad({-r, -r, z}, {-r, r, z}, {r, r, z}, {r, -r, z}, {0, 0, 1, 1});
  return OneMesh("shadow", tex, mat, mb.Build("shadow", false));
}

// The frame-rate display: the object the debug switch creates and keeps; the counter that
// draws on it is the game's own component.
Output Afps() {
  PackContents p;
  p.name = "AFPS";
  engine::ObjectTemplate t;
  t.name = "AFPS";
  t.nodes.push_back(Node("AFPS", -1));
  p.templates.push_back(t);
  return Pack("prefabs/AFPS", p);
}

// The surfaces of a map source as the maps' own materials, so that a built-in scene looks and
// sounds like the maps (the footstep code sits in the material name).
std::map<std::string, engine::MaterialPtr> Surfaces(const packer::MapSource& m, PackContents& p) {
  std::map<std::string, engine::MaterialPtr> mats;
  uint32_t seed = 7;
  for (const auto& k : packer::SurfaceKinds()) {
    bool used = false;
    for (const auto& b : m.solids) used |= b.kind == k;
    if (!used) continue;
    auto tex = packer::Surface("t_" + k, k, seed++);
    p.textures.push_back(tex);
    auto mat = Mat(packer::SurfaceMaterial(k), tex, "Mobile/Diffuse");
    mats[mat->name] = mat;
    p.materials.push_back(mat);
  }
  for (const char* n : {"mat_capture", "mat_block"}) {
    auto glow = packer::Field(std::string("t_") + (n + 4), {255, 255, 255, 220});
    p.textures.push_back(glow);
    auto mat = Mat(n, glow, "Particles/Additive");
    mat->blend = engine::Material::Blend::Transparent;
    mat->renderQueue = 3000;
    mat->SetColor("_TintColor", std::string(n) == "mat_block" ? glm::vec4(1.0f, 0.6f, 0.2f, 0.25f) : glm::vec4(1, 1, 1, 0.05f));
    mats[mat->name] = mat;
    p.materials.push_back(mat);
  }
  return mats;
}

// The menu's 3D backdrop: a hangar bay around the preview soldier, from a map source; only its
// geometry is kept (no spawns, zone or collider: nothing plays here).
Output Backmenu(const std::string& content) {
  packer::MapSource m = packer::ParseMap(ReadText(content + "/scenes/backmenu.map"));
  PackContents p;
  p.name = "backmenu";
  auto mats = Surfaces(m, p);
  engine::ObjectTemplate scene = packer::MapScene(m, [&](const std::string& n) { return mats.at(n); });
  engine::ObjectTemplate t;
  t.name = "backmenu";
  t.nodes.push_back(Node("backmenu", -1));
  for (const auto& n : scene.nodes)
    if (n.name == "world") {
      engine::TemplateNode w = n;
      w.parent = 0;
      w.colliders.clear();
      t.nodes.push_back(w);
    }
  p.templates.push_back(t);
  // Only the surface materials the backdrop's mesh uses go into its pack.
  std::erase_if(p.materials, [](const engine::MaterialPtr& x) { return x->name == "mat_capture" || x->name == "mat_block"; });
  std::erase_if(p.textures, [](const engine::TexturePtr& x) { return x->name == "t_capture" || x->name == "t_block"; });
  return Pack("prefabs/backmenu", p);
}

// The test ground the console's "poligon" opens: a map scene in every respect.
Output TestScene(const std::string& content) {
  packer::MapSource m = packer::ParseMap(ReadText(content + "/scenes/test.map"));
  PackContents p;
  p.name = "test";
  auto mats = Surfaces(m, p);
  p.hasScene = true;
  p.scene = packer::MapScene(m, [&](const std::string& n) { return mats.at(n); });
  return Pack("Scenes/test", p);
}

// The first-person hands: the neutral hands material, and the two team gloves, which share the
// hands' atlas layout (glove, sleeve, knuckle pads, wrist) with the team colour on the sleeve.
engine::TexturePtr Gloves(const std::string& name, glm::u8vec4 sleeve, glm::u8vec4 band) {
  packer::Palette pal;
  pal.Set(packer::kGunmetal, {38, 40, 40, 255}).Set(packer::kSteel, sleeve).Set(packer::kPolymer, {24, 24, 24, 255}).Set(packer::kAccent, band);
  return packer::Atlas(name, pal, 91);
}

std::vector<Output> Hands() {
  std::vector<Output> out;
  for (auto [name, sleeve, band] : {std::tuple{"d_gloves_0", glm::u8vec4{140, 42, 31, 255}, glm::u8vec4{216, 65, 47, 255}},
                                    std::tuple{"d_gloves_1", glm::u8vec4{29, 63, 128, 255}, glm::u8vec4{47, 111, 216, 255}}}) {
    out.push_back({std::string("Textures/") + name + ".png", engine::EncodePng(*Gloves(name, sleeve, band))});
  }
  PackContents p;
  p.name = "Hand_Diffuse";
  auto tex = packer::HandTexture("t_hand_diffuse");
  p.textures = {tex};
  p.materials = {Mat("Hand_Diffuse", tex, "Mobile/Diffuse")};
  out.push_back(Pack("Materials/Hand_Diffuse", p));
  return out;
}

}  // namespace

std::vector<Output> BuildAll(const std::string& content) {
  std::vector<Output> out = {Box(), Block(), Shadow(), Afps(), Backmenu(content), TestScene(content)};
  for (auto& o : Hands()) out.push_back(std::move(o));
  return out;
}

}  // namespace prefabs
