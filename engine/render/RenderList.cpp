/*
 * Turns the live scene into plain per-camera data that can be sorted and drawn later without
 * walking the scene again. BuildFramePasses picks the cameras and calls BuildScenePass for each,
 * which copies the viewport, matrices and environment, finds the light, then walks the objects
 * once more to fill the opaque, transparent and effect lists. Meshes become one draw per sub-mesh,
 * with FindShader and BlendOf deciding the list; billboards and particles go through EffectGather,
 * which writes quads straight into the pass. Sorting comes last, since the material groups need
 * every opaque distance. The global render settings are read while a pass is built, so they must
 * be in place before that.
 */
#include "engine/render/RenderList.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/render/Billboard.h"
#include "engine/render/ParticleSystem.h"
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

// Shader kinds that imply blending override the material; the others (Lit, Unlit, Cutout) follow
// it. So a Lit material set to Transparent still lands in the transparent list, while a
// ParticleAdditive one is additive whatever the material says.
Material::Blend BlendOf(ShaderKind k, Material::Blend materialBlend) {
  switch (k) {
    case ShaderKind::Transparent:
    case ShaderKind::UnlitTransparent:
    case ShaderKind::ParticleAlpha: return Material::Blend::Transparent;
    case ShaderKind::ParticleAdditive: return Material::Blend::Additive;
    default: return materialBlend;
  }
}

// The quads of the effects on one object, seen by a camera at EYE with screen axes RIGHT, UP.
struct EffectGather {
  // RIGHT and UP must be unit length: the sizes are multiplied onto them directly.
  glm::vec3 eye, right, up;
  // Refers to the caller's list, which must outlive the gather.
  std::vector<EffectQuad>& out;

  // HALFX and HALFY run from the centre to the edges, so the quad measures twice their lengths.
  void Quad(const EffectLookDesc& look, glm::vec3 centre, glm::vec3 halfX, glm::vec3 halfY, const glm::vec4& color) {
    EffectQuad q;
    q.texture = look.texture;
    q.blend = look.blend;
    q.color = color;
    q.corners[0] = centre - halfX - halfY;
    q.corners[1] = centre + halfX - halfY;
    q.corners[2] = centre + halfX + halfY;
    q.corners[3] = centre - halfX + halfY;
    q.distance = glm::length(centre - eye);
    // A NaN distance would break the ordering that the later sort relies on, so such a quad is
    // dropped here.
    if (std::isfinite(q.distance)) out.push_back(std::move(q));
  }

  // Half the side of a quad that runs along DIR and turns about it to face the eye.
  glm::vec3 Side(const glm::vec3& at, const glm::vec3& dir, float halfWidth) const {
    // The cross product is perpendicular both to the run of the quad and to the line of sight,
    // which turns the flat face to the eye as far as the fixed axis allows.
    glm::vec3 s = glm::cross(dir, eye - at);
    float l = glm::length(s);
    // When the eye lies on the axis itself the cross product vanishes and has no direction; the
    // camera's right axis stands in, avoiding a division by zero.
    return l > 1e-6f ? s / l * halfWidth : right * halfWidth;
  }

  void Add(const Billboard& b) {
    const Transform& t = *b.transform();
    const BillboardDesc& d = b.desc;
    glm::mat4 m = t.localToWorldMatrix();
    // The matrix columns are the object's origin and its world axes, whose lengths are the world
    // scale.
    glm::vec3 pos(m[3]), ax(m[0]), ay(m[1]), az(m[2]);
    float sx = glm::length(ax), sy = glm::length(ay), sz = glm::length(az);
    switch (d.align) {
      case BillboardDesc::Align::Camera:
        Quad(d.look, pos, right * (d.size.x * sx * 0.5f), up * (d.size.y * sy * 0.5f), d.color);
        break;
      // The object's origin is one end of the quad, not its middle: it extends along the object's
      // z axis. With size.y 4 and a z scale of 2 it is 8 long and centred 4 from the origin.
      case BillboardDesc::Align::Axis: {
        float len = d.size.y * sz;
        glm::vec3 dir = sz > 1e-6f ? az / sz : glm::vec3(0, 0, 1);
        glm::vec3 mid = pos + dir * (len * 0.5f);
        Quad(d.look, mid, Side(mid, dir, d.size.x * sx * 0.5f), dir * (len * 0.5f), d.color);
        break;
      }
      // The axes are used unnormalised here, so they already carry the scale.
      case BillboardDesc::Align::Node:
        Quad(d.look, pos, ax * (d.size.x * 0.5f), ay * (d.size.y * 0.5f), d.color);
        break;
    }
  }

  void Add(const ParticleSystem& ps) {
    const ParticlesDesc& d = ps.desc;
    const Transform& t = *ps.transform();
    glm::mat4 m = t.localToWorldMatrix();
    float nodeScale = WorldScale(t);
    glm::vec3 nx = glm::normalize(glm::vec3(m[0])), ny = glm::normalize(glm::vec3(m[1]));
    for (const auto& p : ps.particles()) {
      // A particle without a lifetime counts as at the end of its life, which avoids dividing by
      // zero.
      float f = p.lifetime > 0.0f ? p.age / p.lifetime : 1.0f;
      glm::vec3 pos = d.worldSpace ? p.position : glm::vec3(m * glm::vec4(p.position, 1.0f));
      glm::vec3 vel = d.worldSpace ? p.velocity : glm::mat3(m) * p.velocity;
      // World-space particles keep the scale they were born with; local ones follow the object's
      // present scale.
      float size = ps.SizeAt(f) * (d.worldSpace ? p.scale : nodeScale);
      glm::vec4 color = ps.ColorAt(f);
      float speed = glm::length(vel);
      // A moving particle becomes a streak along its velocity, centred on its position: size 0.2,
      // speed 10 and stretch 0.05 give a length of 0.2 + 0.5 = 0.7 at a width of 0.2. Its own
      // angle is ignored. Nearly still particles have no usable direction and fall through to the
      // plain quad.
      if (d.stretch > 0.0f && speed > 1e-4f) {
        glm::vec3 dir = vel / speed;
        float len = size + speed * d.stretch;
        Quad(d.look, pos, Side(pos, dir, size * 0.5f), dir * (len * 0.5f), color);
        continue;
      }
      glm::vec3 a = d.alignNode ? nx : right, b = d.alignNode ? ny : up;
      if (p.angle != 0.0f) {
        float c = std::cos(p.angle), s = std::sin(p.angle);
        // Both new axes are computed from the old pair before either is replaced. A quarter turn
        // takes a to b and b to -a.
        glm::vec3 ra = a * c + b * s, rb = b * c - a * s;
        a = ra, b = rb;
      }
      Quad(d.look, pos, a * (size * 0.5f), b * (size * 0.5f), color);
    }
  }
};

}  // namespace

// Matches the whole name exactly, case included. The blend returned assumes an opaque material;
// BuildScenePass works it out again with the material's own.
ShaderInfo FindShader(const std::string& name) {
  for (const auto& s : kShaderNames)
    if (name == s.name) return {s.kind, BlendOf(s.kind, Material::Blend::Opaque), true};
  return {ShaderKind::Lit, Material::Blend::Opaque, false};
}

// The result has one entry per bone up to kMaxBones, so indices stay aligned with the mesh's
// joints: a null bone leaves an identity matrix in its slot instead of being skipped.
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
  // A negative size becomes an empty viewport; the position may stay negative.
  p.width = std::max(0, static_cast<int>(std::lround(rc.z * screenW)));
  p.height = std::max(0, static_cast<int>(std::lround(rc.w * screenH)));
  p.clear = cam.clearFlags;
  p.background = cam.backgroundColor;
  p.view = cam.ViewMatrix();
  // The aspect ratio comes from the rounded pixel size, and an empty height falls back to 1 rather
  // than dividing by zero.
  p.projection = cam.ProjectionMatrix(p.height > 0 ? static_cast<float>(p.width) / p.height : 1.0f);
  p.cameraPosition = cam.transform()->position();
  p.ambientSky = RenderSettings::ambientSkyColor;
  p.ambientEquator = RenderSettings::ambientEquatorColor;
  p.ambientGround = RenderSettings::ambientGroundColor;
  p.fog = RenderSettings::fog;
  p.sky = cam.clearFlags == Camera::ClearFlags::Sky;
  p.skySettings = RenderSettings::sky;
  glm::mat4 camWorld = cam.transform()->localToWorldMatrix();
  // Normalised so that a scaled camera object does not resize the effects.
  EffectGather fx{p.cameraPosition, glm::normalize(glm::vec3(camWorld[0])), glm::normalize(glm::vec3(camWorld[1])), p.effects};

  const Light* light = nullptr;
  for (const auto& o : Scene::Objects()) {
    if (o->IsDestroyed() || !o->activeInHierarchy()) continue;
    for (const auto& c : o->components()) {
      // The first enabled light in scene order wins, whatever its culling mask; later ones are
      // ignored.
      if (auto* r = dynamic_cast<const Light*>(c.get()); r && r->enabled() && !light) light = r;
    }
  }
  if (light) {
    p.lightDirection = glm::normalize(light->transform()->forward());
    p.lightColor = light->color * light->intensity;
  }
  glm::vec3& sun = p.skySettings.sunDirection;
  // A sun direction that is unset or not finite is taken from the light, or straight down without
  // one. This must come before the normalisation below, which cannot handle a zero vector. Only
  // the pass's copy changes.
  if (glm::length(sun) < 1e-6f || !std::isfinite(sun.x + sun.y + sun.z)) sun = light ? p.lightDirection : glm::vec3(0, -1, 0);
  sun = glm::normalize(sun);

  for (const auto& o : Scene::Objects()) {
    if (o->IsDestroyed() || !o->activeInHierarchy()) continue;
    // The range check comes first because shifting by a layer outside 0 to 31 is undefined. Layer
    // 8 tests bit 256 of the mask.
    if (o->layer < 0 || o->layer > 31 || !(cam.cullingMask & (1u << o->layer))) continue;
    for (const auto& c : o->components()) {
      if (auto* bb = dynamic_cast<const Billboard*>(c.get())) {
        if (bb->enabled()) fx.Add(*bb);
        continue;
      }
      if (auto* ps = dynamic_cast<const ParticleSystem*>(c.get())) {
        if (ps->enabled()) fx.Add(*ps);
        continue;
      }
      auto* mr = dynamic_cast<const MeshRenderer*>(c.get());
      // The empty-materials test also protects the size() - 1 below, which would wrap around at
      // zero.
      if (!mr || !mr->enabled() || !mr->mesh || mr->materials.empty()) continue;
      auto* smr = dynamic_cast<const SkinnedMeshRenderer*>(mr);
      DrawItem base;
      base.mesh = mr->mesh;
      base.lit = !light || (light->cullingMask & (1u << o->layer));
      if (smr && mr->mesh->skinned() && !smr->bones.empty()) {
        std::vector<glm::mat4> m = SkinMatrices(*smr);
        // Taken before the insert: all skinned meshes share one list, so two with 20 and 30 bones
        // get offsets 0 and 20.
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
        // Surplus sub-meshes reuse the last material: four sub-meshes with two materials use 0, 1,
        // 1, 1.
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
  // Opaque draws go front to back, so that the depth test spares most hidden pixels their
  // shading, and stay grouped by material: the groups by their nearest draw, the draws of a group
  // by their own distance.
  std::unordered_map<const Material*, float> nearest;
  for (const DrawItem& it : p.opaque) {
    auto [at, fresh] = nearest.try_emplace(it.material.get(), it.distance);
    if (!fresh) at->second = std::min(at->second, it.distance);
  }
  // Render queue comes first, then the material's nearest draw, then the draw's own distance:
  // material A at 2 and 9 with B at 5 gives A2, A9, B5. The pointer comparison separates two
  // materials whose nearest draws tie; without it their draws could mix.
  std::stable_sort(p.opaque.begin(), p.opaque.end(), [&nearest](const DrawItem& a, const DrawItem& b) {
    if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
    if (a.material != b.material) {
      float da = nearest[a.material.get()], db = nearest[b.material.get()];
      if (da != db) return da < db;
      return a.material.get() < b.material.get();
    }
    return a.distance < b.distance;
  });
  // Blending depends on order, so distance alone decides within a queue and materials are not
  // grouped.
  std::stable_sort(p.transparent.begin(), p.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
    return a.distance > b.distance;
  });
  // Quads of all emitters and billboards are sorted together; equal distances keep scene order.
  std::stable_sort(p.effects.begin(), p.effects.end(), [](const EffectQuad& a, const EffectQuad& b) { return a.distance > b.distance; });
  return pass;
}

std::vector<std::shared_ptr<const ScenePass>> BuildFramePasses(int screenW, int screenH) {
  std::vector<Camera*> cams;
  for (const auto& o : Scene::Objects()) {
    if (o->IsDestroyed()) continue;
    for (const auto& c : o->components()) {
      auto* cam = dynamic_cast<Camera*>(c.get());
      if (!cam) continue;
      // A requested render works even for a disabled camera or an inactive object, but not for a
      // destroyed one.
      if (cam->renderRequested || (cam->enabled() && o->activeInHierarchy())) cams.push_back(cam);
    }
  }
  // Lower depth draws first; cameras of equal depth keep their scene order.
  std::stable_sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  std::vector<std::shared_ptr<const ScenePass>> out;
  for (Camera* c : cams) {
    // Cleared for every camera drawn, so a request lasts one frame.
    c->renderRequested = false;
    out.push_back(BuildScenePass(*c, screenW, screenH));
  }
  return out;
}

}  // namespace engine
