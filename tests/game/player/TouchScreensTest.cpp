// The touch controls drawn for real (SDL's offscreen driver, Mesa's GLES) in the real start scene
// once the start-up content is loaded: hidden on a desktop until a finger is seen, then the stick
// with its knob pushed up and to the right and the keys' faces, compared with a small golden at
// 720 pixels high (VOLTRANE_TOUCH_SHOTS_HEIGHT gives another height, saved only). The HUD's own
// widgets are switched off so that the picture is the touch layer's alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/FrameLoop.h"
#include "engine/core/Platform.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Png.h"
#include "engine/render/WindowPlatform.h"
#include "engine/scene/GameObject.h"
#include "game/content/CLoader.h"
#include "game/core/Config.h"
#include "game/core/Game.h"
#include "game/hud/HUD.h"
#include "game/menus/Screens.h"
#include "game/player/ControllTouch.h"
#include "game/weapons/Shooter.h"
#include "tests/support/Golden.h"

namespace fs = std::filesystem;

namespace {

struct TouchScreens : ::testing::Test {
  std::string prefs = (fs::temp_directory_path() / ("touch_screens_" + std::to_string(::getpid()))).string();
  void TearDown() override {
    game::Shutdown();
    engine::Settings::ResetAll();
    engine::Time::Reset();
    engine::Application::SetDataPath("");
    std::remove(prefs.c_str());
  }
};

}  // namespace

TEST_F(TouchScreens, TheStickAndTheKeysShowOnceAFingerIsSeen) {
  int h = 720;
  if (const char* e = std::getenv("VOLTRANE_TOUCH_SHOTS_HEIGHT")) h = std::max(360, std::atoi(e));
  const int w = h * 16 / 9;
  const float s = static_cast<float>(h) / 720.0f;
  fs::path dir = fs::path(VOLTRANE_BIN_DIR) / "screens";
  fs::create_directories(dir);
  const std::string hidden = (dir / ("touch_hidden_" + std::to_string(h) + ".png")).string();
  const std::string shown = (dir / ("touch_controls_" + std::to_string(h) + ".png")).string();
  fs::remove(hidden);
  fs::remove(shown);
  constexpr long kStart = 700;
  engine::WindowOptions o;
  o.width = w;
  o.height = h;
  o.screenshots = {{kStart + 6, hidden}, {kStart + 14, shown}};
  game::DefineSettings();
  engine::Settings::Set("prefs.file", prefs);
  engine::Settings::Set("lang", "en");
  engine::Settings::Set("master.port", "1");
  engine::Application::SetDataPath(std::string(VOLTRANE_BIN_DIR) + "/data");
  std::unique_ptr<engine::Platform> platform = engine::CreateWindowPlatform(o);
  ASSERT_TRUE(platform) << "the offscreen driver gives a GLES 3 context";
  game::Boot();
  engine::FrameLoop loop(*platform);
  engine::InputInject::PointerMove(static_cast<float>(w - 2), static_cast<float>(h - 2));
  while (engine::Time::frameCount < kStart) loop.RunFrame(1.0f / 30.0f);
  ASSERT_TRUE(CLoader::proceed) << "the start-up content loads within " << kStart << " frames";

  // A match's screen with nothing behind the touch layer, a scoped rifle in hand.
  Screens::HideAll();
  if (engine::GameObject* cam = engine::GameObject::FindRoot("MenuCamera")) cam->SetActive(false);
  HUD::show = true;
  HUD::cs->SetEnabled(false);
  Shooter::cw = 3;
  ASSERT_FALSE(engine::Input::touchDevice) << "the offscreen driver has no touch screen";
  for (int i = 0; i < 6; ++i) loop.RunFrame(1.0f / 30.0f);
  EXPECT_FALSE(ControllTouch::Visible());

  // A finger on the stick, up and to the right of its centre at (192, H - 164).
  engine::InputInject::Finger(1, engine::TouchPhase::Began, (192 + 60) * s, h - (164 + 90) * s);
  for (int i = 0; i < 8; ++i) loop.RunFrame(1.0f / 30.0f);
  EXPECT_TRUE(ControllTouch::Visible());
  EXPECT_GT(ControllTouch::movex, 0.5f);
  EXPECT_GT(ControllTouch::movez, 0.3f);
  Shooter::cw = -1;
  platform.reset();

  engine::TexturePtr none = engine::ReadPngFile(hidden);
  ASSERT_TRUE(none) << hidden;
  // Hidden: nothing but the cleared screen.
  int lit = 0;
  for (int y = 0; y < none->height; y += 4)
    for (int x = 0; x < none->width; x += 4) {
      glm::u8vec4 p = none->GetPixel(x, y);
      if (p.r > 40 || p.g > 40 || p.b > 40) ++lit;
    }
  EXPECT_EQ(lit, 0) << "nothing of the touch layer is drawn before a finger is seen";
  engine::TexturePtr shot = engine::ReadPngFile(shown);
  ASSERT_TRUE(shot) << shown;
  if (h == 720) golden::Expect("touch_controls_720", shot);
}
