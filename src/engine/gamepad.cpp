#include "engine/gamepad.h"

#include <cmath>

#include "engine/input.h"

namespace {
std::array<Gamepad, Gamepad::kMaxPads> gPads;
// Counts attachments and uses, so the latest of either names the current pad.
uint64_t gTick = 0;
}  // namespace

Gamepad* Gamepad::current() {
  Gamepad* best = nullptr;
  for (Gamepad& p : gPads)
    if (p.connected_ && (!best || p.usedTick_ > best->usedTick_)) best = &p;
  return best;
}

Gamepad* Gamepad::Find(int32_t id) {
  for (Gamepad& p : gPads)
    if (p.connected_ && p.id_ == id) return &p;
  return nullptr;
}

Gamepad* Gamepad::Attach(int32_t id) {
  if (Gamepad* p = Find(id)) return p;
  for (Gamepad& p : gPads) {
    if (p.connected_) continue;
    p = Gamepad{};
    p.connected_ = true;
    p.id_ = id;
    p.usedTick_ = ++gTick;
    return &p;
  }
  return nullptr;
}

void Gamepad::Detach(int32_t id) {
  if (Gamepad* p = Find(id)) *p = Gamepad{};
}

int Gamepad::Connected() {
  int n = 0;
  for (const Gamepad& p : gPads) n += p.connected_;
  return n;
}

void Gamepad::ResetAll() {
  for (Gamepad& p : gPads) p = Gamepad{};
  gTick = 0;
}

bool Gamepad::wasPressedThisFrame(PadButton b) const { return pressedFrame_[static_cast<int>(b)] == InputSystem::frame(); }

bool Gamepad::wasPushedThisFrame(StickDir d) const { return pushedFrame_[static_cast<int>(d)] == InputSystem::frame(); }

void Gamepad::Used() { usedTick_ = ++gTick; }

void Gamepad::Press(PadButton b) {
  int i = static_cast<int>(b);
  if (!down_[i]) {
    pressedFrame_[i] = InputSystem::frame();
    Used();
  }
  down_[i] = true;
}

void Gamepad::Release(PadButton b) { down_[static_cast<int>(b)] = false; }

void Gamepad::SetStick(Vec2 v) {
  auto clamp1 = [](float a) { return std::isfinite(a) ? Clamp(a, -1.0f, 1.0f) : 0.0f; };
  raw_ = Vec2(clamp1(v.x), clamp1(v.y));
  // A radial dead zone, with the rest rescaled so that the edge of the zone reads 0.
  float len = std::sqrt(raw_.x * raw_.x + raw_.y * raw_.y);
  if (len < kDeadZone) {
    stick_ = Vec2(0.0f);
  } else {
    float k = Clamp((len - kDeadZone) / (1.0f - kDeadZone), 0.0f, 1.0f) / len;
    stick_ = raw_ * k;
  }
  // Pushes are measured in the stick's own travel, not in the rescaled value.
  Vec2 travel = len < kDeadZone ? Vec2(0.0f) : raw_;
  Axis(travel.x, travel.y, true, StickDir::Left, StickDir::Right, heldX_);
  Axis(travel.y, travel.x, false, StickDir::Down, StickDir::Up, heldY_);
}

void Gamepad::Axis(float v, float other, bool winsTies, StickDir negative, StickDir positive, int& held) {
  float a = std::fabs(v);
  if (a < kReleaseAt) {
    held = 0;
    return;
  }
  int sign = v < 0 ? -1 : 1;
  // A push is along the axis the stick leans on most; an exact diagonal counts once, on the
  // axis that wins ties (the lanes').
  bool leads = winsTies ? a >= std::fabs(other) : a > std::fabs(other);
  if (a >= kPushAt && leads && held != sign) {
    held = sign;
    pushedFrame_[static_cast<int>(sign < 0 ? negative : positive)] = InputSystem::frame();
    Used();
  }
}
