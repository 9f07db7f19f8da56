// Block-built low-poly models for the packer: boxes and prisms coloured by cells of a palette
// atlas texture, merged into sub-meshes, plus a small orthographic rasteriser for icons and
// previews.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/ObjectTemplate.h"

namespace packer {

/// The palette atlas every generated model is textured with: 4 x 4 cells of 32 x 32 texels.
/// A skin is another texture of the same layout, so skins recolour a model part by part.
enum Cell : int {
  kGunmetal = 0, kSteel = 1, kBright = 2, kPolymer = 3,
  kWood = 4, kDarkWood = 5, kAccent = 6, kRubber = 7,
  kBrass = 8, kRed = 9, kGlass = 10, kBlade = 11,
  kLeather = 12, kOrange = 13, kWhite = 14, kOlive = 15,
};
constexpr int kAtlasSize = 128;
constexpr int kCellSize = 32;

/// UV rectangle (inside the cell, with a one-texel margin against bleeding) of a cell; a
/// negative cell spans the whole texture.
glm::vec4 CellUv(int cell);

/// A material NAME drawing TEX with SHADER.
engine::MaterialPtr Mat(const std::string& name, const engine::TexturePtr& tex, const std::string& shader = "Standard");
/// A template node NAME under node PARENT (-1: the root) at POS, turned by ROT.
engine::TemplateNode Node(const std::string& name, int parent, glm::vec3 pos = glm::vec3(0.0f),
                          glm::quat rot = glm::quat(1.0f, 0.0f, 0.0f, 0.0f));

/// One solid: an axis-aligned box, or an n-sided prism along Z, optionally turned about X
/// (pitch, degrees) around its own centre, then placed.
struct Solid {
  glm::vec3 min{0.0f}, max{0.0f};
  int cell = kGunmetal;
  int sides = 4;          // 4: a box; more: a prism along Z inscribed in the box
  float pitch = 0.0f;     // degrees about X, around the centre
  float yaw = 0.0f;       // degrees about Y, around the centre
  float roll = 0.0f;      // degrees about Z, around the centre
  int bone = 0;           // joint of a skinned mesh
  float taper = 1.0f;     // scale of the +Z end (blades, tips)
};

/// Collects solids into a mesh: one sub-mesh per group (material).
class MeshBuilder {
 public:
  void Add(const Solid& s, int group = 0);
  /// Adds a box in world units (convenience for maps).
  void Box(glm::vec3 center, glm::vec3 size, int cell, int group = 0);
  /// A quad with corners a, b, c, d (clockwise seen from the front) and UVs stretched over UVRECT.
  void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 uvRect, int group = 0);
  /// Applies M to every vertex added so far.
  void Transform(const glm::mat4& m);
  engine::MeshPtr Build(const std::string& name, bool skinned) const;
  bool empty() const { return pos_.empty(); }
  const std::vector<glm::vec3>& positions() const { return pos_; }

 private:
  void Tri(uint32_t a, uint32_t b, uint32_t c, int group);
  uint32_t Vert(glm::vec3 p, glm::vec3 n, glm::vec2 uv, int bone);
  std::vector<glm::vec3> pos_, nrm_;
  std::vector<glm::vec2> uv_;
  std::vector<int> bone_;
  std::vector<std::vector<uint32_t>> groups_;
};

/// A software rasteriser with a depth buffer: flat-shaded triangles textured with nearest
/// sampling, for weapon icons and for checking shapes without a GPU.
class Raster {
 public:
  Raster(int w, int h);
  /// Draws MESH with TEX (sub-mesh i uses TEXS[i] or the last), seen through VIEWPROJ
  /// (clip space), lit from LIGHTDIR.
  void Draw(const engine::Mesh& mesh, const std::vector<const engine::Texture*>& texs, const glm::mat4& model,
            const glm::mat4& viewProj, glm::vec3 lightDir);
  engine::TexturePtr Image(const std::string& name) const;
  /// Adds a dark outline one texel wide around everything drawn (icons read better).
  void Outline(glm::u8vec4 color);

 private:
  int w_, h_;
  std::vector<float> depth_;
  std::vector<glm::u8vec4> color_;
};

/// An orthographic projection that frames BOUNDS seen from the +X side (a gun's profile, barrel
/// to the right) in a WxH image with a margin.
glm::mat4 ProfileView(const engine::Bounds& b, int w, int h, float margin);

}  // namespace packer
