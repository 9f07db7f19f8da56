// The touch controls drawn for real (SDL's offscreen driver, Mesa's GLES) in the real start scene
// once the start-up content is loaded: hidden on a desktop until a finger is seen, then the stick
// with its knob pushed up and to the right and the keys' faces, compared with a small golden at
// 720 pixels high (VOLTRANE_TOUCH_SHOTS_HEIGHT gives another height, saved only). The HUD's own
// widgets are switched off so that the picture is the touch layer's alone.
#include <gtest/gtest.h>


#include "engine/input/Input.h"
#include "engine/render/Png.h"

#include "engine/scene/GameObject.h"
#include "game/content/CLoader.h"

#include "game/hud/HUD.h"
#include "game/menus/Screens.h"
#include "game/player/ControllTouch.h"
#include "game/weapons/Shooter.h"
#include "tests/support/SceneShots.h"

namespace {
struct TouchScreens : sceneshots::Fixture {};
}  // namespace

TEST_F(TouchScreens, TheStickAndTheKeysShowOnceAFingerIsSeen) {
  const int h = sceneshots::Height("VOLTRANE_TOUCH_SHOTS_HEIGHT");
  const float s = static_cast<float>(h) / 720.0f;
  const std::string hidden = sceneshots::File("touch_hidden", h);
  const std::string shown = sceneshots::File("touch_controls", h);
  constexpr long kStart = sceneshots::kStart;
  sceneshots::StartScene scene(h, {{kStart + 6, hidden}, {kStart + 14, shown}}, prefs);
  ASSERT_TRUE(scene.open()) << "the offscreen driver gives a GLES 3 context";
  scene.RunUntil(kStart);
  ASSERT_TRUE(CLoader::proceed) << "the start-up content loads within " << kStart << " frames";

  // A match's screen with nothing behind the touch layer, a scoped rifle in hand.
  Screens::HideAll();
  if (engine::GameObject* cam = engine::GameObject::FindRoot("MenuCamera")) cam->SetActive(false);
  HUD::show = true;
  HUD::cs->SetEnabled(false);
  Shooter::cw = 3;
  ASSERT_FALSE(engine::Input::touchDevice) << "the offscreen driver has no touch screen";
  scene.Run(6);
  EXPECT_FALSE(ControllTouch::Visible());

  // A finger on the stick, up and to the right of its centre at (192, H - 164).
  engine::InputInject::Finger(1, engine::TouchPhase::Began, (192 + 60) * s, h - (164 + 90) * s);
  scene.Run(8);
  EXPECT_TRUE(ControllTouch::Visible());
  EXPECT_GT(ControllTouch::movex, 0.5f);
  EXPECT_GT(ControllTouch::movez, 0.3f);
  Shooter::cw = -1;
  scene.Close();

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
