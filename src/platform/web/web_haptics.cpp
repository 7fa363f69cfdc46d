#include "platform/web/web_haptics.h"

#include <emscripten.h>

#include "engine/haptics.h"
#include "platform/web/web_gamepad.h"

namespace {
EM_JS(void, nimbo_vibrate, (int ms), {
  try {
    if (typeof navigator.vibrate === "function") navigator.vibrate(ms);
  } catch (e) {
  }
});

// The slot is the index the pad has in navigator.getGamepads().
// The slot is the index the pad has in navigator.getGamepads(). Names the minifier may not
// know are given as strings, so they survive it.
EM_JS(void, nimbo_pad_rumble, (int slot, double low, double high, int ms), {
  try {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var pad = pads && pads[slot];
    var act = pad && pad["vibrationActuator"];
    if (!act || typeof act["playEffect"] !== "function") return;
    var p = act["playEffect"]("dual-rumble", {"startDelay": 0, "duration": ms, "strongMagnitude": low, "weakMagnitude": high});
    if (p && p["catch"]) p["catch"](function() {});
  } catch (e) {
  }
});

class WebHaptics : public HapticsBackend {
 public:
  void Play(const HapticPulse& p) override {
    if (p.kind == HapticPulse::Kind::Vibrate) nimbo_vibrate(p.ms);
    else if (p.pad >= kWebPadFirstId) nimbo_pad_rumble(p.pad - kWebPadFirstId, p.low, p.high, p.ms);
  }
};
WebHaptics gHaptics;
}  // namespace

void StartWebHaptics() { Haptics::SetBackend(&gHaptics); }
