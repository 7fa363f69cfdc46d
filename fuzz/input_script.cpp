// The input-script parser, and applying what it accepts to the devices.
#include <cstdint>
#include <string>

#include "engine/input.h"
#include "engine/loop.h"
#include "fuzz_support.h"
#include "platform/headless/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzQuiet();
  static bool once = [] {
    InputSystem::SetDevices(true, true, true);
    auto& h = FrameLoop::hooks();
    h.focus = [](bool) {};
    h.appPause = [](bool) {};
    h.bridge = [](const std::string&, const std::string&) { return true; };
    h.game = [](const std::string&) { return true; };
    return true;
  }();
  (void)once;
  InputScript s;
  std::string error;
  if (!s.Parse(std::string(reinterpret_cast<const char*>(data), size), error)) return 0;
  // Every event lands: the first frames one by one, then the rest at once.
  for (int64_t f = 0; f < 4; ++f) s.Apply(f);
  s.Apply(s.LastFrame());
  InputSystem::Reset();
  InputSystem::SetDevices(true, true, true);
  return 0;
}
