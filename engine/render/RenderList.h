// What the cameras see, gathered on the CPU: per camera its viewport, matrices, light and the
// sorted list of sub-meshes to draw. The GLES renderer draws these passes; tests read them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/render/Components.h"

namespace engine {

/// The shaders the renderer has; material shader names resolve to one of these.
enum class ShaderKind {
  Lit,               // diffuse lit by the directional light and the ambient gradient
  Unlit,             // texture x colour
  Cutout,            // lit, pixels with alpha below 0.5 discarded
  Transparent,       // lit, alpha blended
  UnlitTransparent,  // unlit, alpha blended
  ParticleAdditive,  // 2 x _TintColor x texture, added
  ParticleAlpha,     // 2 x _TintColor x texture, alpha blended
};

struct ShaderInfo {
  ShaderKind kind = ShaderKind::Lit;
  Material::Blend blend = Material::Blend::Opaque;
  bool known = false;  // false: the name is not ours and the lit fallback applies
};

/// The renderer's shader for a material shader name ("Standard", "Mobile/Diffuse",
/// "Unlit/Texture", "Particles/Additive", "Legacy Shaders/Transparent/Diffuse", ...).
ShaderInfo FindShader(const std::string& name);

/// One sub-mesh of one renderer, with its material and placement.
struct DrawItem {
  MeshPtr mesh;
  int submesh = 0;
  MaterialPtr material;
  ShaderInfo shader;
  glm::mat4 model{1.0f};  // identity for skinned meshes (their bones are in world space)
  int boneOffset = -1;    // first of boneCount matrices in ScenePass::bones, -1 when rigid
  int boneCount = 0;
  float distance = 0.0f;  // from the camera, for sorting
  bool lit = true;        // on a layer the light shines on
};

/// One textured quad of a billboard or a particle, in world space, drawn after the scene's
/// transparent geometry without writing depth.
struct EffectQuad {
  TexturePtr texture;  // null: the renderer's soft dot
  Material::Blend blend = Material::Blend::Additive;
  glm::vec3 corners[4]{};  // counter-clockwise from the bottom left of the texture
  glm::vec4 color{1.0f};
  float distance = 0.0f;  // of the centre from the camera
};

/// Everything one camera draws in one frame.
struct ScenePass {
  const Camera* camera = nullptr;
  /// Viewport in pixels, origin at the bottom left.
  int x = 0, y = 0, width = 0, height = 0;
  Camera::ClearFlags clear = Camera::ClearFlags::SolidColor;
  glm::vec4 background{0.0f};
  glm::mat4 view{1.0f}, projection{1.0f};
  glm::vec3 cameraPosition{0.0f};
  glm::vec3 lightDirection{0.0f, -1.0f, 0.0f};  // the direction the light travels
  glm::vec4 lightColor{0.0f};                    // colour x intensity; zero without a light
  glm::vec4 ambientSky{0.0f}, ambientEquator{0.0f}, ambientGround{0.0f};
  std::vector<DrawItem> opaque;       // by render queue, then material groups and each front to back
  std::vector<DrawItem> transparent;  // by render queue, then back to front
  std::vector<glm::mat4> bones;       // world-space skinning matrices
  std::vector<EffectQuad> effects;    // billboards and particles, back to front
  FogSettings fog;
  bool sky = false;  // the camera clears to the sky gradient
  SkySettings skySettings;
};

/// Maximum bones per skinned mesh; further joints keep their bind pose.
constexpr int kMaxBones = 64;

/// The pass of CAM for a SCREENW x SCREENH screen: the renderers on layers in its culling mask.
std::shared_ptr<ScenePass> BuildScenePass(const Camera& cam, int screenW, int screenH);

/// The passes of one frame: every enabled camera on an active object, plus every camera that
/// asked to render once (whose request is then cleared), in order of camera depth.
std::vector<std::shared_ptr<const ScenePass>> BuildFramePasses(int screenW, int screenH);

/// Skinning matrices of a skinned renderer: bone world matrix x inverse bind matrix.
std::vector<glm::mat4> SkinMatrices(const SkinnedMeshRenderer& r);

}  // namespace engine
