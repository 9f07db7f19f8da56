#include "engine/render/RenderList.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

struct ShaderName {
  const char* name;
  ShaderKind kind;
};
// Content packs name the shaders of the engine they were made with; these are the names our
// materials use, each bound to the closest shader we have.
constexpr ShaderName kShaderNames[] = {
    {"Standard", ShaderKind::Lit},
    {"Diffuse", ShaderKind::Lit},
    {"Legacy Shaders/Diffuse", ShaderKind::Lit},
    {"Mobile/Diffuse", ShaderKind::Lit},
    {"Bumped Diffuse", ShaderKind::Lit},
    {"Legacy Shaders/Bumped Diffuse", ShaderKind::Lit},
    {"Mobile/Bumped Diffuse", ShaderKind::Lit},
    {"Specular", ShaderKind::Lit},
    {"Legacy Shaders/Specular", ShaderKind::Lit},
    {"Mobile/Bumped Specular", ShaderKind::Lit},
    {"VertexLit", ShaderKind::Lit},
    {"Mobile/VertexLit", ShaderKind::Lit},
    {"Legacy Shaders/VertexLit", ShaderKind::Lit},
    {"Unlit/Texture", ShaderKind::Unlit},
    {"Unlit/Color", ShaderKind::Unlit},
    {"Mobile/Unlit (Supports Lightmap)", ShaderKind::Unlit},
    {"Unlit/Transparent Cutout", ShaderKind::Cutout},
    {"Transparent/Cutout/Diffuse", ShaderKind::Cutout},
    {"Legacy Shaders/Transparent/Cutout/Diffuse", ShaderKind::Cutout},
    {"Transparent/Diffuse", ShaderKind::Transparent},
    {"Legacy Shaders/Transparent/Diffuse", ShaderKind::Transparent},
    {"Unlit/Transparent", ShaderKind::UnlitTransparent},
    {"Particles/Additive", ShaderKind::ParticleAdditive},
    {"Legacy Shaders/Particles/Additive", ShaderKind::ParticleAdditive},
    {"Mobile/Particles/Additive", ShaderKind::ParticleAdditive},
    {"Particles/Alpha Blended", ShaderKind::ParticleAlpha},
    {"Legacy Shaders/Particles/Alpha Blended", ShaderKind::ParticleAlpha},
    {"Mobile/Particles/Alpha Blended", ShaderKind::ParticleAlpha},
};

Material::Blend BlendOf(ShaderKind k, Material::Blend materialBlend) {
  switch (k) {
    case ShaderKind::Transparent:
    case ShaderKind::UnlitTransparent:
    case ShaderKind::ParticleAlpha: return Material::Blend::Transparent;
    case ShaderKind::ParticleAdditive: return Material::Blend::Additive;
    default: return materialBlend;
  }
}

}  // namespace

ShaderInfo FindShader(const std::string& name) {
  for (const auto& s : kShaderNames)
    if (name == s.name) return {s.kind, BlendOf(s.kind, Material::Blend::Opaque), true};
  return {ShaderKind::Lit, Material::Blend::Opaque, false};
}

std::vector<glm::mat4> SkinMatrices(const SkinnedMeshRenderer& r) {
  size_t n = std::min<size_t>(r.bones.size(), kMaxBones);
  std::vector<glm::mat4> out(n, glm::mat4(1.0f));
  for (size_t i = 0; i < n; ++i) {
    if (!r.bones[i]) continue;
    glm::mat4 ibm = i < r.inverseBindMatrices.size() ? r.inverseBindMatrices[i] : glm::mat4(1.0f);
    out[i] = r.bones[i]->localToWorldMatrix() * ibm;
  }
  return out;
}

std::shared_ptr<ScenePass> BuildScenePass(const Camera& cam, int screenW, int screenH) {
  auto pass = std::make_shared<ScenePass>();
  ScenePass& p = *pass;
  p.camera = &cam;
  // Not clamped to the screen: a preview scrolled half out of view keeps its projection, and the
  // renderer clips what lies outside.
  glm::vec4 rc = cam.rect;
  p.x = static_cast<int>(std::lround(rc.x * screenW));
  p.y = static_cast<int>(std::lround(rc.y * screenH));
  p.width = std::max(0, static_cast<int>(std::lround(rc.z * screenW)));
  p.height = std::max(0, static_cast<int>(std::lround(rc.w * screenH)));
  p.clear = cam.clearFlags;
  p.background = cam.backgroundColor;
  p.view = cam.ViewMatrix();
  p.projection = cam.ProjectionMatrix(p.height > 0 ? static_cast<float>(p.width) / p.height : 1.0f);
  p.cameraPosition = cam.transform()->position();
  p.ambientSky = RenderSettings::ambientSkyColor;
  p.ambientEquator = RenderSettings::ambientEquatorColor;
  p.ambientGround = RenderSettings::ambientGroundColor;

  const Light* light = nullptr;
  for (const auto& o : Scene::Objects()) {
    if (o->IsDestroyed() || !o->activeInHierarchy()) continue;
    for (const auto& c : o->components()) {
      if (auto* r = dynamic_cast<const Light*>(c.get()); r && r->enabled() && !light) light = r;
    }
  }
  if (light) {
    p.lightDirection = glm::normalize(light->transform()->forward());
    p.lightColor = light->color * light->intensity;
  }

  for (const auto& o : Scene::Objects()) {
    if (o->IsDestroyed() || !o->activeInHierarchy()) continue;
    if (o->layer < 0 || o->layer > 31 || !(cam.cullingMask & (1u << o->layer))) continue;
    for (const auto& c : o->components()) {
      auto* mr = dynamic_cast<const MeshRenderer*>(c.get());
      if (!mr || !mr->enabled() || !mr->mesh || mr->materials.empty()) continue;
      auto* smr = dynamic_cast<const SkinnedMeshRenderer*>(mr);
      DrawItem base;
      base.mesh = mr->mesh;
      base.lit = !light || (light->cullingMask & (1u << o->layer));
      if (smr && mr->mesh->skinned() && !smr->bones.empty()) {
        std::vector<glm::mat4> m = SkinMatrices(*smr);
        base.boneOffset = static_cast<int>(p.bones.size());
        base.boneCount = static_cast<int>(m.size());
        p.bones.insert(p.bones.end(), m.begin(), m.end());
        glm::vec3 at = smr->rootBone ? smr->rootBone->position() : o->transform.position();
        base.distance = glm::length(at - p.cameraPosition);
      } else {
        base.model = o->transform.localToWorldMatrix();
        glm::vec3 centre = mr->mesh->bounds.empty ? glm::vec3(base.model[3]) : mr->worldBounds().center();
        base.distance = glm::length(centre - p.cameraPosition);
      }
      for (size_t s = 0; s < mr->mesh->submeshes.size(); ++s) {
        const MaterialPtr& mat = mr->materials[std::min(s, mr->materials.size() - 1)];
        if (!mat || mr->mesh->submeshes[s].empty()) continue;
        DrawItem item = base;
        item.submesh = static_cast<int>(s);
        item.material = mat;
        item.shader = FindShader(mat->shader);
        item.shader.blend = BlendOf(item.shader.kind, mat->blend);
        (item.shader.blend == Material::Blend::Opaque ? p.opaque : p.transparent).push_back(std::move(item));
      }
    }
  }
  std::stable_sort(p.opaque.begin(), p.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
    return a.material.get() < b.material.get();
  });
  std::stable_sort(p.transparent.begin(), p.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
    return a.distance > b.distance;
  });
  return pass;
}

std::vector<std::shared_ptr<const ScenePass>> BuildFramePasses(int screenW, int screenH) {
  std::vector<Camera*> cams;
  for (const auto& o : Scene::Objects()) {
    if (o->IsDestroyed()) continue;
    for (const auto& c : o->components()) {
      auto* cam = dynamic_cast<Camera*>(c.get());
      if (!cam) continue;
      if (cam->renderRequested || (cam->enabled() && o->activeInHierarchy())) cams.push_back(cam);
    }
  }
  std::stable_sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  std::vector<std::shared_ptr<const ScenePass>> out;
  for (Camera* c : cams) {
    c->renderRequested = false;
    out.push_back(BuildScenePass(*c, screenW, screenH));
  }
  return out;
}

}  // namespace engine
