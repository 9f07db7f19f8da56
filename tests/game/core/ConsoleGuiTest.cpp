// The console as the player sees and drives it: its drawing read from the GUI's commands, its
// keys and typing injected through the input layer.
#include <gtest/gtest.h>

#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "game/core/Console.h"
#include "game/gui/GUIM.h"
#include "game/gui/TEX.h"
#include "game/player/Controll.h"

using engine::DrawCommand;
using engine::GUI;
using engine::InputInject;
using engine::KeyCode;

namespace {

// Each test gets a new console object, but the lines, the history and the open flag are static and
// outlive it, hence the resets in TearDown.
struct ConsoleGui : ::testing::Test {
  Console console;
  void SetUp() override {
    engine::Screen::width = 1280;
    // Twice the 720 units the layout is written for, so the expected sizes and distances below are
    // doubled.
    engine::Screen::height = 1440;
    engine::Screen::fullScreen = false;
    TEX::Init();
    GUIM::Init();
    GUIM::LoadFont();
    console.LoadEnd();
  }
  void TearDown() override {
    Console::ResetStatics();
    GUIM::ResetStatics();
    TEX::ResetStatics();
    GUI::Reset();
    engine::Input::Reset();
    engine::Time::Reset();
    engine::Screen::fullScreen = false;
    engine::Application::targetFrameRate = -1;
  }
  // One turn of the game loop. Input has to advance before Update reads the keys, and OnGUI must
  // draw between BeginFrame and EndFrame. Tests read the commands before they run another frame.
  const std::vector<DrawCommand>& Frame() {
    engine::Time::unscaledDeltaTime = 0.02f;
    engine::Input::BeginFrame(0.02f);
    console.Update();
    GUI::BeginFrame();
    console.OnGUI();
    GUI::EndFrame();
    return GUI::commands();
  }
};

TEST_F(ConsoleGui, DrawsTheBackgroundTheNewestLinesUpwardsAndTheInputLine) {
  for (int i = 0; i < 12; ++i) Console::Log("line " + std::to_string(i));
  Console::show = true;
  const auto& cmds = Frame();
  // One background and twelve lines. Fatal, because the checks below index up to 12.
  ASSERT_GE(cmds.size(), 1u + 12);
  EXPECT_EQ(cmds[0].depth, -5);
  EXPECT_EQ(cmds[0].texture, TEX::tBlack);
  EXPECT_EQ(cmds[0].rect, engine::Rect(0, 0, 1280, 720));
  EXPECT_FLOAT_EQ(cmds[0].color.a, 0.75f);
  EXPECT_EQ(cmds[1].text, "line 11");
  // The newest line sits at 720 - 46 = 674 and the next one at 638.
  EXPECT_EQ(cmds[1].rect, engine::Rect(4, 720 - 46, 1272, 24));
  EXPECT_EQ(cmds[1].color, GUIM::Color(BaseColor::Gray));
  EXPECT_EQ(cmds[2].text, "line 10");
  EXPECT_EQ(cmds[2].rect.y, 720 - 46 - 36) << "18 units apart, scaled";
  EXPECT_EQ(cmds[2].fontSize, 24) << "size 12 at twice the reference height";
  EXPECT_EQ(cmds[12].text, "line 0");
}

TEST_F(ConsoleGui, TypedLineRunsOnReturnWithRefusedCharactersDropped) {
  Console::show = true;
  Frame();  // the input line asks for the focus
  InputInject::Type("fps_max 6!0");
  Frame();
  EXPECT_EQ(console.command, "fps_max 60");
  InputInject::KeyPress(KeyCode::Return);
  Frame();
  EXPECT_EQ(engine::Application::targetFrameRate, 60);
  EXPECT_EQ(console.command, "");
  EXPECT_EQ(Console::cmdlist.back(), "fps_max 60");
  EXPECT_FALSE(engine::Screen::fullScreen) << "the underscore's Minus key is typing, not a hot key";
}

TEST_F(ConsoleGui, UpRecallsHistoryAndF10OpensAndCloses) {
  // KeyPress spreads over two frames: the first sees the key go down, the second sees it come up.
  InputInject::KeyPress(KeyCode::F10);
  Frame();
  EXPECT_FALSE(Console::show) << "opens on release";
  Frame();
  EXPECT_TRUE(Console::show);
  Console::ParsingCommand("status");
  InputInject::KeyPress(KeyCode::UpArrow);
  Frame();
  EXPECT_EQ(console.command, "status");
  // Press and release are injected apart here, so that the closing press can be checked before its
  // release arrives.
  InputInject::KeyDown(KeyCode::F10);
  Frame();
  EXPECT_FALSE(Console::show);
  EXPECT_EQ(console.command, "");
  InputInject::KeyUp(KeyCode::F10);
  Frame();
  EXPECT_FALSE(Console::show) << "the release of the closing press does not reopen it";
}

TEST_F(ConsoleGui, HotKeysWorkWithTheConsoleClosed) {
  InputInject::KeyPress(KeyCode::Equals);
  Frame();
  EXPECT_TRUE(engine::Screen::fullScreen);
  // Lets the release of Equals pass before the next key.
  Frame();
  InputInject::KeyPress(KeyCode::Minus);
  Frame();
  EXPECT_FALSE(engine::Screen::fullScreen);
  bool lock = Controll::lockcursor;
  InputInject::KeyPress(KeyCode::L);
  Frame();
  EXPECT_NE(Controll::lockcursor, lock);
  Console::show = true;
  InputInject::KeyPress(KeyCode::L);
  // Two frames, so that neither the press nor the release of L reaches the lock.
  Frame();
  Frame();
  EXPECT_NE(Controll::lockcursor, lock) << "typing an l in the console leaves the lock alone";
  // TearDown does not reset the controller, so the test puts the value back itself.
  Controll::lockcursor = lock;
}

TEST_F(ConsoleGui, SensitivityCommandsSetTheController) {
  Console::ParsingCommand("sens 3.5");
  Console::ParsingCommand("zoomsens 1.25");
  EXPECT_FLOAT_EQ(Controll::sens, 3.5f);
  EXPECT_FLOAT_EQ(Controll::zoomsens, 1.25f);
  Controll::ResetStatics();
}

TEST_F(ConsoleGui, FpsReadoutAtTheTopRightInItsColour) {
  Console::showfps = true;
  // 30 frames of 0.02 s make 0.6 s, enough to pass the half second after which the readout is
  // first written.
  for (int i = 0; i < 30; ++i) Frame();  // 50 frames per second
  const auto& cmds = Frame();
  // The shadow is drawn first and the text over it.
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[1].text, "FPS 50");
  EXPECT_EQ(cmds[1].color, GUIM::Color(BaseColor::Green));
  EXPECT_EQ(cmds[1].rect, engine::Rect(1280 - 160, 200, 100, 28));
  EXPECT_EQ(cmds[0].color, GUIM::Color(BaseColor::Black)) << "with shadow";
}

}  // namespace
