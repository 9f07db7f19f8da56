// Screens rendered for real (SDL's offscreen driver, Mesa's GLES) and compared with small golden
// images with a tolerance: the progress screen at 40 %, the console, and a screen with every
// element of the toolkit at 720, 1080 and 1440 pixels high. VOLTRANE_UPDATE_GOLDEN=1 rewrites the
// goldens; the full-size screenshots stay in the build folder (bin/screens/) to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/runtime/FrameLoop.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GuiMesh.h"
#include "engine/input/Input.h"
#include "engine/render/Components.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/WindowPlatform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/content/CLoader.h"
#include "game/core/Console.h"
#include "game/core/Game.h"
#include "game/core/Loader.h"
#include "game/gui/GUI3D.h"
#include "game/gui/GUIM.h"
#include "game/gui/TEX.h"
#include "tests/support/Golden.h"

namespace fs = std::filesystem;
using engine::GameObject;
using engine::TexturePtr;

namespace {

// Every element of the toolkit once, laid out in reference units.
struct ToolkitScreen : engine::Component {
  // SLIDER and SCROLL are written back from what their widgets return in each pass, so a change
  // lasts into the next frame. SCROLL starts at 60 so that the list is drawn already moved. It is
  // in plain pixels, not passed through YRES, so at 1440 it covers half as many reference units as
  // at 720.
  float slider = 3.0f;
  std::string name = "player_name";
  glm::vec2 scroll{0, 60};
  void OnGUI() override {
    auto Y = [](float v) { return GUIM::YRES(v); };
    // A picks both the cell and the alignment: column a % 3, row a / 3. For a = 5 that is the
    // third column of the second row, at Y(20) + 2 * Y(160) across and Y(20) + Y(70) down.
    for (int a = 0; a < 9; ++a) {
      Rect r{Y(20) + (a % 3) * Y(160), Y(20) + (a / 3) * Y(70), Y(150), Y(60)};
      GUIM::DrawBoxBorder(r, TEX::tWhite, 0.6f);
      if (a % 3 == 2)
        GUIM::DrawTextColor(r, "<color=#F60>Al</color>ign " + std::to_string(a), a, BaseColor::White, 0, 16, a != 8);
      else
        GUIM::DrawText(r, "Align " + std::to_string(a), a, a % 2 ? BaseColor::Yellow : BaseColor::White, 0, 16,
                       a % 2 == 1);
    }
    GUIM::DrawTextShadow({Y(20), Y(240), Y(470), Y(40)}, "Shadow text", 3, BaseColor::White, 0, 26, BaseColor::Red);
    GUIM::DrawTextColor({Y(20), Y(285), Y(470), Y(30)},
                        "<color=#76d0ff>Attacker</color> killed <color=#ffbd76>Victim</color> <color=red>red</color>", 3,
                        BaseColor::White, 0, 18, true);
    GUIM::DrawText({Y(20), Y(320), Y(470), Y(30)}, "Кириллица: ИГРАТЬ", 3, BaseColor::LightGray, 0, 18, true);

    GUIM::Button({Y(520), Y(20), Y(200), Y(50)}, BaseColor::Gray, "BUTTON", 4, BaseColor::White, 0, 20, true);
    // The test parks the pointer at (620, 105) in reference units, inside this button (520 to 720
    // across, 80 to 130 down), so moving either one alone loses the hovered look.
    GUIM::Button({Y(520), Y(80), Y(200), Y(50)}, BaseColor::Gray, "HOVERED", 4, BaseColor::White, 0, 20, true);
    GUIM::ButtonPic({Y(520), Y(150), Y(200), Y(30)}, BaseColor::Orange, "PICTURE", 4, BaseColor::White, 0, 18, true);

    Rect view{Y(520), Y(230), Y(220), Y(200)};
    GUIM::DrawBox(view, TEX::tGray4);
    // Twelve rows of 36 units make 432 units of content in a view 200 high. The rows are placed
    // relative to that content, so they have to be drawn before EndScrollView.
    scroll = GUIM::BeginScrollView(view, scroll, {0, 0, Y(220), Y(12 * 36)});
    for (int i = 0; i < 12; ++i) {
      Rect row{0, Y(i * 36.0f), Y(200), Y(32)};
      engine::GUI::DrawTexture(row, i % 2 ? TEX::tGray32 : TEX::tGray46);
      GUIM::DrawText(row, "Row " + std::to_string(i), 3, BaseColor::White, 0, 16, false);
    }
    GUIM::EndScrollView();

    slider = GUIM::DrawSlider({Y(20), Y(380), Y(300), Y(24)}, 0, 10, slider);
    GUIM::DrawBox({Y(20), Y(430), Y(300), Y(34)}, TEX::tGray4);
    GUIM::DrawEdit({Y(28), Y(435), Y(290), Y(24)}, name, 3, BaseColor::White, 0, 18, true);
    GUIM::DrawBox({Y(20), Y(490), Y(140), Y(80)}, TEX::tOrange, 0.3f);
    GUIM::DrawBox({Y(180), Y(490), Y(140), Y(80)}, TEX::tBlue);
    GUIM::DrawBoxBorder({Y(340), Y(490), Y(140), Y(80)}, TEX::tYellow, 1.0f);
  }
};


// A cube of side 2: each face wound clockwise seen from outside (left-handed space).
engine::MeshPtr Cube() {
  auto m = std::make_shared<engine::Mesh>();
  // Each row is the face's normal n and two edges u and v, with u x v = n in all six. Swapping u
  // and v in one row would turn that face's winding round.
  const glm::vec3 faces[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                 {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                 {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  m->submeshes.resize(1);
  for (const auto& f : faces) {
    // Read before the face's corners are added, so it is the index of the first of them. Faces
    // share no corners because each needs its own normal: 24 vertices in all.
    auto base = static_cast<uint32_t>(m->positions.size());
    glm::vec3 n = f[0], u = f[1], v = f[2];
    for (glm::vec3 p : {n - u - v, n + u - v, n + u + v, n - u + v}) {
      m->positions.push_back(p);
      m->normals.push_back(n);
    }
    m->uv.insert(m->uv.end(), {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    // Two triangles that share the diagonal from corner 1 to corner 3. The second face has base 4
    // and gives 4, 5, 7 and 5, 6, 7.
    for (uint32_t k : {0u, 1u, 3u, 1u, 2u, 3u}) m->submeshes[0].push_back(base + k);
  }
  m->RecalculateBounds();
  return m;
}

// A quad facing the camera (-Z), side 2.
engine::MeshPtr Quad() {
  auto m = std::make_shared<engine::Mesh>();
  // Bottom left, top left, top right, bottom right: clockwise for a viewer on the -Z side. The
  // texture coordinates below follow the same order, with v = 1 at the bottom.
  m->positions = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
  m->normals.assign(4, {0, 0, -1});
  m->uv = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  m->submeshes = {{0, 1, 2, 0, 2, 3}};
  m->RecalculateBounds();
  return m;
}

// A vertical strip of two segments skinned to two bones; the upper bone bends it.
engine::MeshPtr Strip() {
  auto m = std::make_shared<engine::Mesh>();
  // Five rows half a unit apart, so the strip runs from y = 0 to y = 2 with two vertices a row.
  for (int row = 0; row <= 4; ++row) {
    float y = row * 0.5f;
    for (float x : {-0.2f, 0.2f}) {
      m->positions.push_back({x, y, 0});
      m->normals.push_back({0, 0, -1});
      m->uv.push_back({0, 0});
      // Each vertex follows a single bone at full weight. Rows 0 to 2 (up to y = 1) stay with bone
      // 0 and rows 3 and 4 go with bone 1, so the quad between y = 1 and y = 1.5 takes up the
      // whole bend.
      m->joints.push_back(row <= 2 ? glm::u16vec4(0, 0, 0, 0) : glm::u16vec4(1, 0, 0, 0));
      m->weights.push_back({1, 0, 0, 0});
    }
  }
  m->submeshes.resize(1);
  for (uint32_t r = 0; r < 4; ++r) {
    // Row r holds vertices 2r (left) and 2r + 1 (right). For r = 1 the triangles are 2, 4, 5 and
    // 2, 5, 3, clockwise seen from -Z like the quad.
    uint32_t a = r * 2;
    for (uint32_t k : {a, a + 2, a + 3, a, a + 3, a + 1}) m->submeshes[0].push_back(k);
  }
  m->RecalculateBounds();
  return m;
}

// Squares of 16 texels, four to a side: texel (0, 0) is blue and (16, 0) is light, because its
// column number is odd. The loop overwrites every texel of the black start.
TexturePtr Checker() {
  auto t = engine::Texture::Solid("checker", 64, 64, {0, 0, 0, 255});
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      t->SetPixel(x, y, ((x / 16) + (y / 16)) % 2 ? glm::u8vec4(230, 230, 230, 255) : glm::u8vec4(60, 110, 200, 255));
  return t;
}

// Only the textured cube passes TEX; the other materials keep a null mainTexture and rely on their
// colour.
engine::MaterialPtr Material(const std::string& shader, glm::vec4 color, TexturePtr tex = nullptr) {
  auto m = std::make_shared<engine::Material>();
  m->shader = shader;
  m->color = color;
  m->mainTexture = std::move(tex);
  return m;
}

struct PreviewScreen : engine::Component {
  // Set by the test right after AddComponent, before the first frame calls OnGUI.
  GameObject* model = nullptr;
  void OnGUI() override {
    Rect r{GUIM::YRES(900), GUIM::YRES(40), GUIM::YRES(300), GUIM::YRES(300)};
    GUIM::DrawBox(r, TEX::tGray4);
    GUI3D::Draw(r, model, {0, 0, 9}, {25, 40, 0});
    GUIM::DrawText({r.x, r.yMax() + 8, r.width, GUIM::YRES(30)}, "GUI3D preview", 4, BaseColor::White, 0, 18, true);
  }
};

struct Screens : ::testing::Test {
  // These are process-wide, so a test would hand them on to the next one. The progress test, for
  // example, leaves inDownload set to true.
  void TearDown() override {
    game::Shutdown();
    engine::Time::Reset();
    CLoader::inDownload = false;
  }

  // Runs FRAMES frames of the scene that SETUP builds in a W x H window and returns the pixels
  // of the last one (also saved as bin/screens/NAME.png).
  TexturePtr Shoot(const std::string& name, int w, int h, int frames, const std::function<void()>& setup,
                   const std::function<void(int)>& perFrame = nullptr) {
    fs::path dir = fs::path(VOLTRANE_BIN_DIR) / "screens";
    fs::create_directories(dir);
    std::string file = (dir / (name + ".png")).string();
    // A picture from an earlier run must not survive: if this run wrote none, the old one would be
    // read back and compared instead.
    fs::remove(file);
    engine::Screen::width = w;
    engine::Screen::height = h;
    engine::WindowOptions o;
    o.width = w;
    o.height = h;
    // The screenshot is tied to the same FRAMES count as the loop below; asking for a frame the
    // loop doesn't reach would leave no file to read.
    o.screenshots.push_back({frames, file});
    std::unique_ptr<engine::Platform> platform = engine::CreateWindowPlatform(o);
    // EXPECT and a plain return, because gtest's ASSERT macros only work in functions returning
    // void. Callers therefore have to cope with a null picture.
    EXPECT_TRUE(platform) << "the offscreen driver gives a GLES 3 context";
    if (!platform) return nullptr;
    EXPECT_EQ(engine::Screen::width, w);
    TEX::Init();
    GUIM::Init();
    GUIM::LoadFont();
    // The scene test looks this camera up by its name, so the two strings must match.
    GameObject::Create("MenuCamera")->AddComponent<engine::Camera>()->backgroundColor = {0.1f, 0.14f, 0.2f, 1};
    // Runs after the Init calls because a setup may use TEX textures and replace GUIM's own, as
    // the toolkit test does.
    setup();
    engine::FrameLoop loop(*platform);
    for (int i = 0; i < frames; ++i) {
      // Called before the frame runs, so input injected for frame i is there when that frame is
      // processed. The fixed step of 1/30 s keeps anything that depends on time the same from run
      // to run.
      if (perFrame) perFrame(i);
      loop.RunFrame(1.0f / 30.0f);
    }
    // LOOP was built on this platform, so no frame may be run after this line.
    platform.reset();
    TexturePtr shot = engine::ReadPngFile(file);
    EXPECT_TRUE(shot) << file;
    return shot;
  }
};

TEST_F(Screens, ProgressScreenAtFortyPercent) {
  auto shot = Shoot("progress_720", 1280, 720, 3, [] {
    GameObject::Create("Main")->AddComponent<Loader>();
    CLoader::inDownload = true;  // a start-up pack is downloading
    Loader::progress = Loader::currprogress = 0.4f;
  });
  golden::Expect("progress_720", shot);
  // The circle is image 8 of 20 and the text says 40 %.
  ASSERT_TRUE(shot);
  // The window's centre is (640, 360). The sample lies on the centre column, 35 pixels away from
  // it, where a red value above 200 tells the bright arc from the background.
  glm::u8vec4 ringTop = shot->GetPixel(640, 360 + 32 + 3);
  EXPECT_GT(ringTop.r, 200) << "the filled arc starts at the top";
}

// Only a quad that really hides everything before it (opaque texture, no fading, upright, over
// the whole frame, not clipped smaller) lets the renderer skip the scene and the GUI under it.
TEST_F(Screens, OnlyAnOpaqueFullScreenQuadHidesWhatIsDrawnBeforeIt) {
  using engine::GUI;
  // This test looks at batches rather than pixels, so it sets up its own window and renderer
  // instead of calling Shoot. The renderer is declared after the platform and so is destroyed
  // before it.
  engine::WindowOptions o;
  o.width = 320;
  o.height = 180;
  std::unique_ptr<engine::Platform> platform = engine::CreateWindowPlatform(o);
  ASSERT_TRUE(platform);
  engine::GLRenderer r;
  ASSERT_TRUE(r.Init());
  r.BeginFrame(320, 180);
  auto opaque = engine::Texture::Solid("back", 64, 64, {20, 30, 40, 255});
  auto holed = engine::Texture::Solid("holed", 64, 64, {20, 30, 40, 255});
  // One transparent texel out of 4096 has to be enough to stop the texture from counting as
  // opaque.
  holed->SetPixel(5, 5, {0, 0, 0, 0});
  auto small = engine::Texture::Solid("s", 8, 8, {255, 255, 255, 255});
  // Each case after the first breaks one condition. The turned quad is made far larger than the
  // frame (720 x 580 around its centre), so even at 10 degrees it reaches past every corner and
  // only its rotation rules it out.
  struct Case {
    const char* what;
    std::function<void()> cover;
    bool hides;
  } cases[] = {
      {"opaque over the frame", [&] { GUI::DrawTexture({-40, 0, 400, 180}, opaque); }, true},
      {"faded", [&] { GUI::color = {1, 1, 1, 0.5f}; GUI::DrawTexture({0, 0, 320, 180}, opaque); }, false},
      {"a texel shows through", [&] { GUI::DrawTexture({0, 0, 320, 180}, holed); }, false},
      {"one pixel short", [&] { GUI::DrawTexture({0, 0, 320, 179}, opaque); }, false},
      {"turned", [&] { GUI::RotateAroundPivot(10, {160, 90}); GUI::DrawTexture({-200, -200, 720, 580}, opaque); }, false},
      {"in a smaller scroll view", [&] {
         // The quad itself is as large as the frame, but the view clips it to 100 x 100.
         GUI::BeginScrollView({0, 0, 100, 100}, {0, 0}, {0, 0, 320, 180});
         GUI::DrawTexture({0, 0, 320, 180}, opaque);
         GUI::EndScrollView();
       }, false},
  };
  // The cover alone, as the loading screen draws it first of all: it is batch 0.
  engine::Input::BeginFrame(0.02f);
  GUI::BeginFrame();
  GUI::DrawTexture({-40, 0, 400, 180}, opaque);
  GUI::DrawTexture({10, 10, 50, 50}, small);
  GUI::EndFrame();
  engine::GuiMesh alone;
  engine::BuildGuiMesh(GUI::commands(), alone);
  // Batch 0 is a valid answer, which is why "no cover" is an empty optional and not zero.
  EXPECT_EQ(r.CoveringBatch(alone), 0u) << "a cover in the first batch still hides the scene";
  for (const Case& c : cases) {
    engine::Input::BeginFrame(0.02f);
    GUI::BeginFrame();
    GUI::DrawTexture({0, 0, 50, 50}, small);  // under the cover
    GUI::DrawTexture({0, 0, 64, 64}, engine::Texture::Solid("big", 100, 100, {1, 2, 3, 255}));
    c.cover();
    // The faded and turned covers leave their colour and matrix behind, which would otherwise
    // alter the quad drawn on top.
    GUI::matrix = glm::mat3(1.0f);
    GUI::color = glm::vec4(1.0f);
    GUI::DrawTexture({10, 10, 50, 50}, small);  // over it
    GUI::EndFrame();
    engine::GuiMesh mesh;
    engine::BuildGuiMesh(GUI::commands(), mesh);
    std::optional<size_t> cover = r.CoveringBatch(mesh);
    if (c.hides) {
      // The small quad on top makes the last batch, so the cover is the one before it. ASSERT is
      // needed because the next line dereferences the optional.
      ASSERT_EQ(cover, mesh.batches.size() - 2) << c.what;
      EXPECT_EQ(mesh.batches[*cover].texture, opaque) << c.what;
    } else {
      EXPECT_EQ(cover, std::nullopt) << c.what;
    }
  }
  // GUI keeps its state in statics, so it is cleared for the tests that follow.
  GUI::Reset();
}

TEST_F(Screens, ConsoleWithLogLinesAndATypedCommand) {
  auto shot = Shoot(
      "console_720", 1280, 720, 20,
      [] {
        GameObject::Create("Main")->AddComponent<Console>()->LoadEnd();
        for (int i = 0; i < 12; ++i) Console::Log("log line " + std::to_string(i) + ": something happened");
        Console::Log("<color=red>Application patch: </color>/data");
        Console::show = true;
        Console::showfps = true;
      },
      [](int frame) {
        // The console has been open for two frames by now. No Return follows, so the command stays
        // in the edit line, and 17 more frames run before the picture is final.
        if (frame == 2) engine::InputInject::Type("fps_max 60");
      });
  golden::Expect("console_720", shot);
}


TEST_F(Screens, SceneWithLightTransparencySkinningAndAPreview) {
  auto shot = Shoot("scene_720", 1280, 720, 3, [] {
    engine::GameObject* camObj = engine::GameObject::FindRoot("MenuCamera");
    camObj->transform.localPosition = {0, 2.5f, -7};
    camObj->transform.SetLocalEulerAngles({18, 0, 0});
    // Every layer except the preview's. Otherwise this camera could also see the preview cube,
    // which stands in the same scene at z = 9.
    camObj->GetComponent<engine::Camera>()->cullingMask = ~(1u << GUI3D::kLayer);
    GameObject* light = GameObject::Create("DirectionalLight");
    light->AddComponent<engine::Light>();
    light->transform.SetLocalEulerAngles({50, -30, 0});
    // Returns the object so that the caller can go on to turn, scale or re-layer it. One material
    // is enough, as both Cube and Quad have a single submesh.
    auto addMesh = [](const std::string& name, engine::MeshPtr mesh, engine::MaterialPtr mat, glm::vec3 pos) {
      GameObject* o = GameObject::Create(name);
      o->transform.localPosition = pos;
      auto* r = o->AddComponent<engine::MeshRenderer>();
      r->mesh = std::move(mesh);
      r->materials = {std::move(mat)};
      return o;
    };
    addMesh("cube", Cube(), Material("Mobile/Diffuse", glm::vec4(1), Checker()), {-1.5f, 0, 0})
        ->transform.SetLocalEulerAngles({0, 30, 0});
    // The cube has side 2, so this scale gives a slab of 12 x 0.2 x 8 with its top at y = -1.5,
    // the height at which the rig stands.
    addMesh("floor", Cube(), Material("Standard", {0.4f, 0.45f, 0.4f, 1}), {0, -1.6f, 0})->transform.localScale = {
        6, 0.1f, 4};
    auto glass = Material("Legacy Shaders/Transparent/Diffuse", {1, 0.2f, 0.1f, 0.5f});
    addMesh("glass", Quad(), glass, {0.2f, 0, -2.2f});
    auto glow = Material("Particles/Additive", glm::vec4(1));
    glow->SetColor("_TintColor", {0.1f, 0.4f, 0.1f, 1});
    // Overlaps the glass on screen and is nearer to the camera (z = -2.5 against -2.2), so the
    // golden also depends on the order in which transparent things are blended.
    addMesh("glow", Quad(), glow, {1.0f, 0.8f, -2.5f})->transform.localScale = {0.5f, 0.5f, 1};
    // The skinned strip: the upper bone turned 50 degrees bends its half to the side.
    GameObject* root = GameObject::Create("rig");
    root->transform.localPosition = {2.2f, -1.5f, 0};
    GameObject* upper = GameObject::Create("upper", root);
    // The joint sits one unit above the root, level with the last row of the strip that belongs to
    // bone 0.
    upper->transform.localPosition = {0, 1, 0};
    upper->transform.SetLocalEulerAngles({0, 0, 50});
    GameObject* body = GameObject::Create("body");
    auto* smr = body->AddComponent<engine::SkinnedMeshRenderer>();
    smr->mesh = Strip();
    smr->materials = {Material("Unlit/Texture", {1, 0.8f, 0, 1})};
    // The order matters: entry 0 and entry 1 are what the strip's joint indices refer to, and
    // inverseBindMatrices follows the same order.
    smr->bones = {&root->transform, &upper->transform};
    glm::mat4 ibm(1.0f);
    // Column 3 of a glm matrix is its translation. Moving down by 1 puts the joint at the bone's
    // origin: a vertex at y = 1.5 becomes 0.5 above it and swings around the joint, not around the
    // foot of the strip.
    ibm[3] = glm::vec4(0, -1, 0, 1);
    smr->inverseBindMatrices = {glm::mat4(1.0f), ibm};
    // The preview: a cube on layer 9 seen only by the GUI3D camera.
    GameObject::Create("GUI3D")->AddComponent<GUI3D>();
    GameObject* model = addMesh("preview", Cube(), Material("Standard", {1, 0.6f, 0.2f, 1}), {0, 0, 9});
    // Puts the cube on the layer that the main camera's mask leaves out.
    model->SetLayerRecursively(GUI3D::kLayer);
    GameObject::Create("Screen")->AddComponent<PreviewScreen>()->model = model;
  });
  golden::Expect("scene_720", shot);
}

class ToolkitScreens : public Screens, public ::testing::WithParamInterface<int> {};

TEST_P(ToolkitScreens, EveryElementAtEachHeight) {
  int h = GetParam();
  // Exact in integers for the three heights: 1280, 1920 and 2560.
  int w = h * 16 / 9;
  std::string name = "toolkit_" + std::to_string(h);
  auto shot = Shoot(
      name, w, h, 4,
      [] {
        GameObject::Create("Screen")->AddComponent<ToolkitScreen>();
        // Plain textures stand in for the button and bar pictures.
        for (auto& t : GUIM::tButtonPic) t = TEX::GetTextureByName("lightgray");
        GUIM::tBar = {TEX::GetTextureByName("lightgray"), TEX::GetTextureByName("lightgray"),
                      TEX::GetTextureByName("lightgray"), TEX::GetTextureByName("lightgray"), TEX::tRed, nullptr};
        GUIM::tButton = TEX::tBlack;
        engine::GUI::FocusControl("123");
      },
      [h](int) {
        // Pointer positions are in window pixels, so the reference point is scaled by hand: at
        // 1440 it becomes (1240, 210).
        float s = h / 720.0f;
        engine::InputInject::PointerMove(620 * s, 105 * s);  // over the second button
      });
  golden::Expect(name, shot);
}

// Each height runs as a test of its own with its own golden, so a new value here also needs a new
// image.
INSTANTIATE_TEST_SUITE_P(Heights, ToolkitScreens, ::testing::Values(720, 1080, 1440));

}  // namespace
