/*
 * Holds the one keyboard, touchscreen and mouse. A press stores the current gFrame, and
 * wasPressedThisFrame compares that stamp with gFrame, so EndFrame expires the presses held here
 * just by adding one, with nothing to clear.
 */
#include "platform/input.h"

namespace {
Keyboard gKeyboard;
Touchscreen gTouch;
Mouse gMouse;
bool gHasKeyboard = true, gHasTouch = false, gHasMouse = true;
// Events fed between frames belong to the frame that follows.
int64_t gFrame = 1;
}  // namespace

Keyboard* Keyboard::current() { return gHasKeyboard ? &gKeyboard : nullptr; }
Touchscreen* Touchscreen::current() { return gHasTouch ? &gTouch : nullptr; }
Mouse* Mouse::current() { return gHasMouse ? &gMouse : nullptr; }

bool Keyboard::wasPressedThisFrame(Key k) const { return pressedFrame_[static_cast<int>(k)] == gFrame; }

void Keyboard::Press(Key k) {
  int i = static_cast<int>(k);
  // A repeated press of a held key keeps its old stamp, so it counts as one press.
  if (!down_[i]) pressedFrame_[i] = gFrame;
  down_[i] = true;
}

// The stamp stays, so a key pressed and released before a frame still reads as pressed in it.
void Keyboard::Release(Key k) { down_[static_cast<int>(k)] = false; }

bool PointerButton::wasPressedThisFrame() const { return pressedFrame == gFrame; }

void Touchscreen::Begin(Vec2 pos) {
  gHasTouch = true;
  primaryTouch.position = pos;
  if (!primaryTouch.down) primaryTouch.pressedFrame = gFrame;
  primaryTouch.down = true;
}

void Touchscreen::End(Vec2 pos) {
  primaryTouch.position = pos;
  primaryTouch.down = false;
}

void Mouse::Down(Vec2 pos) {
  leftButton.position = pos;
  if (!leftButton.down) leftButton.pressedFrame = gFrame;
  leftButton.down = true;
}

void Mouse::Up(Vec2 pos) {
  leftButton.position = pos;
  leftButton.down = false;
}

void InputSystem::SetDevices(bool keyboard, bool touch, bool mouse) {
  gHasKeyboard = keyboard;
  gHasTouch = touch;
  gHasMouse = mouse;
}

// Called after a frame has run: what arrives from now on is the next frame's.
void InputSystem::EndFrame() { ++gFrame; }

int64_t InputSystem::frame() { return gFrame; }

void InputSystem::Reset() {
  gKeyboard = Keyboard{};
  gTouch = Touchscreen{};
  gMouse = Mouse{};
  gHasKeyboard = true;
  gHasTouch = false;
  gHasMouse = true;
  // Unpressed keys carry stamp 0, so counting starts at 1; from 0 every key would read as just
  // pressed.
  gFrame = 1;
  Gamepad::ResetAll();
}
