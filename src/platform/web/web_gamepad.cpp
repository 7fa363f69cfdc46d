#include "platform/web/web_gamepad.h"

#include <emscripten/html5.h>

#include "engine/input.h"

namespace {
// Buttons of the standard layout and what they are here.
struct StandardButton {
  int index;
  PadButton button;
};
constexpr StandardButton kButtons[] = {
    {0, PadButton::South},       {1, PadButton::East},        {2, PadButton::West},      {3, PadButton::North},
    {4, PadButton::LeftShoulder}, {5, PadButton::RightShoulder}, {8, PadButton::Back},    {9, PadButton::Start},
    {12, PadButton::DpadUp},     {13, PadButton::DpadDown},   {14, PadButton::DpadLeft}, {15, PadButton::DpadRight},
};

bool gSeen[Gamepad::kMaxPads] = {};
// Big (the API's 64 axes and buttons), so it is made once.
EmscriptenGamepadEvent gState;
}  // namespace

void PollWebGamepads() {
  if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;  // no Gamepad API
  const int count = emscripten_get_num_gamepads();
  for (int i = 0; i < Gamepad::kMaxPads; ++i) {
    const int32_t id = kWebPadFirstId + i;
    const bool on = i < count && emscripten_get_gamepad_status(i, &gState) == EMSCRIPTEN_RESULT_SUCCESS && gState.connected;
    if (!on) {
      if (gSeen[i]) Gamepad::Detach(id);
      gSeen[i] = false;
      continue;
    }
    Gamepad* pad = Gamepad::Attach(id);
    if (!pad) continue;
    gSeen[i] = true;
    for (const StandardButton& b : kButtons) {
      const bool down = b.index < gState.numButtons && gState.digitalButton[b.index];
      if (down && !pad->isPressed(b.button)) pad->Press(b.button);
      else if (!down && pad->isPressed(b.button)) pad->Release(b.button);
    }
    // The API's y grows downward, as SDL's does; the pad's grows upward.
    if (gState.numAxes >= 2) pad->SetStick(Vec2(static_cast<float>(gState.axis[0]), -static_cast<float>(gState.axis[1])));
  }
}
