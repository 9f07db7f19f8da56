// The window platform's events under the offscreen video driver: game controllers driven through
// SDL's virtual joystick (a controller attached while the game runs is opened, its buttons and
// axes reach Input, and pulling it out lets go of everything it held), and SDL's own keyboard and
// finger events.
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

namespace {

void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

SDL_Event KeyEvent(SDL_Scancode sc, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  return e;
}

SDL_Event FingerEvent(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

}  // namespace

// The window's own keyboard and finger events: a number key reaches Input as that digit (the
// class cards pick on its release), and the first finger is the pointer with the left button.
TEST(PlatformEvents, NumberKeysAndTheFirstFingerReachInput) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  WindowOptions o;
  o.width = 320;
  o.height = 180;
  std::unique_ptr<Platform> p = CreateWindowPlatform(o);
  ASSERT_TRUE(p);
  Input::Reset();
  Push(KeyEvent(SDL_SCANCODE_1, true));
  Frame(*p);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Alpha1));
  Push(KeyEvent(SDL_SCANCODE_1, false));
  Frame(*p);
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Alpha1));

  Push(FingerEvent(SDL_FINGERDOWN, 5, 0.25f, 0.5f));
  Frame(*p);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(80, 90));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::pointerFromTouch());
  EXPECT_EQ(Input::mousePosition(), glm::vec3(80, 90, 0));
  Push(FingerEvent(SDL_FINGERUP, 5, 0.25f, 0.5f));
  Frame(*p);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  Frame(*p);
  EXPECT_FALSE(Input::GetMouseButtonDown(0) || Input::GetMouseButtonUp(0)) << "one press and one release";
  Input::Reset();
}
