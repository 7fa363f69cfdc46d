/*
 * Turns keyboard, gamepad, touch and mouse state into the game's actions. Each action joins
 * per-device tests with "or", so the devices work side by side and one that is not connected
 * simply answers no. Nothing is stored here: each call asks the current devices afresh, so several
 * callers may ask in the same frame.
 */
#include "game/cat/input_helper.h"

#include "engine/input.h"

namespace {
bool AnyPressed(std::initializer_list<Key> keys) {
  Keyboard* kb = Keyboard::current();
  if (!kb) return false;
  for (Key k : keys)
    if (kb->wasPressedThisFrame(k)) return true;
  return false;
}

bool PadPressed(std::initializer_list<PadButton> buttons) {
  Gamepad* pad = Gamepad::current();
  if (!pad) return false;
  for (PadButton b : buttons)
    if (pad->wasPressedThisFrame(b)) return true;
  return false;
}

bool StickPushed(StickDir d) {
  Gamepad* pad = Gamepad::current();
  return pad && pad->wasPushedThisFrame(d);
}

// The test picks what counts, pressed this frame or held. A touchscreen that is present but fails
// it falls through to the mouse, so both can be used on one machine. When neither passes, pos is
// zeroed, so it means something only if the result is true.
template <typename Test>
bool Pointer(Vec2& pos, Test test) {
  if (Touchscreen* ts = Touchscreen::current(); ts && test(ts->primaryTouch)) {
    pos = ts->primaryTouch.position;
    return true;
  }
  if (Mouse* m = Mouse::current(); m && test(m->leftButton)) {
    pos = m->leftButton.position;
    return true;
  }
  pos = Vec2(0.0f);
  return false;
}
}  // namespace

// The pad follows the keyboard: the d-pad and the left stick steer a lane per push, the south
// button jumps (so does d-pad up, as the Up key does), the east button or a push down dives.
bool InputHelper::LeftPressed() {
  return AnyPressed({Key::A, Key::Left}) || PadPressed({PadButton::DpadLeft}) || StickPushed(StickDir::Left);
}
bool InputHelper::RightPressed() {
  return AnyPressed({Key::D, Key::Right}) || PadPressed({PadButton::DpadRight}) || StickPushed(StickDir::Right);
}
bool InputHelper::JumpPressed() {
  return AnyPressed({Key::Space, Key::W, Key::Up}) || PadPressed({PadButton::South, PadButton::DpadUp});
}
bool InputHelper::DropPressed() {
  return AnyPressed({Key::S, Key::Down}) || PadPressed({PadButton::East, PadButton::DpadDown}) || StickPushed(StickDir::Down);
}
bool InputHelper::PausePressed() { return AnyPressed({Key::Escape, Key::P}) || PadPressed({PadButton::Start}); }
bool InputHelper::ConfirmPressed() { return AnyPressed({Key::Enter, Key::Space}) || PadPressed({PadButton::South}); }
bool InputHelper::BackPressed() { return PadPressed({PadButton::East}); }

// Built on the lane action, so a key added to LeftPressed also turns the coats back.
bool InputHelper::PrevCoatPressed() { return LeftPressed() || PadPressed({PadButton::LeftShoulder}); }
bool InputHelper::NextCoatPressed() { return RightPressed() || PadPressed({PadButton::RightShoulder}); }

bool InputHelper::PointerDown(Vec2& pos) {
  return Pointer(pos, [](const PointerButton& b) { return b.wasPressedThisFrame(); });
}

bool InputHelper::PointerHeld(Vec2& pos) {
  return Pointer(pos, [](const PointerButton& b) { return b.isPressed(); });
}
