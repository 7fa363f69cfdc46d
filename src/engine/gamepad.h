#pragma once
// Gamepads: one more input device of the platform's input layer, fed by the backends (SDL's
// game-controller events on the desktop, `pad` lines of an input script headless) and read by
// the game only through its input facade. Buttons are named by where they sit, not by what
// they are labelled: South is the bottom face button (A on one maker's pads, a cross on
// another's), East the right one.
//
// The left stick is an analogue value in [-1, 1] on each axis, x to the right and y up (the
// screen's convention, so a push down is negative). The device turns it into pushes, which are
// what a lane change needs: a push counts once, in the frame the stick crosses kPushAt on the
// axis it leans along most, and that direction counts again only after the stick has come
// back within kReleaseAt of the centre on that axis. Inside kDeadZone the stick reads centred.
// All three are distances the stick has travelled from its centre.
#include <array>
#include <cstdint>

#include "engine/math.h"

enum class PadButton : uint8_t {
  South, East, West, North, Start, Back, DpadUp, DpadDown, DpadLeft, DpadRight, LeftShoulder, RightShoulder, Count
};

enum class StickDir : uint8_t { Left, Right, Up, Down, Count };

class Gamepad {
 public:
  static constexpr int kMaxPads = 4;
  static constexpr float kDeadZone = 0.25f;
  static constexpr float kPushAt = 0.55f;
  static constexpr float kReleaseAt = 0.35f;

  // The pad last used (a button pressed or the stick pushed), else the one plugged in last;
  // null when no pad is plugged in.
  static Gamepad* current();
  // A pad was plugged in under the backend's id; plugging the same id again returns the same
  // pad. Null when kMaxPads are in already.
  static Gamepad* Attach(int32_t id);
  // A pad was pulled out: it is gone from the layer, with whatever it held released.
  static void Detach(int32_t id);
  static Gamepad* Find(int32_t id);
  static int Connected();
  static void ResetAll();

  bool wasPressedThisFrame(PadButton b) const;
  bool isPressed(PadButton b) const { return down_[static_cast<int>(b)]; }
  bool wasPushedThisFrame(StickDir d) const;
  Vec2 leftStick() const { return stick_; }
  int32_t id() const { return id_; }

  void Press(PadButton b);
  void Release(PadButton b);
  // One axis at a time, as the events bring them, or both at once.
  void SetStickX(float x) { SetStick(Vec2(x, raw_.y)); }
  void SetStickY(float y) { SetStick(Vec2(raw_.x, y)); }
  void SetStick(Vec2 v);

 private:
  void Used();
  void Axis(float v, float other, bool winsTies, StickDir negative, StickDir positive, int& held);

  bool connected_ = false;
  int32_t id_ = -1;
  uint64_t usedTick_ = 0;
  std::array<bool, static_cast<int>(PadButton::Count)> down_{};
  std::array<int64_t, static_cast<int>(PadButton::Count)> pressedFrame_{};
  std::array<int64_t, static_cast<int>(StickDir::Count)> pushedFrame_{};
  Vec2 raw_{0.0f}, stick_{0.0f};
  // The direction each axis is pushed and held in (-1, 0, +1), until it comes back.
  int heldX_ = 0, heldY_ = 0;
};
