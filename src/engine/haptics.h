#pragma once
// Touches the player feels: the device's own motor (a phone's vibration) and a pad's rumble.
// The game asks for a pulse; a backend that has the motor makes it, and where there is none
// the pulse passes unfelt. Headless, the pulses are recorded, so tests can read what was asked.
#include <algorithm>
#include <array>
#include <cstdint>

struct HapticPulse {
  enum class Kind : uint8_t { Vibrate, Rumble } kind = Kind::Vibrate;
  int32_t pad = -1;    // the pad's id for a rumble (the one last used)
  float low = 0.0f;    // the heavy motor, 0 to 1
  float high = 0.0f;   // the light motor, 0 to 1
  int ms = 0;
};

class HapticsBackend {
 public:
  virtual ~HapticsBackend() = default;
  virtual void Play(const HapticPulse& p) = 0;
};

class Haptics {
 public:
  // The backend is not owned; null puts the pulses back into the record only.
  static void SetBackend(HapticsBackend* b) { backend_ = b; }
  // The device itself: a phone's vibration.
  static void Vibrate(int ms);
  // The pad last used; nothing without a pad.
  static void Rumble(float low, float high, int ms);

  // The last kRecord pulses, oldest first once the ring has turned.
  static constexpr int kRecord = 16;
  static int Recorded() { return count_; }
  static const HapticPulse& RecordedAt(int i) { return ring_[static_cast<size_t>((count_ - std::min(count_, kRecord) + i) % kRecord)]; }
  static void ClearRecord() { count_ = 0; }

 private:
  static void Send(const HapticPulse& p);
  static inline HapticsBackend* backend_ = nullptr;
  static inline std::array<HapticPulse, kRecord> ring_{};
  static inline int count_ = 0;
};
