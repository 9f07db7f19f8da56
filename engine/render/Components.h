// The scene components the renderer draws: mesh renderers (rigid and skinned), cameras, lights,
// and the scene-wide settings (ambient lighting, fog, sky, overlay).
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Environment.h"
#include "engine/scene/Component.h"

namespace engine {

class Transform;

/// Draws a mesh with one material per sub-mesh (the last material repeats for extra sub-meshes).
class MeshRenderer : public Component {
 public:
  MeshPtr mesh;
  std::vector<MaterialPtr> materials;
  MaterialPtr material() const { return materials.empty() ? nullptr : materials.front(); }
  /// World-space bounds of the mesh under the object's transform.
  Bounds worldBounds() const;
};

/// A mesh deformed by bones: bone i moves the vertices weighted to joint i.
class SkinnedMeshRenderer : public MeshRenderer {
 public:
  std::vector<Transform*> bones;
  std::vector<glm::mat4> inverseBindMatrices;
  Transform* rootBone = nullptr;
};

/// A view of the scene. Cameras draw in order of `depth`; each clears as its flags say, then
/// draws the objects whose layer is in its culling mask, into its viewport rectangle.
class Camera : public Component {
 public:
  /// Sky: the scene's sky gradient (RenderSettings::sky) instead of a flat colour.
  enum class ClearFlags { SolidColor, Depth, Nothing, Sky };
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  uint32_t cullingMask = 0xFFFFFFFFu;
  ClearFlags clearFlags = ClearFlags::SolidColor;
  glm::vec4 backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
  float depth = 0.0f;
  glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};  // normalised viewport x, y, w, h (origin bottom left)
  /// Render only when Render() asks (a disabled camera can still be rendered on request).
  bool renderRequested = false;
  void Render() { renderRequested = true; }

  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix(float aspect) const;
  /// Screen pixels (origin bottom left) and the distance in front of the camera (z) of a world
  /// point, for the current screen size.
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;

  /// The camera on an object tagged as main, set by whoever owns it; may be null. A destroyed
  /// camera lets go of it.
  static inline Camera* main = nullptr;
  void OnDestroy() override {
    if (main == this) main = nullptr;
  }
};

/// The scene's main light: one directional light lights the scene, objects on layers in its
/// culling mask.
class Light : public Component {
 public:
  glm::vec4 color{1.0f};
  float intensity = 1.0f;
  uint32_t cullingMask = 0xFFFFFFFFu;
};

/// Scene-wide lighting: the three-colour ambient gradient (sky, equator, ground), fog and sky.
struct RenderSettings {
  static inline glm::vec4 ambientSkyColor{0.5f, 0.55f, 0.6f, 1.0f};
  static inline glm::vec4 ambientEquatorColor{0.4f, 0.4f, 0.4f, 1.0f};
  static inline glm::vec4 ambientGroundColor{0.25f, 0.22f, 0.2f, 1.0f};
  static inline FogSettings fog;
  static inline SkySettings sky;
  /// A picture laid over the cameras' scene (a vignette), stretched over the whole screen and
  /// tinted by overlayColor; drawn with the scene at its render scale, under the GUI.
  static inline TexturePtr overlay;
  static inline glm::vec4 overlayColor{1.0f};
};

}  // namespace engine
