#pragma once
// The desktop backend: an SDL2 window with a GLES 3.0 context, or an offscreen surface for
// screenshots, with SDL audio output.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Scene;
class InputScript;

struct WindowOptions {
  int width = 1280, height = 720;
  InputScript* script = nullptr;
  int64_t frames = -1;  // -1: until the window closes
  // Open as the last session left the window (size, place, fullscreen), kept in the
  // preferences store; off when the command line gave a size.
  bool restoreWindow = true;
  // Work that needs no window (building the scene): it runs on a helper thread while the
  // window, the GL context and the renderer are made, which is most of the wait before the
  // first frame, and is done before the first frame starts. Nothing else runs beside it.
  std::function<void()> prepare;
  float renderScale = 0.0f;  // 0: follows the frame rate
};

// Plays in a window until it is closed; returns the process exit code.
// F11 and Alt+Enter toggle fullscreen. With NIMBO_LOG_INPUT=1 in the environment every key
// and button that reaches the input devices is also written to standard error (the window
// tests drive the game with xdotool and read that).
int RunWindow(Scene& scene, const WindowOptions& opt);

struct ScreenshotOptions {
  int width = 1280, height = 720;
  int64_t frames = 180;
  InputScript* script = nullptr;
  std::string file;
  float renderScale = 1.0f;  // fixed, so that pictures are the same on every machine
};

// Renders offscreen (SDL_VIDEODRIVER=offscreen unless told otherwise), runs the frames at a
// fixed step and writes the last frame as a PNG, plus any the script asks for.
int RunScreenshot(Scene& scene, const ScreenshotOptions& opt);

// A GLES 3.0 context with a framebuffer of its own of a fixed size, with no window on
// screen: screenshots, the golden-image tests and the render benchmark draw into it.
class OffscreenGL {
 public:
  OffscreenGL() = default;
  ~OffscreenGL();
  OffscreenGL(const OffscreenGL&) = delete;
  OffscreenGL& operator=(const OffscreenGL&) = delete;
  // Makes the context current and its framebuffer bound; false (with a warning) when there
  // is no GLES 3 to be had.
  bool Create(int width, int height);
  // Binds the framebuffer again (after a pass that bound another).
  void Bind() const;
  // The framebuffer's pixels, RGBA8, top row first.
  void Read(std::vector<uint8_t>& rgba) const;
  void Finish() const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void* window_ = nullptr;
  void* context_ = nullptr;
  unsigned fbo_ = 0, color_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
};
