#pragma once
// The one place the game reads input devices: five keyboard actions pressed this frame, and
// the pointer (primary touch, else left mouse) gone down this frame or held.
#include "platform/math.h"

struct InputHelper {
  static bool LeftPressed();
  static bool RightPressed();
  static bool JumpPressed();
  static bool DropPressed();
  static bool PausePressed();
  static bool PointerDown(Vec2& pos);
  static bool PointerHeld(Vec2& pos);
};
