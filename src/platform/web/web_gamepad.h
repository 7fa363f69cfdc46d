#pragma once
// The browser's gamepads, fed to the pads of the input layer. The Gamepad API is read by
// polling, once a frame before the frame runs: a pad that appears is attached, one that goes
// is detached, and its buttons and left stick are read in the "standard" layout (south,
// east, west, north, shoulders, back, start, d-pad), which the browser maps every known pad to.
#include <cstdint>

// The browser's pad slots are kept apart from the ids of other sources: slot i is this + i.
constexpr int32_t kWebPadFirstId = 1000;

void PollWebGamepads();
