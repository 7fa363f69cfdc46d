#pragma once
// The desktop backend: an SDL2 window with a GLES 3.0 context, or an offscreen surface for
// screenshots, with SDL audio output.
#include <cstdint>
#include <string>

class Scene;
class InputScript;

struct WindowOptions {
  int width = 1280, height = 720;
  InputScript* script = nullptr;
  int64_t frames = -1;  // -1: until the window closes
};

// Plays in a window until it is closed; returns the process exit code.
int RunWindow(Scene& scene, const WindowOptions& opt);

struct ScreenshotOptions {
  int width = 1280, height = 720;
  int64_t frames = 180;
  InputScript* script = nullptr;
  std::string file;
};

// Renders offscreen (SDL_VIDEODRIVER=offscreen unless told otherwise), runs the frames at a
// fixed step and writes the last frame as a PNG, plus any the script asks for.
int RunScreenshot(Scene& scene, const ScreenshotOptions& opt);
