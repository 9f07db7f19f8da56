// The settings in the real start scene: the 0.1 grid of the sliders, a fresh installation's
// values, damaged stored values, what each choice does to the engine at once, save and cancel,
// and the values read back by a second boot.
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/Platform.h"
#include "engine/core/Prefs.h"
#include "engine/input/Input.h"
#include "engine/render/QualitySettings.h"
#include "game/core/Game.h"
#include "game/state/Lang.h"
#include "game/gui/GUIM.h"
#include "game/hud/HUD.h"
#include "game/menus/GUIMain.h"
#include "game/menus/Screens.h"
#include "game/player/Controll.h"
#include "game/player/GUIOptions.h"
#include "tests/game/menus/MenusFixture.h"

using engine::Prefs;
using engine::QualitySettings;

namespace {

struct Settings : MenusFixture {
  // Rows at 1280 x 720: the left column starts at x 30, the right one at 650, rows 54 apart from
  // y 228, 44 high; a slider's track runs from x 350 for 272 pixels with a 32-pixel thumb.
  static constexpr float kRowTop = 228, kPitch = 54, kLeft = 30, kRight = 650;
  static float RowMid(int i) { return kRowTop + kPitch * static_cast<float>(i) + 22; }
  // The pointer x that puts slider row I's value at V of END (the thumb held at its middle).
  static float SliderX(float v, float end) { return 350 + 16 + 240 * v / end; }
  // The centre of choice K of COUNT in the right column's row I.
  static float ChoiceX(int k, int count) {
    float x = kRight + 600 * 0.42f, each = (kRight + 600 - x - 8 * (count - 1)) / count;
    return x + (each + 8) * k + each / 2;
  }
  // A game controller's button pressed for a frame and let go.
  void Pad(engine::PadButton b) {
    engine::Input::QueuePadButton(b, true);
    Frames(1);
    engine::Input::QueuePadButton(b, false);
    Frames(1);
  }
  void Open() {
    GUIMain::auth = true;
    Screens::Show(Screen::Options);
    Frames(2);
  }
  void Drag(float x0, float x1, float y) {
    engine::InputInject::PointerMove(x0, y);
    Frames(1);
    engine::InputInject::PointerDown(x0, y);
    Frames(1);
    engine::InputInject::PointerMove(x1, y);
    Frames(1);
    engine::InputInject::PointerUp(x1, y);
    Frames(2);
  }
  void Reboot() {
    loop.reset();
    game::Shutdown();
    game::Boot();
    loop = std::make_unique<engine::FrameLoop>(platform);
    Frames(2);
  }
};

}  // namespace

TEST(SettingsSnap, SliderValuesFallOnTheTenthGrid) {
  struct Case {
    float in, out;
  } cases[] = {{3.14f, 3.1f}, {3.16f, 3.2f}, {3.15f, 3.2f}, {0.0f, 0.0f}, {0.04f, 0.0f},
               {9.99f, 10.0f}, {10.0f, 10.0f}, {0.5f, 0.5f}, {0.96f, 1.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(GUIOptions::Snap(c.in), c.out) << c.in;
  EXPECT_EQ(GUIOptions::Format(3.1f), "3.1");
  EXPECT_EQ(GUIOptions::Format(10.0f), "10.0");
}

// The choices of a fresh installation.
static void ExpectDefaultChoices() {
  EXPECT_FLOAT_EQ(Controll::sens, 5.0f);
  EXPECT_FLOAT_EQ(Controll::zoomsens, 5.0f);
  EXPECT_FLOAT_EQ(GUIOptions::volume, 0.5f);
  EXPECT_EQ(GUIOptions::quality, 0);
  EXPECT_EQ(GUIOptions::framerate, 0);
  EXPECT_EQ(GUIOptions::ragdoll, 0);
}

TEST_F(Settings, AFreshInstallationStartsLowAtThirtyFramesAndHalfVolume) {
  ExpectDefaultChoices();
  EXPECT_EQ(GUIOptions::invertmouse, 0);
  EXPECT_EQ(engine::Application::targetFrameRate, 30);
  EXPECT_EQ(engine::Application::vSyncCount, 0);
  EXPECT_EQ(QualitySettings::antiAliasing, 0);
  EXPECT_EQ(QualitySettings::masterTextureLimit, 2);
  EXPECT_FLOAT_EQ(engine::Audio::volume(), 0.5f);
  EXPECT_FALSE(Prefs::HasKey("sens")) << "reading the defaults stores nothing";
}

TEST_F(Settings, DamagedStoredValuesFallBackToTheDefaults) {
  Prefs::SetFloat("sens", NAN);
  Prefs::SetFloat("zoomsens", 42.0f);
  Prefs::SetFloat("volume", -1.0f);
  Prefs::SetInt("quality", 7);
  Prefs::SetInt("framerate", -3);
  Prefs::SetInt("ragdoll", 2);
  GUIOptions::Load();
  ExpectDefaultChoices();
}

TEST_F(Settings, TheSensitivitySliderSnapsToItsGrid) {
  Open();
  ASSERT_TRUE(GUIOptions::show);
  EXPECT_FALSE(Controll::lockcursor);
  Drag(SliderX(5.0f, 10), SliderX(3.14f, 10), RowMid(0));
  EXPECT_FLOAT_EQ(Controll::sens, 3.1f);
  EXPECT_EQ(GUIOptions::sSens, "3.1");
  EXPECT_TRUE(GUIOptions::changed);
  Drag(SliderX(3.1f, 10), SliderX(3.16f, 10), RowMid(0));
  EXPECT_FLOAT_EQ(Controll::sens, 3.2f);
  EXPECT_EQ(GUIOptions::sSens, "3.2");
  // The volume is heard at once, before it is saved.
  Drag(SliderX(0.5f, 1), SliderX(0.8f, 1), RowMid(2));
  EXPECT_FLOAT_EQ(GUIOptions::volume, 0.8f);
  EXPECT_FLOAT_EQ(engine::Audio::volume(), 0.8f);
  EXPECT_FALSE(Prefs::HasKey("volume"));
}

TEST_F(Settings, EachChoiceTakesEffectAtOnce) {
  Open();
  struct Case {
    int row, choice, count;
    int aa, limit, fps;
  } cases[] = {{0, 2, 3, 2, 0, 30}, {0, 1, 3, 1, 1, 30}, {1, 1, 3, 1, 1, 60}, {1, 2, 3, 1, 1, -1},
               {0, 0, 3, 0, 2, -1}, {1, 0, 3, 0, 2, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " choice " << c.choice);
    Click(ChoiceX(c.choice, c.count), RowMid(c.row));
    EXPECT_EQ(QualitySettings::antiAliasing, c.aa);
    EXPECT_EQ(QualitySettings::masterTextureLimit, c.limit);
    EXPECT_EQ(engine::Application::targetFrameRate, c.fps);
  }
  Click(ChoiceX(1, 2), RowMid(2));
  EXPECT_EQ(GUIOptions::ragdoll, 1);
  Click(ChoiceX(1, 2), RowMid(3));
  EXPECT_TRUE(engine::Screen::fullScreen);
  EXPECT_EQ(Prefs::GetInt("fullscreen", 0), 1) << "the window mode is kept as soon as it changes";
  Click(ChoiceX(0, 2), RowMid(3));
  EXPECT_FALSE(engine::Screen::fullScreen);
}

TEST_F(Settings, TheRenderScaleFollowsTheQualityUnlessChosenApart) {
  Open();
  EXPECT_FLOAT_EQ(QualitySettings::renderScale, 0.5f) << "a fresh installation's low quality";
  // Quality in the first row of the right column, the render scale in its fifth (below the
  // window mode).
  struct Case {
    int row, choice, count;
    float scale;
  } cases[] = {
      {0, 2, 3, 1.0f},   // high
      {0, 1, 3, 0.75f},  // medium
      {4, 1, 4, 0.5f},   // 50 %, whatever the quality
      {0, 2, 3, 0.5f},   //
      {4, 2, 4, 0.75f},  // 75 %
      {4, 0, 4, 1.0f},   // the quality's again: high
      {4, 3, 4, 1.0f},   // 100 %
      {0, 0, 3, 1.0f},   // low, at 100 %
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " choice " << c.choice);
    Click(ChoiceX(c.choice, c.count), RowMid(c.row));
    EXPECT_FLOAT_EQ(QualitySettings::renderScale, c.scale);
  }
  Click(640 + 180 + 60, 600);  // Save
  EXPECT_EQ(Prefs::GetInt("renderscale", -1), 100);
  ASSERT_TRUE(Prefs::Flush());
  Reboot();
  EXPECT_EQ(GUIOptions::renderscale, 100);
  EXPECT_FLOAT_EQ(QualitySettings::renderScale, 1.0f);
  // A stored value that is no choice is the quality's.
  Prefs::SetInt("renderscale", 33);
  GUIOptions::Load();
  EXPECT_EQ(GUIOptions::renderscale, 0);
  EXPECT_FLOAT_EQ(QualitySettings::renderScale, 0.5f);
}

TEST_F(Settings, CancelPutsTheStoredValuesBackAndSaveKeepsThemAcrossABoot) {
  Open();
  Drag(SliderX(5.0f, 10), SliderX(3.14f, 10), RowMid(0));
  Drag(SliderX(0.5f, 1), SliderX(0.2f, 1), RowMid(2));
  Click(ChoiceX(2, 3), RowMid(0));
  // Cancel (left of Save at the bottom of the panel).
  Click(640 + 46 + 60, 600);
  EXPECT_FLOAT_EQ(Controll::sens, 5.0f);
  EXPECT_FLOAT_EQ(GUIOptions::volume, 0.5f);
  EXPECT_FLOAT_EQ(engine::Audio::volume(), 0.5f);
  EXPECT_EQ(GUIOptions::quality, 0);
  EXPECT_EQ(QualitySettings::masterTextureLimit, 2);
  EXPECT_FALSE(GUIOptions::changed);

  Drag(SliderX(5.0f, 10), SliderX(7.26f, 10), RowMid(1));
  Click(ChoiceX(2, 3), RowMid(0));
  Click(ChoiceX(1, 3), RowMid(1));
  Click(640 + 180 + 60, 600);
  EXPECT_TRUE(GUIOptions::showhint);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("zoomsens", 0), 7.3f);
  EXPECT_EQ(Prefs::GetInt("quality", 0), 2);
  EXPECT_EQ(Prefs::GetInt("framerate", 0), 1);
  ASSERT_TRUE(Prefs::Flush());

  Reboot();
  EXPECT_FLOAT_EQ(Controll::zoomsens, 7.3f);
  EXPECT_FLOAT_EQ(Controll::sens, 5.0f);
  EXPECT_EQ(GUIOptions::quality, 2);
  EXPECT_EQ(QualitySettings::masterTextureLimit, 0);
  EXPECT_EQ(QualitySettings::antiAliasing, 2);
  EXPECT_EQ(engine::Application::targetFrameRate, 60);
}

TEST_F(Settings, OverAMatchTheRagdollRowIsLeftOutAndCloseGivesTheSoldierBack) {
  HUD::show = true;
  HUD::SetEscapeMenu(true);
  GUIOptions::SetActive(true);
  Frames(2);
  EXPECT_FALSE(Controll::lockcursor);
  // The window mode takes the ragdoll row's place.
  Click(ChoiceX(1, 2), RowMid(2));
  EXPECT_EQ(GUIOptions::ragdoll, 0);
  EXPECT_TRUE(engine::Screen::fullScreen);
  Click(ChoiceX(0, 2), RowMid(2));
  Click(1280 - 54 + 20, 167 + 20);
  EXPECT_FALSE(GUIOptions::show);
  EXPECT_FALSE(HUD::showmenu) << "the close button leads back into the match, not to the pause menu";
  EXPECT_TRUE(Controll::lockcursor);
  HUD::show = false;
}

TEST_F(Settings, AGameControllerWalksTheScreenWithTheDPadAndPressesWithA) {
  Open();
  // The home icon first (the top left), then down to the mouse inversion row, right to ON.
  Pad(engine::PadButton::DPadDown);
  Pad(engine::PadButton::DPadDown);
  Pad(engine::PadButton::DPadRight);
  EXPECT_EQ(GUIOptions::invertmouse, 0);
  Pad(engine::PadButton::A);
  EXPECT_EQ(GUIOptions::invertmouse, 1);
  EXPECT_TRUE(GUIOptions::changed);
  // B goes back to the home screen.
  Pad(engine::PadButton::B);
  EXPECT_FALSE(GUIOptions::show);
  EXPECT_EQ(Screens::Current(), Screen::Main);
}

// On the settings screen the d-pad reaches the sliders too: left and right move the focused one
// by one step of its 0.1 grid, heard and shown at once, to be saved or cancelled like a drag.
TEST_F(Settings, TheDPadMovesTheFocusedSliderByOneStepOfItsGrid) {
  Open();
  // The home icon, down to the mouse inversion row, up to the volume slider above it.
  Pad(engine::PadButton::DPadDown);
  Pad(engine::PadButton::DPadDown);
  Pad(engine::PadButton::DPadUp);
  Pad(engine::PadButton::DPadRight);
  EXPECT_FLOAT_EQ(GUIOptions::volume, 0.6f);
  EXPECT_EQ(GUIOptions::sVolume, "0.6");
  EXPECT_FLOAT_EQ(engine::Audio::volume(), 0.6f) << "heard at once";
  EXPECT_TRUE(GUIOptions::changed);
  for (int i = 0; i < 3; ++i) Pad(engine::PadButton::DPadLeft);
  EXPECT_FLOAT_EQ(GUIOptions::volume, 0.3f);
  EXPECT_EQ(GUIOptions::invertmouse, 0) << "the focus stayed on the slider";
  // Up to the zoom sensitivity: its own grid, 5.0 to 5.2.
  Pad(engine::PadButton::DPadUp);
  Pad(engine::PadButton::DPadRight);
  Pad(engine::PadButton::DPadRight);
  EXPECT_FLOAT_EQ(Controll::zoomsens, 5.2f);
  EXPECT_EQ(GUIOptions::sZoomSens, "5.2");
  EXPECT_FLOAT_EQ(Controll::sens, 5.0f);
  EXPECT_FLOAT_EQ(GUIOptions::volume, 0.3f);
}

// Every row's label ends left of its value box or buttons, in either language and on a narrow
// screen too (the Russian zoom-sensitivity label is wider than the English layout's column).
TEST_F(Settings, EveryLabelEndsLeftOfItsControlsInEitherLanguage) {
  struct Case {
    const char* lang;
    int w, h;
  };
  for (const Case& c : {Case{"en", 1280, 720}, Case{"ru", 1280, 720}, Case{"ru", 2560, 1440}, Case{"ru", 960, 720}}) {
    SCOPED_TRACE(testing::Message() << c.lang << " " << c.w << "x" << c.h);
    engine::Screen::width = c.w;
    engine::Screen::height = c.h;
    Lang::Load(c.lang);
    GUIOptions::cs->LoadEnd();
    const std::vector<std::string> labels = GUIOptions::cs->Labels();
    ASSERT_EQ(labels.size(), 9u);
    for (const std::string& label : labels) {
      ASSERT_NE(label.rfind("_", 0), 0u) << "a text of the language, not its key: " << label;
      EXPECT_LT(GUIM::CalcSize(label, 0, 15).x, GUIOptions::cs->LabelWidth()) << label;
    }
  }
  // The English rows keep the layout the other tests click on.
  engine::Screen::width = 1280;
  engine::Screen::height = 720;
  Lang::Load("en");
  GUIOptions::cs->LoadEnd();
  EXPECT_FLOAT_EQ(GUIOptions::cs->LabelWidth(), 600 * 0.42f);
}
