/*
 * Answers the game's input questions by polling the current keyboard, touchscreen and mouse afresh
 * on each call, keeping no state between calls; an absent device simply counts as not pressed.
 */
#include "runner/InputHelper.h"

#include "platform/input.h"

namespace {
bool AnyPressed(std::initializer_list<Key> keys) {
  Keyboard* kb = Keyboard::current();
  if (!kb) return false;
  for (Key k : keys)
    if (kb->wasPressedThisFrame(k)) return true;
  return false;
}

template <typename Test>
bool Pointer(Vec2& pos, Test test) {
  // A touchscreen that is present but fails the test does not end the search: the mouse still gets
  // its turn.
  if (Touchscreen* ts = Touchscreen::current(); ts && test(ts->primaryTouch)) {
    pos = ts->primaryTouch.position;
    return true;
  }
  if (Mouse* m = Mouse::current(); m && test(m->leftButton)) {
    pos = m->leftButton.position;
    return true;
  }
  // A miss overwrites pos with zero, so callers cannot keep their last position in that variable.
  pos = Vec2(0.0f);
  return false;
}
}  // namespace

bool InputHelper::LeftPressed() { return AnyPressed({Key::A, Key::Left}); }
bool InputHelper::RightPressed() { return AnyPressed({Key::D, Key::Right}); }
bool InputHelper::JumpPressed() { return AnyPressed({Key::Space, Key::W, Key::Up}); }
bool InputHelper::DropPressed() { return AnyPressed({Key::S, Key::Down}); }
bool InputHelper::PausePressed() { return AnyPressed({Key::Escape, Key::P}); }

bool InputHelper::PointerDown(Vec2& pos) {
  return Pointer(pos, [](const PointerButton& b) { return b.wasPressedThisFrame(); });
}

bool InputHelper::PointerHeld(Vec2& pos) {
  return Pointer(pos, [](const PointerButton& b) { return b.isPressed(); });
}
