// SDL's side of the pads, with a virtual controller of SDL's own standing in for a real one:
// plugged in, it becomes a pad of the input layer; its buttons arrive by position and its
// stick with y turned upward; pulled out, the pad is gone.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/input.h"
#include "game/cat/input_helper.h"
#include "platform/sdl/sdl_gamepad.h"

namespace {
struct SdlSession {
  bool ok = false;
  SdlSession() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ok = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  }
  ~SdlSession() {
    if (ok) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
};

// A virtual controller with every axis and button of SDL's game-controller layout.
SDL_VirtualJoystickDesc PadDesc(const char* name) {
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = name;
  return desc;
}

// Pumps SDL's queue into the pads; the events then belong to the current frame.
void Pump(SdlPads& pads) {
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PollEvent(&e)) pads.Handle(e);
}
}  // namespace

TEST(SdlPads, AVirtualControllerPlugsInPlaysAndPullsOut) {
  InputSystem::Reset();
  SdlSession sdl;
  if (!sdl.ok) GTEST_SKIP() << "no SDL game controller subsystem: " << SDL_GetError();
  SdlPads pads;
  Pump(pads);
  const int before = Gamepad::Connected();

  SDL_VirtualJoystickDesc desc = PadDesc("Nimbo test pad");
  int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_NE(joy, nullptr) << SDL_GetError();
  Pump(pads);
  ASSERT_EQ(Gamepad::Connected(), before + 1) << "the controller was announced and attached";
  Gamepad* pad = Gamepad::Find(SDL_JoystickInstanceID(joy));
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(Gamepad::current(), pad);

  auto press = [&](SDL_GameControllerButton b) {
    InputSystem::EndFrame();
    SDL_JoystickSetVirtualButton(joy, b, 1);
    Pump(pads);
  };
  auto release = [&](SDL_GameControllerButton b) {
    SDL_JoystickSetVirtualButton(joy, b, 0);
    Pump(pads);
  };
  press(SDL_CONTROLLER_BUTTON_A);
  EXPECT_TRUE(pad->isPressed(PadButton::South));
  EXPECT_TRUE(InputHelper::JumpPressed());
  EXPECT_TRUE(InputHelper::ConfirmPressed());
  release(SDL_CONTROLLER_BUTTON_A);
  press(SDL_CONTROLLER_BUTTON_B);
  EXPECT_TRUE(InputHelper::DropPressed());
  EXPECT_TRUE(InputHelper::BackPressed());
  release(SDL_CONTROLLER_BUTTON_B);
  press(SDL_CONTROLLER_BUTTON_START);
  EXPECT_TRUE(InputHelper::PausePressed());
  release(SDL_CONTROLLER_BUTTON_START);
  press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  EXPECT_TRUE(InputHelper::LeftPressed());
  release(SDL_CONTROLLER_BUTTON_DPAD_LEFT);

  // The stick: right, then down (SDL's +y), one push each.
  InputSystem::EndFrame();
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  Pump(pads);
  EXPECT_TRUE(InputHelper::RightPressed());
  EXPECT_FLOAT_EQ(pad->leftStick().x, 1.0f);
  InputSystem::EndFrame();
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 0);
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, 32767);
  Pump(pads);
  EXPECT_FALSE(InputHelper::RightPressed());
  EXPECT_TRUE(InputHelper::DropPressed()) << "stick down dives";
  EXPECT_LT(pad->leftStick().y, -0.99f) << "y is turned upward";

  SDL_JoystickClose(joy);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  Pump(pads);
  EXPECT_EQ(Gamepad::Connected(), before) << "pulled out, the pad is gone";
  EXPECT_EQ(pads.open(), before);
  InputSystem::Reset();
}

namespace {
struct MotorLog {
  int calls = 0;
  Uint16 low = 0, high = 0;
};
MotorLog gMotors;
int RecordRumble(void*, Uint16 low, Uint16 high) {
  ++gMotors.calls;
  gMotors.low = low;
  gMotors.high = high;
  return 0;
}
}  // namespace

// A rumble asked of the pad last used reaches that pad's motors through SDL's game-controller
// rumble; a device vibration (a phone's) asks nothing of a pad.
TEST(SdlPads, ARumbleReachesTheVirtualControllersMotors) {
  InputSystem::Reset();
  SdlSession sdl;
  if (!sdl.ok) GTEST_SKIP() << "no SDL game controller subsystem: " << SDL_GetError();
  SDL_version v;
  SDL_GetVersion(&v);
  if (SDL_VERSIONNUM(v.major, v.minor, v.patch) < SDL_VERSIONNUM(2, 24, 0))
    GTEST_SKIP() << "SDL " << int(v.major) << "." << int(v.minor) << " has no rumble on a virtual controller";
  SdlPads pads;
  Pump(pads);

  SDL_VirtualJoystickDesc desc = PadDesc("Nimbo rumble pad");
  desc.Rumble = RecordRumble;
  gMotors = {};
  int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_NE(joy, nullptr);
  Pump(pads);
  ASSERT_NE(Gamepad::Find(SDL_JoystickInstanceID(joy)), nullptr);

  Haptics::Vibrate(70);
  EXPECT_EQ(gMotors.calls, 0) << "a phone's buzz is not a pad's";
  Haptics::Rumble(1.0f, 0.5f, 200);
  EXPECT_EQ(gMotors.calls, 1);
  EXPECT_EQ(gMotors.low, 65535);
  EXPECT_EQ(gMotors.high, 32768);

  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(index);
  Pump(pads);
  const int before = gMotors.calls;
  Haptics::Rumble(1.0f, 1.0f, 200);
  EXPECT_EQ(gMotors.calls, before) << "a pad pulled out feels nothing";
  InputSystem::Reset();
}
