// The window platform's game controllers, driven through SDL's virtual joystick under the
// offscreen video driver: a controller attached while the game runs is opened, its buttons and
// axes reach Input, and pulling it out lets go of everything it held.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>

#include "engine/core/Platform.h"
#include "engine/input/Input.h"
#include "engine/render/WindowPlatform.h"

using namespace engine;

namespace {

// Events and one input frame.
void Frame(Platform& p) {
  SDL_JoystickUpdate();
  p.PollEvents();
  Input::BeginFrame(0.02f);
}

}  // namespace

TEST(PadEvents, AnAttachedControllerDrivesInputAndLetsGoWhenPulledOut) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // The offscreen window never has the focus, without which SDL drops controller input.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  WindowOptions o;
  o.width = 320;
  o.height = 180;
  std::unique_ptr<Platform> p = CreateWindowPlatform(o);
  ASSERT_TRUE(p) << "the offscreen driver gives a GLES 3 context";
  Input::Reset();
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  ASSERT_TRUE(SDL_IsGameController(index));
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_TRUE(joy);
  Frame(*p);  // the attach event opens it

  struct Case {
    SDL_GameControllerButton sdl;
    PadButton button;
  } buttons[] = {{SDL_CONTROLLER_BUTTON_A, PadButton::A},         {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
                 {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DPadDown},
                 {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder}};
  for (const Case& c : buttons) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.sdl));
    SDL_JoystickSetVirtualButton(joy, c.sdl, SDL_PRESSED);
    Frame(*p);
    EXPECT_TRUE(Input::GetPadButtonDown(c.button));
    EXPECT_TRUE(Input::GetPadButton(c.button));
    SDL_JoystickSetVirtualButton(joy, c.sdl, SDL_RELEASED);
    Frame(*p);
    EXPECT_TRUE(Input::GetPadButtonUp(c.button));
    EXPECT_FALSE(Input::GetPadButton(c.button));
  }
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_RIGHTY, -32768);
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  Frame(*p);
  EXPECT_FLOAT_EQ(Input::GetPadAxis(PadAxis::LeftX), 1.0f);
  EXPECT_FLOAT_EQ(Input::GetPadAxis(PadAxis::RightY), -1.0f);
  EXPECT_FLOAT_EQ(Input::GetPadAxis(PadAxis::TriggerRight), 1.0f);

  // Held as it is pulled out: nothing stays pressed or pushed.
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
  Frame(*p);
  ASSERT_TRUE(Input::GetPadButton(PadButton::B));
  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(index);
  Frame(*p);
  Frame(*p);
  EXPECT_FALSE(Input::GetPadButton(PadButton::B));
  EXPECT_EQ(Input::GetPadAxis(PadAxis::LeftX), 0.0f);
  EXPECT_EQ(Input::GetPadAxis(PadAxis::TriggerRight), 0.0f);
  p.reset();
  Input::Reset();
}
