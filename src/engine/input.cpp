/*
 * Keeps one keyboard, one touchscreen and one mouse, and a running frame number against which
 * presses are judged. Pointer events go through Feed, which applies them at once when the current
 * frame may still show them and queues them otherwise. EndFrame starts the next frame and lets
 * both queues hand over what it may show. Key presses are stamped directly, without a queue.
 */
#include "engine/input.h"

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
  // A repeated press of a held key is not stamped again, so holding it counts as one press.
  if (!down_[i]) pressedFrame_[i] = gFrame;
  down_[i] = true;
}

void Keyboard::Release(Key k) { down_[static_cast<int>(k)] = false; }

bool PointerButton::wasPressedThisFrame() const { return pressedFrame == gFrame; }

bool PointerQueue::Admits(const PointerButton& b, Kind kind) {
  // The first call for a new frame clears the flags, so nothing else has to reset them.
  if (frame_ != gFrame) {
    frame_ = gFrame;
    changed_ = travelled_ = false;
  }
  // A second down while down, or an up while up, only moves the point.
  if (kind == Kind::Down && b.down) kind = Kind::Move;
  if (kind == Kind::Up && !b.down) kind = Kind::Move;
  switch (kind) {
    case Kind::Down: return !changed_;
    // Applying a lift after travel in the same frame would hide that the button was held at the
    // new point.
    case Kind::Up: return !changed_ && !travelled_;
    case Kind::Move: return !(changed_ && b.down);
  }
  return true;
}

void PointerQueue::Apply(PointerButton& b, const Event& e) {
  b.position = e.pos;
  if (e.kind == Kind::Down && !b.down) {
    b.down = true;
    b.pressedFrame = gFrame;
    changed_ = true;
  } else if (e.kind == Kind::Up && b.down) {
    b.down = false;
    changed_ = true;
  } else if (b.down) {
    travelled_ = true;
  }
}

void PointerQueue::Feed(PointerButton& b, Kind kind, Vec2 pos) {
  // An event may skip the queue only when it is empty; otherwise it would overtake older ones.
  if (count_ == 0 && Admits(b, kind)) {
    Apply(b, {kind, pos});
    return;
  }
  if (count_ > 0 && kind == Kind::Move) {
    Event& last = ring_[(head_ + count_ - 1) % kCapacity];
    if (last.kind == Kind::Move) {
      last.pos = pos;
      return;
    }
  }
  if (count_ == kCapacity) {
    // Frames have stalled for a long run of events: the oldest is shown late rather than never.
    Admits(b, ring_[head_].kind);
    Apply(b, ring_[head_]);
    head_ = (head_ + 1) % kCapacity;
    --count_;
  }
  ring_[(head_ + count_) % kCapacity] = {kind, pos};
  ++count_;
}

void PointerQueue::NextFrame(PointerButton& b) {
  while (count_ > 0 && Admits(b, ring_[head_].kind)) {
    Apply(b, ring_[head_]);
    head_ = (head_ + 1) % kCapacity;
    --count_;
  }
}

void Touchscreen::Begin(Vec2 pos) {
  gHasTouch = true;
  queue_.Feed(primaryTouch, PointerQueue::Kind::Down, pos);
}
void Touchscreen::Move(Vec2 pos) { queue_.Feed(primaryTouch, PointerQueue::Kind::Move, pos); }
void Touchscreen::End(Vec2 pos) { queue_.Feed(primaryTouch, PointerQueue::Kind::Up, pos); }

void Mouse::Down(Vec2 pos) { queue_.Feed(leftButton, PointerQueue::Kind::Down, pos); }
void Mouse::Move(Vec2 pos) { queue_.Feed(leftButton, PointerQueue::Kind::Move, pos); }
void Mouse::Up(Vec2 pos) { queue_.Feed(leftButton, PointerQueue::Kind::Up, pos); }

void InputSystem::SetDevices(bool keyboard, bool touch, bool mouse) {
  gHasKeyboard = keyboard;
  gHasTouch = touch;
  gHasMouse = mouse;
}

// Called after a frame has run: what arrives from now on is the next frame's.
void InputSystem::EndFrame() {
  // The number must rise first: Admits compares against it and Apply stamps presses with it.
  ++gFrame;
  gTouch.queue_.NextFrame(gTouch.primaryTouch);
  gMouse.queue_.NextFrame(gMouse.leftButton);
}

int64_t InputSystem::frame() { return gFrame; }

void InputSystem::Reset() {
  gKeyboard = Keyboard{};
  gTouch = Touchscreen{};
  gMouse = Mouse{};
  gHasKeyboard = true;
  gHasTouch = false;
  gHasMouse = true;
  // A fresh Keyboard holds 0 for each key, so a count starting at 0 would show them all as
  // pressed.
  gFrame = 1;
  Gamepad::ResetAll();
}
