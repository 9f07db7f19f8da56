// The GLES renderer drawing for real (SDL's offscreen driver, Mesa): the sky, effects, fog, the
// graphics settings changed between frames of one window, the render scale and the overdraw count.
#include "engine/render/GLRenderer.h"

#include <SDL.h>
#include <algorithm>
#include <gtest/gtest.h>

#include "engine/assets/Decode.h"
#include "engine/core/Log.h"
#include "engine/render/Billboard.h"
#include "engine/render/Overdraw.h"
#include "engine/render/Png.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/QualitySettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "tests/support/GLDriver.h"

using namespace engine;

namespace {

// The tests sample fixed pixels worked out from this size. Row 0 is the top of the picture, so kH
// - kH / 5 lies near the bottom. With a 90-degree view a point at angle a from the centre lands 45
// * tan(a) rows away.
constexpr int kW = 160, kH = 90;

// The corners run clockwise as seen by a camera looking along +Z. The v coordinate is 0 at the
// upper edge, so the first row of a texture appears at the top.
MeshPtr Quad(float half) {
  auto m = std::make_shared<Mesh>();
  m->positions = {{-half, -half, 0}, {-half, half, 0}, {half, half, 0}, {half, -half, 0}};
  m->uv = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  m->submeshes = {{0, 1, 2, 0, 2, 3}};
  m->RecalculateNormals();
  m->RecalculateBounds();
  return m;
}

// Without a texture the quad is expected to show the plain colour, so a test can compare pixels
// with the numbers it passed in.
MaterialPtr Unlit(glm::vec4 color, TexturePtr tex = nullptr) {
  auto m = std::make_shared<Material>();
  m->shader = "Unlit/Texture";
  m->color = color;
  m->mainTexture = std::move(tex);
  return m;
}

// Brightness from 0 to 765, with alpha left out.
int Sum(glm::u8vec4 c) { return c.r + c.g + c.b; }

// Whether each channel of A is within 2 of WANT's.
::testing::AssertionResult Near(glm::u8vec4 a, glm::u8vec4 want) {
  glm::ivec4 d = glm::abs(glm::ivec4(a) - glm::ivec4(want));
  if (std::max({d.r, d.g, d.b, d.a}) <= 2) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << +a.r << "," << +a.g << "," << +a.b << "," << +a.a << ")";
}

struct GLFixture : ::testing::Test {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<GLRenderer> renderer;
  Camera* cam = nullptr;

  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow("test", 0, 0, kW, kH, SDL_WINDOW_OPENGL);
    ASSERT_TRUE(window) << SDL_GetError();
    context = SDL_GL_CreateContext(window);
    ASSERT_TRUE(context) << SDL_GetError();
    testgl::PinDriverLibraries();
    renderer = std::make_unique<GLRenderer>();
    ASSERT_TRUE(renderer->Init());
    GameObject* c = GameObject::Create("cam");
    cam = c->AddComponent<Camera>();
    cam->backgroundColor = {0, 0, 0, 1};
  }
  void TearDown() override {
    Scene::Clear();
    renderer.reset();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    QualitySettings::antiAliasing = 0;
    QualitySettings::masterTextureLimit = 0;
    QualitySettings::renderScale = 1.0f;
    Overdraw::show = false;
    RenderSettings::fog = FogSettings{};
    RenderSettings::sky = SkySettings{};
  }

  TexturePtr Frame() {
    renderer->BeginFrame(kW, kH);
    renderer->DrawScenes(BuildFramePasses(kW, kH));
    renderer->EndFrame();
    TexturePtr t = renderer->ReadPixels();
    if (const char* dump = std::getenv("GLTEST_DUMP")) {
      static int n = 0;
      WritePngFile(std::string(dump) + "/frame" + std::to_string(n++) + ".png", *t);
    }
    return t;
  }

  // Hides the free function of the same name inside the fixture, which is why the mesh is made
  // with ::Quad.
  GameObject* Quad(glm::vec3 at, float half, MaterialPtr m) {
    GameObject* o = GameObject::Create("quad");
    o->transform.localPosition = at;
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = ::Quad(half);
    r->materials = {std::move(m)};
    return o;
  }
};

}  // namespace

TEST_F(GLFixture, SkyGlowsAtTheHorizonDeepensUpwardsAndFollowsTheSun) {
  cam->clearFlags = Camera::ClearFlags::Sky;
  cam->fieldOfView = 90;
  cam->transform()->SetLocalEulerAngles({-30, 0, 0});  // looking up a little: horizon low in view
  // The vector points from the sun towards the scene. A slope of 0.35 puts the sun 19.3 degrees
  // up, 10.7 degrees below the centre of a camera pitched up by 30. That is 45 * tan(10.7) = 8.5
  // rows, hence the sample 9 rows below the middle.
  RenderSettings::sky.sunDirection = glm::normalize(glm::vec3(0, -0.35f, -1));  // sun ahead, low
  // The horizon is 45 * tan(30) = 26 rows below the middle, at row 71, and the sample is taken at
  // row 72. Column kW / 6 keeps it well to the side of the sun.
  TexturePtr ahead = Frame();
  // The horizon sits 30 degrees below the centre: a quarter of a 90-degree view from the bottom.
  glm::u8vec4 horizon = ahead->GetPixel(kW / 6, kH - kH / 5), zenith = ahead->GetPixel(kW / 6, 1);
  EXPECT_GT(Sum(horizon), Sum(zenith) + 60) << "a brighter horizon";
  EXPECT_GT(zenith.b, zenith.r + 60) << "a deep blue zenith";
  // Where the sun is (about 19 degrees up, straight ahead) the sky is brightest.
  glm::u8vec4 sun = ahead->GetPixel(kW / 2, kH / 2 + 9);
  EXPECT_GT(Sum(sun), 700);
  // Turned away from the sun the same part of the horizon loses the glow.
  cam->transform()->SetLocalEulerAngles({-30, 180, 0});
  TexturePtr away = Frame();
  // Both frames are read at the same pixel and the same pitch, so only the heading relative to the
  // sun can explain the difference.
  EXPECT_GT(Sum(ahead->GetPixel(kW / 2, kH - kH / 5)), Sum(away->GetPixel(kW / 2, kH - kH / 5)) + 30);
  EXPECT_LT(Sum(away->GetPixel(kW / 2, kH / 2 + 9)), 600);
}

TEST_F(GLFixture, EffectsDrawAdditiveAndTransparentOverTheScene) {
  Quad({0, 0, 12}, 20, Unlit({0.5f, 0.5f, 0.5f, 1}));  // a grey wall behind
  GameObject* red = GameObject::Create("flash");
  red->transform.localPosition = {-2, 0, 5};
  auto* rb = red->AddComponent<Billboard>();
  rb->desc.color = {1, 0, 0, 1};
  rb->desc.size = {2, 2};
  // A white texture leaves the billboard's own colour unchanged, which keeps the expected sums
  // below simple.
  rb->desc.look.texture = Texture::Solid("white", 2, 2, {255, 255, 255, 255});
  rb->desc.look.blend = Material::Blend::Additive;
  GameObject* green = GameObject::Create("smoke");
  green->transform.localPosition = {2, 0, 5};
  auto* gb = green->AddComponent<Billboard>();
  // Copies size and texture from the red one; only the colour and the blend mode then differ.
  gb->desc = rb->desc;
  gb->desc.color = {0, 1, 0, 0.5f};
  gb->desc.look.blend = Material::Blend::Transparent;
  TexturePtr f = Frame();
  // The billboards span x from 1 to 3 on either side at 5 m, so the middle column sees only the
  // wall while 36 columns to each side falls on one of them.
  glm::u8vec4 wall = f->GetPixel(kW / 2, kH / 2), add = f->GetPixel(kW / 2 - 36, kH / 2), mix = f->GetPixel(kW / 2 + 36, kH / 2);
  EXPECT_NEAR(wall.r, 128, 3);
  // Additive red gives 128 + 255, which is held at 255, while green stays at the wall's 128.
  EXPECT_GT(add.r, 250);  // grey + red
  EXPECT_NEAR(add.g, 128, 3);
  EXPECT_NEAR(mix.r, 64, 4);  // half of the grey shows through the half-transparent green
  // Half of 255 plus half of 128 is about 191.
  EXPECT_NEAR(mix.g, 191, 4);
  // A wall in front hides them: effects test depth but do not write it.
  Quad({0, 0, 3}, 20, Unlit({0, 0, 1, 1}));
  TexturePtr hidden = Frame();
  // The blue wall has no red at all, so any red here would come from the flash or the grey wall
  // behind it.
  EXPECT_LT(hidden->GetPixel(kW / 2 - 36, kH / 2).r, 5);
}

TEST_F(GLFixture, ParticlesWithoutATextureDrawSoftDots) {
  GameObject* o = GameObject::Create("sparks");
  o->transform.localPosition = {0, 0, 6};
  auto* ps = o->AddComponent<ParticleSystem>();
  // One particle with no speed stays on the node, in the middle of the view. Play emits it at
  // once, so no simulation step is needed before drawing.
  ps->desc.count = 1;
  ps->desc.speed = {0, 0};
  ps->desc.size = {3, 3};
  ps->desc.colors = {{1, 1, 0, 1}};
  ps->Play();
  TexturePtr f = Frame();
  glm::u8vec4 centre = f->GetPixel(kW / 2, kH / 2), rim = f->GetPixel(kW / 2 + 14, kH / 2);
  EXPECT_GT(centre.r, 240);
  EXPECT_GT(centre.g, 240);
  EXPECT_LT(centre.b, 10);
  EXPECT_LT(rim.r, centre.r / 2) << "the dot fades towards its edge";
  // Still above zero, so the sample lies within the dot and the fall in brightness is a fade, not
  // a hard edge.
  EXPECT_GT(rim.r, 0);
}

TEST_F(GLFixture, FogHidesTheDistanceInItsColour) {
  Quad({0, 0, 100}, 200, Unlit({1, 1, 1, 1}));
  EXPECT_GT(Frame()->GetPixel(kW / 2, kH / 2).r, 250);
  // The fields are enabled, colour, start and end distance. The wall at 100 m is beyond the end at
  // 50, so only the fog colour is left.
  RenderSettings::fog = {true, {0, 1, 0, 1}, 10, 50};
  glm::u8vec4 fogged = Frame()->GetPixel(kW / 2, kH / 2);
  EXPECT_LT(fogged.r, 5);
  // The white wall is just as green as the fog, so red measures how much fog there is; green shows
  // that it did not simply turn dark.
  EXPECT_GT(fogged.g, 250);
  RenderSettings::fog = {true, {0, 1, 0, 1}, 60, 140};  // half way in
  glm::u8vec4 half = Frame()->GetPixel(kW / 2, kH / 2);
  // (100 - 60) / (140 - 60) = 0.5, so half of the wall's red of 255 remains.
  EXPECT_NEAR(half.r, 128, 6);
}

TEST_F(GLFixture, AntiAliasingAndTextureLimitChangeBetweenFrames) {
  // A white wall whose edge runs at a slant across the view.
  GameObject* wall = Quad({0, 0, 10}, 6, Unlit({1, 1, 1, 1}));
  wall->transform.SetLocalEulerAngles({0, 0, 20});
  wall->transform.localPosition = {5, 0, 10};
  // Counts pixels that are neither nearly black nor nearly white. With a white wall on black these
  // can only be blended edge pixels.
  auto greys = [](const TexturePtr& t) {
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (int r = t->GetPixel(x, y).r; r > 20 && r < 235) ++n;
    return n;
  };
  QualitySettings::antiAliasing = 0;
  int hard = greys(Frame());
  EXPECT_EQ(renderer->samples(), 0);
  QualitySettings::antiAliasing = 2;
  int smooth = greys(Frame());
  // The setting is not the sample count itself: 2 gives 4 samples here.
  EXPECT_EQ(renderer->samples(), 4);
  EXPECT_LT(hard, 5);
  EXPECT_GT(smooth, 40) << "the slanted edge is blended over a pixel";
  QualitySettings::antiAliasing = 0;
  EXPECT_LT(greys(Frame()), 5);
  GameObject::Destroy(wall);
  Scene::CollectDestroyed();

  // A fine checker filling the view: at a quarter of its resolution it averages to grey.
  auto checker = std::make_shared<Texture>();
  checker->name = "checker";
  checker->width = checker->height = 8;
  // Nearest filtering keeps texels unblended when magnified, so full detail shows nearly pure
  // black and white.
  checker->filter = Texture::Filter::Nearest;
  checker->pixels.resize(8 * 8 * 4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) checker->SetPixel(x, y, (x + y) % 2 ? glm::u8vec4(255) : glm::u8vec4(0, 0, 0, 255));
  Quad({0, 0, 1}, 3, Unlit({1, 1, 1, 1}, checker));
  QualitySettings::masterTextureLimit = 0;
  int extremes = 0;
  TexturePtr full = Frame();
  // Samples 23 columns of the middle row, 0 to 154 in steps of 7; more than 18 have to be near
  // black or white.
  for (int x = 0; x < kW; x += 7) extremes += full->GetPixel(x, kH / 2).r < 10 || full->GetPixel(x, kH / 2).r > 245;
  EXPECT_GT(extremes, 18);
  // Two halvings turn 8 x 8 texels into 2 x 2. Each remaining texel averages a 4 x 4 block, eight
  // white and eight black, which gives about 128.
  QualitySettings::masterTextureLimit = 2;
  TexturePtr quarter = Frame();
  for (int x = 0; x < kW; x += 7) EXPECT_NEAR(quarter->GetPixel(x, kH / 2).r, 128, 10) << x;
}

TEST_F(GLFixture, PicturesReadFromAFileDropTheirPixelsAndDecodeAgainForANewTextureLimit) {
  // The same fine checker as above, but read from a PNG: after its upload only the file is kept,
  // and a texture limit changed at run time, a second renderer and a GUI picture still see it.
  auto made = std::make_shared<Texture>();
  made->width = made->height = 8;
  made->pixels.resize(8 * 8 * 4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) made->SetPixel(x, y, (x + y) % 2 ? glm::u8vec4(255) : glm::u8vec4(0, 0, 0, 255));
  std::string err;
  TexturePtr checker = OpenImage("checker", EncodePng(*made), &err);
  ASSERT_TRUE(checker) << err;
  checker->filter = Texture::Filter::Nearest;
  EXPECT_TRUE(checker->pixels.empty()) << "nothing decoded before it is needed";
  Quad({0, 0, 1}, 3, Unlit({1, 1, 1, 1}, checker));

  auto extremes = [](const TexturePtr& f) {
    int n = 0;
    for (int x = 0; x < kW; x += 7) n += f->GetPixel(x, kH / 2).r < 10 || f->GetPixel(x, kH / 2).r > 245;
    return n;
  };
  auto greyish = [](const TexturePtr& f) {
    int n = 0;
    for (int x = 0; x < kW; x += 7) n += std::abs(f->GetPixel(x, kH / 2).r - 128) <= 10;
    return n;
  };
  // The number of columns the two counters visit, (160 + 6) / 7 = 23, so the check below asks for
  // grey in all of them.
  const int columns = (kW + 6) / 7;
  QualitySettings::masterTextureLimit = 0;
  EXPECT_GT(extremes(Frame()), 18);
  EXPECT_TRUE(checker->pixels.empty()) << "the renderer's copy is the one kept";
  QualitySettings::masterTextureLimit = 2;
  EXPECT_EQ(greyish(Frame()), columns) << "a quarter of the resolution, decoded again from the file";
  EXPECT_TRUE(checker->pixels.empty());
  QualitySettings::masterTextureLimit = 0;
  EXPECT_GT(extremes(Frame()), 18) << "back to full detail";
  // The pixels were empty a moment ago, so this read has to decode the file. Texel (1, 0) has an
  // odd sum and is therefore white.
  EXPECT_EQ(checker->GetPixel(1, 0), glm::u8vec4(255)) << "readers still get the pixels";

  // Another renderer (a new GL context's) uploads it again from the file.
  renderer = std::make_unique<GLRenderer>();
  ASSERT_TRUE(renderer->Init());
  // The GetPixel above may have left decoded pixels behind; dropping them makes the new renderer
  // go back to the file.
  checker->DropPixels();
  EXPECT_GT(extremes(Frame()), 18);

  // A GUI picture from a file, drawn over the whole frame.
  TexturePtr red = OpenImage("red", EncodePng(*Texture::Solid("red", 64, 64, {220, 30, 30, 255})), &err);
  ASSERT_TRUE(red) << err;
  red->mipmaps = false;
  GuiMesh mesh;
  GuiMeshBuilder gui;
  gui.Begin(mesh);
  // A clip rectangle with negative size means no clipping, and the tint of 1 leaves the picture's
  // colour exact.
  gui.Textured(red, {0, 0, -1, -1}, nullptr, {0, 0, kW, kH}, {0, 0, 1, 1}, glm::vec4(1.0f));
  gui.Finish();
  renderer->BeginFrame(kW, kH);
  renderer->DrawGui(mesh);
  renderer->EndFrame();
  TexturePtr f = renderer->ReadPixels();
  EXPECT_EQ(f->GetPixel(kW / 2, kH / 2), (glm::u8vec4{220, 30, 30, 255}));
  EXPECT_TRUE(red->pixels.empty());

  // A file damaged past its header (opened with only the header checked) draws white, and
  // says so once, however many frames draw it.
  auto noise = Texture::Solid("n", 64, 64, {0, 0, 0, 255});
  // Varied bytes compress badly, so the file is long and most of it is image data. A plain colour
  // would shrink so far that half the file might not hold the header.
  for (size_t k = 0; k < noise->pixels.size(); ++k) noise->pixels[k] = static_cast<uint8_t>(k * 2654435761u >> 13);
  std::vector<uint8_t> cut = EncodePng(*noise);
  // Half of the file keeps the header whole and ends within the image data.
  cut.resize(cut.size() / 2);
  TexturePtr broken = OpenImage("broken", cut, &err, ImageCheck::Header);
  ASSERT_TRUE(broken) << err;
  EXPECT_FALSE(OpenImage("broken", cut, &err)) << "a full check refuses it";
  broken->mipmaps = false;
  std::vector<std::string> lines;
  // The listener writes into a local vector, so it has to be removed before that vector goes out
  // of scope.
  int id = log::AddListener([&](std::string_view l) { lines.emplace_back(l); });
  for (int frame = 0; frame < 3; ++frame) {
    gui.Begin(mesh);
    gui.Textured(broken, {0, 0, -1, -1}, nullptr, {0, 0, kW, kH}, {0, 0, 1, 1}, glm::vec4(0.5f, 0.5f, 1.0f, 1.0f));
    gui.Finish();
    renderer->BeginFrame(kW, kH);
    renderer->DrawGui(mesh);
    renderer->EndFrame();
    EXPECT_EQ(renderer->ReadPixels()->GetPixel(kW / 2, kH / 2), (glm::u8vec4{128, 128, 255, 255})) << frame;
  }
  log::RemoveListener(id);
  // Counted over all three frames, so a message repeated per frame would give 3.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("texture broken does not decode") != std::string::npos; }),
            1);
}

TEST_F(GLFixture, OverdrawCountsTheFragmentsShadedAndTheSkyOnlyWhereNothingCoversIt) {
  cam->clearFlags = Camera::ClearFlags::Sky;
  auto count = [&] {
    Overdraw::show = true;
    TexturePtr f = Frame();
    Overdraw::show = false;
    return std::pair{Overdraw::perPixel, f};
  };
  auto [sky, skyView] = count();
  EXPECT_DOUBLE_EQ(sky, 1.0) << "the sky alone";
  EXPECT_TRUE(Near(skyView->GetPixel(kW / 2, kH / 2), {0, 0, 255, 255})) << "one fragment is blue";
  // A wall filling the view hides the sky, which is then not shaded at all; a nearer quad of the
  // same material (made later) and one of another material are drawn before it, and the wall is
  // not shaded behind them.
  auto wall = Unlit({0.5f, 0.5f, 0.5f, 1});
  Quad({0, 0, 10}, 20, wall);
  Quad({-1, 0, 4}, 1, wall);
  Quad({1, 0, 3}, 1, Unlit({1, 0, 0, 1}));
  EXPECT_DOUBLE_EQ(count().first, 1.0);
  // A transparent pane over the middle adds its own pixels.
  auto glass = Unlit({0, 0, 1, 0.5f});
  glass->shader = "Unlit/Transparent";
  Quad({0, 0, 2}, 0.5f, glass);
  auto [over, view] = count();
  EXPECT_GT(over, 1.02);
  EXPECT_LT(over, 1.2);
  EXPECT_TRUE(Near(view->GetPixel(kW / 2, kH / 2), {64, 128, 191, 255})) << "two fragments";
  EXPECT_TRUE(Near(view->GetPixel(4, 4), {0, 0, 255, 255}));
  // The counted frame changes nothing of the next one drawn.
  TexturePtr plain = Frame();
  EXPECT_TRUE(Near(plain->GetPixel(4, 4), {128, 128, 128, 255}));
  // At a lower render scale the figure is per pixel of the smaller picture.
  QualitySettings::renderScale = 0.5f;
  EXPECT_NEAR(count().first, over, 0.05);
}

TEST_F(GLFixture, TheSceneAtARenderScaleIsStretchedOverTheFrameWithFiltering) {
  // A red quad over the left half of a grey wall: its edge at x = 80.
  Quad({0, 0, 10}, 20, Unlit({0.5f, 0.5f, 0.5f, 1}));
  float half = 10.0f * std::tan(glm::radians(30.0f)) * kW / kH;  // half the view's width at z 10
  Quad({-half / 2, 0, 9}, half / 2, Unlit({1, 0, 0, 1}));
  auto softEdge = [](const TexturePtr& f) {
    int n = 0;
    for (int x = 60; x < 100; ++x)
      if (int g = f->GetPixel(x, kH / 2).g; g > 10 && g < 118) ++n;
    return n;
  };
  struct Case {
    float scale;
    int aa;
  } cases[] = {{1.0f, 0}, {0.5f, 0}, {0.5f, 2}, {0.1f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " aa " << c.aa);
    QualitySettings::renderScale = c.scale;
    QualitySettings::antiAliasing = c.aa;
    TexturePtr f = Frame();
    EXPECT_TRUE(Near(f->GetPixel(10, kH / 2), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(f->GetPixel(kW - 10, kH / 2), {128, 128, 128, 255}));
    EXPECT_TRUE(Near(f->GetPixel(kW - 1, kH - 1), {128, 128, 128, 255})) << "the whole frame is covered";
    if (c.scale == 1.0f && c.aa == 0)
      EXPECT_EQ(softEdge(f), 0) << "a hard edge at full scale";
    else
      EXPECT_GE(softEdge(f), 1) << "the edge is filtered";
  }
}

TEST_F(GLFixture, ACameraDrawingOverTheOneBeforeItHidesWhatItCoversWithoutItBeingShaded) {
  // The world: a grey wall and, nearer than anything of the weapon camera, a red quad.
  cam->clearFlags = Camera::ClearFlags::Sky;
  cam->cullingMask = ~(1u << 1);
  Quad({0, 0, 10}, 20, Unlit({0.5f, 0.5f, 0.5f, 1}));
  Quad({0, 0, 0.5f}, 0.1f, Unlit({1, 0, 0, 1}));
  // The weapon camera clears only the depth and draws over it: its green quad is in front.
  GameObject* w = GameObject::Create("weapon camera");
  auto* weapon = w->AddComponent<Camera>();
  weapon->clearFlags = Camera::ClearFlags::Depth;
  weapon->depth = 1;
  weapon->cullingMask = 1u << 1;
  Quad({0, 0, 2}, 0.5f, Unlit({0, 1, 0, 1}))->layer = 1;
  auto glass = Unlit({0, 0, 1, 0.5f});
  glass->shader = "Unlit/Transparent";
  Quad({0, 0, 1.5f}, 0.1f, glass)->layer = 1;  // its transparent part still blends over its own
  TexturePtr f = Frame();
  EXPECT_TRUE(Near(f->GetPixel(kW / 2 - 12, kH / 2), {0, 255, 0, 255})) << "the weapon's quad";
  EXPECT_TRUE(Near(f->GetPixel(kW / 2, kH / 2), {0, 128, 128, 255})) << "its pane over it, over the red quad too";
  EXPECT_TRUE(Near(f->GetPixel(4, 4), {128, 128, 128, 255}));
  Overdraw::show = true;
  TexturePtr counts = Frame();
  Overdraw::show = false;
  EXPECT_TRUE(Near(counts->GetPixel(kW / 2 - 12, kH / 2), {0, 0, 255, 255})) << "one fragment under the weapon";
  EXPECT_TRUE(Near(counts->GetPixel(4, 4), {0, 0, 255, 255}));
}
