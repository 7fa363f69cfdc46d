#pragma once
// How much of the screen's jolts (the camera's shake, its field-of-view kicks, the full-screen
// flash) a player who asked for less motion still sees: a trace, enough to tell that something
// happened. Only the picture is damped; the state behind it runs as ever, so play is the same.
#include "engine/host.h"

constexpr float kReducedMotionShare = 0.15f;

inline float MotionShare() { return Host::ReducedMotion() ? kReducedMotionShare : 1.0f; }

// The full-screen flash rises at most this often, in any mode: a light that pulses faster than
// three times a second can set off a seizure.
constexpr float kFlashMinGap = 1.0f / 3.0f;
