#include "platform/sdl/sdl_backend.h"

#include <cstdio>

// Scaffolding until the desktop backend lands.
int RunWindow(Scene&, const WindowOptions&) {
  std::fprintf(stderr, "nimbo: this build has no window backend yet\n");
  return 1;
}

int RunScreenshot(Scene&, const ScreenshotOptions&) {
  std::fprintf(stderr, "nimbo: this build has no renderer yet\n");
  return 1;
}
