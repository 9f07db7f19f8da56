// What each camera draws, gathered on the CPU: masks, order, viewports, requests and skinning.
#include "engine/render/RenderList.h"

#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Every object built from this mesh gives two draw items, because the second sub-mesh reuses the
// second triangle of the first. The item counts in the tests below are therefore twice the number
// of objects drawn.
MeshPtr Quad() {
  auto m = std::make_shared<Mesh>();
  m->positions = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
  m->submeshes = {{0, 1, 2, 0, 2, 3}, {0, 2, 3}};
  m->RecalculateBounds();
  return m;
}

// Shader name and blend are set independently, so a test can ask for transparency by either one: a
// particle shader with the blend left Opaque, or "Standard" with a Transparent blend.
MaterialPtr Mat(const std::string& shader, Material::Blend blend = Material::Blend::Opaque) {
  auto m = std::make_shared<Material>();
  m->shader = shader;
  m->blend = blend;
  return m;
}

// The scene is shared by all tests in the process, so each one must empty it. Objects left behind
// would turn up in the next test's passes and upset its counts.
struct RenderFixture : ::testing::Test {
  void TearDown() override { Scene::Clear(); }
  // The object has no parent, so its local position is also its world position, and with an
  // unmoved camera its z is the distance the tests compare. The list of materials may be shorter
  // than the mesh's two sub-meshes.
  GameObject* Object(const std::string& name, int layer, glm::vec3 pos, std::vector<MaterialPtr> mats) {
    GameObject* o = GameObject::Create(name);
    o->layer = layer;
    o->transform.localPosition = pos;
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = Quad();
    r->materials = std::move(mats);
    return o;
  }
};

TEST(Shaders, NamesResolveToOurShadersWithALitFallback) {
  EXPECT_EQ(FindShader("Mobile/Diffuse").kind, ShaderKind::Lit);
  EXPECT_EQ(FindShader("Unlit/Texture").kind, ShaderKind::Unlit);
  EXPECT_EQ(FindShader("Particles/Additive").blend, Material::Blend::Additive);
  EXPECT_EQ(FindShader("Legacy Shaders/Transparent/Diffuse").blend, Material::Blend::Transparent);
  // An unknown name still gives a usable shader. The kind alone can't tell this fallback from a
  // real match, since both are Lit, so the known flag has to be checked as well.
  ShaderInfo unknown = FindShader("Custom/Water");
  EXPECT_FALSE(unknown.known);
  EXPECT_EQ(unknown.kind, ShaderKind::Lit);
}

TEST_F(RenderFixture, CullingMaskSubMeshesAndTransparentBackToFront) {
  GameObject* camObj = GameObject::Create("cam");
  auto* cam = camObj->AddComponent<Camera>();
  // Bits 0 and 9 let through the wall, "near" and "far". The object on layer 5 has no bit in the
  // mask and must add nothing to either list.
  cam->cullingMask = (1u << 0) | (1u << 9);
  auto opaque = Mat("Standard");
  Object("wall", 0, {0, 0, 10}, {opaque});  // two sub-meshes, the last material repeats
  Object("hidden", 5, {0, 0, 10}, {opaque});
  Object("near", 9, {0, 0, 3}, {Mat("Particles/Alpha Blended")});
  Object("far", 0, {0, 0, 20}, {Mat("Standard", Material::Blend::Transparent)});
  auto pass = BuildScenePass(*cam, 800, 600);
  ASSERT_EQ(pass->opaque.size(), 2u);
  EXPECT_EQ(pass->opaque[0].submesh, 0);
  EXPECT_EQ(pass->opaque[1].submesh, 1);
  EXPECT_EQ(pass->opaque[1].material, opaque);
  // Two objects with two sub-meshes each. "near" lands here through its shader although its
  // material says Opaque, and "far" through its material's blend although its shader is Standard.
  // Sorted back to front, the list starts at distance 20 and ends at 3.
  ASSERT_EQ(pass->transparent.size(), 4u);
  EXPECT_GT(pass->transparent.front().distance, pass->transparent.back().distance) << "far ones first";
  EXPECT_EQ(pass->transparent.back().shader.kind, ShaderKind::ParticleAlpha);
}

TEST_F(RenderFixture, OpaqueDrawsGoFrontToBackInTheirMaterialGroups) {
  GameObject* camObj = GameObject::Create("cam");
  auto* cam = camObj->AddComponent<Camera>();
  auto stone = Mat("Standard"), wood = Mat("Standard"), late = Mat("Standard");
  late->renderQueue = 2450;  // a later queue stays later, however near
  Object("stone far", 0, {0, 0, 30}, {stone});
  Object("wood far", 0, {0, 0, 20}, {wood});
  Object("late near", 0, {0, 0, 1}, {late});
  Object("stone near", 0, {0, 0, 5}, {stone});
  Object("wood nearest", 0, {0, 0, 2}, {wood});
  auto pass = BuildScenePass(*cam, 800, 600);
  std::vector<std::pair<const Material*, float>> order;
  for (size_t k = 0; k < pass->opaque.size(); k += 2) {  // each quad has two sub-meshes
    EXPECT_EQ(pass->opaque[k].material, pass->opaque[k + 1].material);
    order.emplace_back(pass->opaque[k].material.get(), pass->opaque[k].distance);
  }
  // Groups are ordered by their nearest member and sorted front to back inside: wood leads because
  // its nearest quad is at 2 and stone's is at 5, so wood at 20 still comes before stone at 5. The
  // render queue outranks distance, which puts the late quad last even at 1.
  std::vector<std::pair<const Material*, float>> want = {
      {wood.get(), 2}, {wood.get(), 20}, {stone.get(), 5}, {stone.get(), 30}, {late.get(), 1}};
  EXPECT_EQ(order, want);
}

TEST_F(RenderFixture, CamerasInDepthOrderAndRenderOnRequestOnce) {
  auto* a = GameObject::Create("a")->AddComponent<Camera>();
  auto* b = GameObject::Create("b")->AddComponent<Camera>();
  auto* preview = GameObject::Create("preview")->AddComponent<Camera>();
  a->depth = 5;
  b->depth = -1;
  // A disabled camera is left out of the frame, hence two passes at first. Render() asks for it to
  // be drawn in the next frame built.
  preview->SetEnabled(false);
  preview->rect = {0.25f, 0.5f, 0.5f, 0.25f};
  EXPECT_EQ(BuildFramePasses(800, 600).size(), 2u);
  preview->Render();
  auto passes = BuildFramePasses(800, 600);
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_EQ(passes[0]->camera, b);
  EXPECT_EQ(passes[2]->camera, a);
  // The preview's depth is left at its default, which falls between -1 and 5, so it is the middle
  // pass. Its rect is in fractions of the 800 by 600 frame: x 0.25 * 800 = 200, y 0.5 * 600 = 300,
  // width 0.5 * 800 = 400 and height 0.25 * 600 = 150.
  EXPECT_EQ(passes[1]->x, 200);
  EXPECT_EQ(passes[1]->y, 300);
  EXPECT_EQ(passes[1]->width, 400);
  EXPECT_EQ(passes[1]->height, 150);
  // Building the passes uses up the request, so the following frame is back to two cameras unless
  // Render() is called again.
  EXPECT_FALSE(preview->renderRequested);
  EXPECT_EQ(BuildFramePasses(800, 600).size(), 2u);
}

TEST_F(RenderFixture, LightAndAmbientReachThePass) {
  GameObject* l = GameObject::Create("DirectionalLight");
  auto* light = l->AddComponent<Light>();
  light->intensity = 2.0f;
  light->cullingMask = 1u;  // layer 0 only
  l->transform.SetLocalEulerAngles({90, 0, 0});
  auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
  Object("lit", 0, {0, 0, 5}, {Mat("Standard")});
  Object("dark", 9, {0, 0, 5}, {Mat("Standard")});
  auto pass = BuildScenePass(*cam, 100, 100);
  EXPECT_NEAR(pass->lightDirection.y, -1.0f, 1e-5) << "pitch 90 points the light down";
  EXPECT_EQ(pass->lightColor, glm::vec4(2.0f));
  // The light's mask decides only the lit flag, not whether an object is drawn. Both quads are in
  // the list with two items each, and only the two on layer 0 are marked lit.
  ASSERT_EQ(pass->opaque.size(), 4u);
  int lit = 0;
  for (const auto& it : pass->opaque) lit += it.lit ? 1 : 0;
  EXPECT_EQ(lit, 2);
  EXPECT_EQ(pass->ambientSky, RenderSettings::ambientSkyColor);
}

TEST_F(RenderFixture, SkinMatricesAreBoneWorldTimesInverseBind) {
  GameObject* root = GameObject::Create("root");
  GameObject* bone = GameObject::Create("bone", root);
  root->transform.localPosition = {1, 0, 0};
  bone->transform.localPosition = {0, 2, 0};
  GameObject* body = GameObject::Create("body");
  auto* smr = body->AddComponent<SkinnedMeshRenderer>();
  smr->bones = {&root->transform, &bone->transform};
  glm::mat4 ibm(1.0f);
  // glm matrices are indexed by column, so index 3 is the translation.
  ibm[3] = glm::vec4(0, -2, 0, 1);  // the bone's bind pose was at y = 2
  smr->inverseBindMatrices = {glm::mat4(1.0f), ibm};
  auto m = SkinMatrices(*smr);
  ASSERT_EQ(m.size(), 2u);
  // The inverse bind matrix takes (0, 2, 0) to the bone's origin, then the bone's world matrix,
  // parent (1, 0, 0) plus local (0, 2, 0), moves it to (1, 2, 0). Leaving out the parent would
  // give x = 0, and leaving out the inverse bind would give y = 4.
  glm::vec4 p = m[1] * glm::vec4(0, 2, 0, 1);  // a vertex at the bind position of the bone
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
}

}  // namespace
