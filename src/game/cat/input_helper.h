#pragma once
// The one place the game reads input devices: five actions pressed this frame (keyboard first,
// then the gamepad), two presses of the screens' buttons, and the pointer (primary touch, else
// left mouse) gone down this frame or held.
#include "engine/math.h"

struct InputHelper {
  static bool LeftPressed();
  static bool RightPressed();
  static bool JumpPressed();
  static bool DropPressed();
  static bool PausePressed();
  // The main button of the menu, pause and game-over screens: Enter or Space, or the pad's
  // south button.
  static bool ConfirmPressed();
  // Their second button (the menu button of the pause and game-over screens): the pad's east
  // button. No key: Escape is the pause key, which resumes from the pause screen and does
  // nothing on the game-over screen.
  static bool BackPressed();
  // The menu's coat picker: the lane keys and the d-pad or stick, and the pad's shoulders.
  static bool PrevCoatPressed();
  static bool NextCoatPressed();
  static bool PointerDown(Vec2& pos);
  static bool PointerHeld(Vec2& pos);
};
