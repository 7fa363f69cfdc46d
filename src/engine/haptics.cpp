/*
 * Clamps and checks requests for vibration or rumble, then records each pulse and passes it to the
 * backend if one is set.
 */
#include "engine/haptics.h"

#include <algorithm>

#include "engine/gamepad.h"

void Haptics::Send(const HapticPulse& p) {
  // The 17th pulse (count_ 16) lands in slot 0 again.
  ring_[static_cast<size_t>(count_ % kRecord)] = p;
  ++count_;
  if (backend_) backend_->Play(p);
}

void Haptics::Vibrate(int ms) {
  if (ms <= 0) return;
  HapticPulse p;
  p.kind = HapticPulse::Kind::Vibrate;
  p.ms = ms;
  Send(p);
}

void Haptics::Rumble(float low, float high, int ms) {
  Gamepad* pad = Gamepad::current();
  if (!pad || ms <= 0) return;
  HapticPulse p;
  p.kind = HapticPulse::Kind::Rumble;
  p.pad = pad->id();
  p.low = std::clamp(low, 0.0f, 1.0f);
  p.high = std::clamp(high, 0.0f, 1.0f);
  p.ms = ms;
  Send(p);
}
