#pragma once
// Input devices: the keyboard, the primary touch and the left mouse button, each with
// went-down-this-frame, is-down and a position in screen pixels (origin bottom-left, y up).
// A device may be absent (the current pointer is null). Backends feed events between frames
// and call EndFrame after each frame: what arrives between two frames counts for the next.
// Pointer events that come faster than frames wait their turn, so a flick that goes down,
// travels and lifts between two frames still reads as a press, a held frame at the travelled
// point and a lift, one frame each.
#include <array>
#include <cstdint>

#include "engine/gamepad.h"  // the pads, one more device of this layer
#include "engine/math.h"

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

// The events of one pointer that a frame could not show yet, in order, in a fixed ring.
// A frame shows at most one change of the button (down or up); the travel after a press waits
// for the next frame, so the press is seen where it went down; and a lift waits behind travel
// that no frame has seen held yet. Consecutive moves in the queue merge into the last one.
class PointerQueue {
 public:
  enum class Kind : uint8_t { Down, Move, Up };
  void Feed(PointerButton& b, Kind kind, Vec2 pos);
  // At a new frame: applies what this frame may show.
  void NextFrame(PointerButton& b);
  int pending() const { return count_; }
  static constexpr int kCapacity = 32;

 private:
  struct Event {
    Kind kind = Kind::Move;
    Vec2 pos{0.0f};
  };
  bool Admits(const PointerButton& b, Kind kind);
  void Apply(PointerButton& b, const Event& e);
  std::array<Event, kCapacity> ring_{};
  int head_ = 0, count_ = 0;
  int64_t frame_ = -1;      // the frame the two flags below count for
  bool changed_ = false;    // the button went down or up for that frame
  bool travelled_ = false;  // it moved while down for that frame
};

class Touchscreen {
 public:
  static Touchscreen* current();
  PointerButton primaryTouch;
  void Begin(Vec2 pos);
  void Move(Vec2 pos);
  void End(Vec2 pos);
  // Events waiting for a later frame.
  int pendingEvents() const { return queue_.pending(); }

 private:
  friend struct InputSystem;
  PointerQueue queue_;
};

class Mouse {
 public:
  static Mouse* current();
  PointerButton leftButton;
  Vec2 position() const { return leftButton.position; }
  void Down(Vec2 pos);
  void Move(Vec2 pos);
  void Up(Vec2 pos);
  int pendingEvents() const { return queue_.pending(); }

 private:
  friend struct InputSystem;
  PointerQueue queue_;
};

struct InputSystem {
  // Which devices exist. The desktop has a keyboard and a mouse, and a touchscreen once a
  // touch has been seen; the headless backend has all three.
  static void SetDevices(bool keyboard, bool touch, bool mouse);
  static void EndFrame();
  static int64_t frame();
  static void Reset();
};
