#pragma once
// Frame timing. A backend steps it once per frame with the real frame time; the scaled clock
// follows the global time scale, the unscaled one does not.
#include <cstdint>

struct Time {
  static float deltaTime() { return dt_; }
  static float unscaledDeltaTime() { return udt_; }
  static float time() { return t_; }
  static float unscaledTime() { return ut_; }
  static float timeScale() { return scale_; }
  static void SetTimeScale(float s);
  // How many times the time scale has been written, for tests of redundant writes.
  static int64_t timeScaleWrites() { return writes_; }

  // Backend side.
  static void Step(float realDelta);
  static void Reset();

 private:
  static inline float dt_ = 0, udt_ = 0, t_ = 0, ut_ = 0, scale_ = 1;
  static inline int64_t writes_ = 0;
};

struct Application {
  // Frames per second the backend aims for; -1 leaves it to the display.
  static inline int targetFrameRate = -1;
  static inline bool isFocused = true;
};
