#include "platform/sdl/sdl_backend.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/host.h"
#include "engine/input.h"
#include "engine/loop.h"
#include "engine/png.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/startup_trace.h"
#include "engine/time.h"
#include "platform/gl/renderer.h"
#include "platform/headless/input_script.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_window_state.h"

namespace {

constexpr float kFixedStep = 1.0f / 60.0f;

void RequestGles3() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

bool LogInput() {
  static const bool on = [] {
    const char* v = std::getenv("NIMBO_LOG_INPUT");
    return v && *v && std::string(v) != "0";
  }();
  return on;
}

const char* KeyName(Key k) {
  static const char* names[] = {"None", "A", "D", "S", "W", "P", "Space", "Left", "Right", "Up", "Down", "Escape", "Enter", "F11", "Alt"};
  int i = static_cast<int>(k);
  return i >= 0 && i < static_cast<int>(Key::Count) ? names[i] : "?";
}

// Physical keys, so that WASD stays where it is on any keyboard layout.
Key MapKey(SDL_Scancode s) {
  switch (s) {
    case SDL_SCANCODE_A: return Key::A;
    case SDL_SCANCODE_D: return Key::D;
    case SDL_SCANCODE_S: return Key::S;
    case SDL_SCANCODE_W: return Key::W;
    case SDL_SCANCODE_P: return Key::P;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    case SDL_SCANCODE_F11: return Key::F11;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return Key::Alt;
    default: return Key::None;
  }
}

void SaveShot(const std::string& file, int w, int h) {
  std::vector<uint8_t> px;
  ReadPixelsTopDown(w, h, px);
  if (!WritePng(file, w, h, px)) Log::WarnOnce("png:" + file, "cannot write " + file);
}

// Window events and input, fed to the devices and the host hooks.
class WindowInput {
 public:
  WindowInput(SDL_Window* w, WindowState& state) : window_(w), state_(state) {}
  bool quit = false;

  void Handle(const SDL_Event& e) {
    auto& hooks = FrameLoop::hooks();
    switch (e.type) {
      case SDL_QUIT: quit = true; break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: Key(e.key); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Touches arrive as their own events; SDL's mouse copies of them are dropped.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        if (Mouse* m = Mouse::current()) {
          Vec2 p = FromWindow(e.button.x, e.button.y);
          if (e.type == SDL_MOUSEBUTTONDOWN) m->Down(p);
          else m->Up(p);
          if (LogInput())
            std::fprintf(stderr, "nimbo: input mouse %s %.0f %.0f\n", e.type == SDL_MOUSEBUTTONDOWN ? "down" : "up", p.x, p.y);
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        if (Mouse* m = Mouse::current()) m->Move(FromWindow(e.motion.x, e.motion.y));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: Finger(e.tfinger); break;
      case SDL_WINDOWEVENT: Window(e.window); break;
      case SDL_APP_WILLENTERBACKGROUND:
        if (hooks.appPause && !paused_) hooks.appPause(true);
        paused_ = true;
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        if (hooks.appPause && paused_) hooks.appPause(false);
        paused_ = false;
        break;
      default: pads_.Handle(e); break;
    }
  }

 private:
  // Window points to drawable pixels with the origin at the bottom left.
  Vec2 FromWindow(float x, float y) const {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    float sx = ww > 0 ? static_cast<float>(dw) / ww : 1.0f, sy = wh > 0 ? static_cast<float>(dh) / wh : 1.0f;
    return {x * sx, static_cast<float>(dh) - y * sy};
  }

  void Key(const SDL_KeyboardEvent& k) {
    if (k.repeat) return;
    const bool down = k.type == SDL_KEYDOWN;
    if (down && (k.keysym.scancode == SDL_SCANCODE_F11 ||
                 ((k.keysym.scancode == SDL_SCANCODE_RETURN || k.keysym.scancode == SDL_SCANCODE_KP_ENTER) && (k.keysym.mod & KMOD_ALT)))) {
      ToggleFullscreen();
    }
    ::Key key = MapKey(k.keysym.scancode);
    if (key == ::Key::None) return;
    // Alt+Enter is the fullscreen toggle, not an Enter for the game.
    if (key == ::Key::Enter && (k.keysym.mod & KMOD_ALT) && down) return;
    Keyboard* kb = Keyboard::current();
    if (!kb) return;
    if (down) kb->Press(key);
    else kb->Release(key);
    if (LogInput())
      std::fprintf(stderr, "nimbo: input key %s %s (pressed %s)\n", down ? "down" : "up", KeyName(key), kb->isPressed(key) ? "yes" : "no");
  }

  void Finger(const SDL_TouchFingerEvent& f) {
    int dw = 1, dh = 1;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    Vec2 p(f.x * static_cast<float>(dw), (1.0f - f.y) * static_cast<float>(dh));
    // The desktop gains a touchscreen at the first touch.
    if (!Touchscreen::current()) InputSystem::SetDevices(Keyboard::current() != nullptr, true, Mouse::current() != nullptr);
    Touchscreen* t = Touchscreen::current();
    if (!t) return;
    if (f.type == SDL_FINGERDOWN) {
      if (primary_ >= 0) return;  // only the first finger down is the primary touch
      primary_ = static_cast<int64_t>(f.fingerId);
      t->Begin(p);
    } else if (static_cast<int64_t>(f.fingerId) == primary_) {
      if (f.type == SDL_FINGERUP) {
        t->End(p);
        primary_ = -1;
      } else {
        t->Move(p);
      }
    }
  }

  void Window(const SDL_WindowEvent& w) {
    auto& hooks = FrameLoop::hooks();
    switch (w.event) {
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (hooks.focus) hooks.focus(true);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        if (hooks.focus) hooks.focus(false);
        break;
      case SDL_WINDOWEVENT_MOVED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        TrackWindowState(window_, state_);
        if (LogInput()) LogWindow(window_);
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
        if (!paused_ && hooks.appPause) hooks.appPause(true);
        paused_ = true;
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
        if (paused_ && hooks.appPause) hooks.appPause(false);
        paused_ = false;
        break;
      default: break;
    }
  }

  void ToggleFullscreen() {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    WindowState windowed = state_;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
      Log::WarnOnce("sdl-fullscreen", std::string("cannot switch fullscreen: ") + SDL_GetError());
    if (full) LeaveFullscreen(window_, windowed);
    TrackWindowState(window_, state_);
    if (LogInput()) LogWindow(window_);
  }

  SDL_Window* window_;
  WindowState& state_;
  SdlPads pads_;
  int64_t primary_ = -1;
  bool paused_ = false;
};

}  // namespace

int RunWindow(Scene& scene, const WindowOptions& opt) {
  // The scene is built beside the window's opening; whatever way this returns, it waits.
  struct Prepared {
    std::thread t;
    bool done = false;
    void Wait() {
      if (t.joinable()) t.join();
      done = true;
    }
    ~Prepared() { Wait(); }
  } prepared;
  // The stored window state is read before the scene's builder starts, which reads the same
  // preferences store from its own thread.
  WindowState place;
  place.w = opt.width;
  place.h = opt.height;
  if (opt.restoreWindow) {
    std::string stored = Prefs::GetString(WindowState::PrefsKey);
    if (!stored.empty()) WindowState::FromJson(stored, place);
  }
  if (opt.prepare) {
    try {
      prepared.t = std::thread(opt.prepare);
    } catch (...) {
      opt.prepare();  // no thread to be had: build it here
    }
  }
  // The game reads keys, never typed text, so X's input method need not read the locale's
  // table of compose sequences, thousands of lines, when SDL opens it (tens of milliseconds at
  // start-up). A table the player chose is kept.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "nimbo: cannot start SDL video: %s\n", SDL_GetError());
    return 1;
  }
  StartupTrace::Note("sdl video");
  RequestGles3();
  // The window comes back as the player left it, unless the command line asked for a size.
  place = FitWindowState(place, SdlDisplays());
  SDL_Window* win = SDL_CreateWindow("Nimbo", place.placed ? place.x : SDL_WINDOWPOS_CENTERED,
                                     place.placed ? place.y : SDL_WINDOWPOS_CENTERED, place.w, place.h,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                         (place.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (!win) {
    std::fprintf(stderr, "nimbo: cannot open a window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  if (LogInput()) LogWindow(win);
  SDL_GLContext ctx = SDL_GL_CreateContext(win);
  if (!ctx) {
    std::fprintf(stderr, "nimbo: cannot create a GLES 3.0 context: %s\n", SDL_GetError());
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 1;
  }
  SDL_GL_MakeCurrent(win, ctx);
  if (SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
  StartupTrace::Note("window and gl context");
  // Sound goes out once the window is up; without a device the game plays on silent (the
  // output says so once).
  StartAudioOutput();
  StartupTrace::Note("audio device");

  int exitCode = 0;
  {
    GLRenderer renderer;
    renderer.renderScaleOverride = opt.renderScale;
    // The window shows its first frame soonest when that frame is lean; a script's shots show
    // the full picture from the first frame on.
    renderer.leanFirstFrame = !opt.script;
    // The programs handed over after the lean first frame are then collected when the driver
    // has them, not waited for.
    renderer.parallelCompile = GLHasExtension("GL_KHR_parallel_shader_compile");
    renderer.Init();
    StartupTrace::Note("renderer init");
    prepared.Wait();
    StartupTrace::Note("waited for the scene");
    WindowInput input(win, place);
    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    Uint64 deadline = last;
    bool go = true;
    for (int64_t frame = 0; go && !input.quit && (opt.frames < 0 || frame < opt.frames); ++frame) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) input.Handle(e);
      if (input.quit) break;
      if (opt.script) go = opt.script->Apply(frame);

      int dw = opt.width, dh = opt.height, ww = 1;
      SDL_GL_GetDrawableSize(win, &dw, &dh);
      SDL_GetWindowSize(win, &ww, nullptr);
      Screen::SetSize(dw, dh);
      Screen::dpiScale = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;

      Uint64 now = SDL_GetPerformanceCounter();
      float dt = static_cast<float>(static_cast<double>(now - last) / static_cast<double>(freq));
      last = now;
      if (frame > 0) renderer.NoteFrameTime(dt);
      // A stall (a dragged window, a debugger) must not throw the game a huge step.
      dt = frame == 0 ? kFixedStep : Clamp(dt, 0.0f, 0.25f);
      FrameLoop::RunFrame(scene, dt);
      if (frame == 0) StartupTrace::Note("first frame: game");

      renderer.Render(scene, dw, dh);
      if (frame == 0) StartupTrace::Note("first frame: render");
      if (opt.script)
        for (const std::string& shot : opt.script->shots) SaveShot(shot, dw, dh);
      SDL_GL_SwapWindow(win);
      if (frame == 0) {
        StartupTrace::FirstFrameShown();
        // Gamepads are welcome, not needed (without the subsystem the game plays on keys and
        // mouse), and not on the way to the first frame: the pads already plugged in arrive as
        // device events of the next frames.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
          Log::WarnOnce("sdl-pads", std::string("no gamepads: ") + SDL_GetError());
      }

      // The frame-rate cap, on top of vsync (which a virtual display may not have).
      if (Application::targetFrameRate > 0) {
        const Uint64 period = freq / static_cast<Uint64>(Application::targetFrameRate);
        deadline += period;
        Uint64 t = SDL_GetPerformanceCounter();
        if (t > deadline + period) deadline = t;  // fell behind: do not race to catch up
        while (t < deadline) {
          Uint64 leftMs = (deadline - t) * 1000 / freq;
          if (leftMs > 1) SDL_Delay(static_cast<Uint32>(leftMs - 1));
          t = SDL_GetPerformanceCounter();
        }
      } else {
        deadline = SDL_GetPerformanceCounter();
      }
    }
  }
  StopAudioOutput();
  KeepWindowState(win, place);
  SDL_GL_DeleteContext(ctx);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return exitCode;
}

OffscreenGL::~OffscreenGL() {
  if (context_) {
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  }
  if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  if (window_ || context_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool OffscreenGL::Create(int width, int height) {
  // Without a display server the offscreen driver renders through EGL; set it outright, or
  // SDL tries (and complains about) Wayland and X11 first.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::WarnOnce("sdl-offscreen", std::string("cannot start SDL video: ") + SDL_GetError());
    return false;
  }
  RequestGles3();
  auto* win = SDL_CreateWindow("Nimbo", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!win) {
    Log::WarnOnce("sdl-offscreen", std::string("cannot make an offscreen surface: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  window_ = win;
  SDL_GLContext ctx = SDL_GL_CreateContext(win);
  if (!ctx) {
    Log::WarnOnce("sdl-offscreen", std::string("cannot create a GLES 3.0 context: ") + SDL_GetError());
    return false;
  }
  context_ = ctx;
  SDL_GL_MakeCurrent(win, ctx);
  SDL_GL_SetSwapInterval(0);
  // A framebuffer of exactly the asked size, whatever the surface became.
  glGenFramebuffers(1, &fbo_);
  glGenRenderbuffers(1, &color_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::WarnOnce("sdl-offscreen-fbo", "the offscreen framebuffer is incomplete");
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void OffscreenGL::Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, fbo_); }

void OffscreenGL::Read(std::vector<uint8_t>& rgba) const {
  Bind();
  ReadPixelsTopDown(width_, height_, rgba);
}

void OffscreenGL::Finish() const { glFinish(); }

int RunScreenshot(Scene& scene, const ScreenshotOptions& opt) {
  OffscreenGL gl;
  if (!gl.Create(opt.width, opt.height)) {
    std::fprintf(stderr, "nimbo: no GLES 3.0 for a screenshot\n");
    return 1;
  }
  GLRenderer renderer;
  renderer.renderScaleOverride = opt.renderScale;
  if (!renderer.Init()) return 1;
  auto shoot = [&](const std::string& file) {
    gl.Bind();
    renderer.Render(scene, opt.width, opt.height);
    std::vector<uint8_t> px;
    gl.Read(px);
    if (!WritePng(file, opt.width, opt.height, px)) {
      std::fprintf(stderr, "nimbo: cannot write %s\n", file.c_str());
      return false;
    }
    return true;
  };
  bool ok = true;
  int64_t frames = opt.frames > 0 ? opt.frames : 1;
  for (int64_t f = 0; f < frames; ++f) {
    Screen::SetSize(opt.width, opt.height);
    bool go = opt.script ? opt.script->Apply(f) : true;
    FrameLoop::RunFrame(scene, kFixedStep);
    if (opt.script)
      for (const std::string& shot : opt.script->shots) ok = shoot(shot) && ok;
    if (!go) break;
  }
  if (!opt.file.empty()) ok = shoot(opt.file) && ok;
  return ok ? 0 : 1;
}
