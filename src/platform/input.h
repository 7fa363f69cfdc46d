#pragma once
// Input devices: the keyboard, the primary touch and the left mouse button, each with
// went-down-this-frame, is-down and a position in screen pixels (origin bottom-left, y up).
// A device may be absent (the current pointer is null). Backends feed events between frames
// and call EndFrame after each frame: what arrives between two frames counts for the next.
#include <array>
#include <cstdint>

#include "platform/gamepad.h"  // the pads, one more device of this layer
#include "platform/math.h"

enum class Key : uint8_t {
  None, A, D, S, W, P, Space, Left, Right, Up, Down, Escape, Enter, F11, Alt, Count
};

class Keyboard {
 public:
  static Keyboard* current();
  bool wasPressedThisFrame(Key k) const;
  bool isPressed(Key k) const { return down_[static_cast<int>(k)]; }

  void Press(Key k);
  void Release(Key k);

 private:
  friend struct InputSystem;
  std::array<bool, static_cast<int>(Key::Count)> down_{};
  std::array<int64_t, static_cast<int>(Key::Count)> pressedFrame_{};
};

// A button that can go down and up within one frame and still count as pressed.
struct PointerButton {
  bool down = false;
  int64_t pressedFrame = -1;
  Vec2 position{0.0f};
  bool wasPressedThisFrame() const;
  bool isPressed() const { return down; }
};

class Touchscreen {
 public:
  static Touchscreen* current();
  PointerButton primaryTouch;
  void Begin(Vec2 pos);
  void Move(Vec2 pos) { primaryTouch.position = pos; }
  void End(Vec2 pos);
};

class Mouse {
 public:
  static Mouse* current();
  PointerButton leftButton;
  Vec2 position() const { return leftButton.position; }
  void Down(Vec2 pos);
  void Move(Vec2 pos) { leftButton.position = pos; }
  void Up(Vec2 pos);
};

struct InputSystem {
  // Which devices exist. The desktop has a keyboard and a mouse, and a touchscreen once a
  // touch has been seen; the headless backend has all three.
  static void SetDevices(bool keyboard, bool touch, bool mouse);
  static void EndFrame();
  static int64_t frame();
  static void Reset();
};
