#include "platform/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>

#include "platform/gl/renderer.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/loop.h"
#include "platform/scene.h"
#include "platform/startup_trace.h"
#include "platform/time.h"
#include "platform/web/web_audio.h"

namespace {
Scene* gScene = nullptr;
GLRenderer* gRenderer = nullptr;
double gLast = 0;
int gWidth = 0, gHeight = 0;  // the canvas is sized at the first frame
double gDpr = 1;

Key KeyFromCode(const char* code) {
  struct Map {
    const char* code;
    Key key;
  };
  static const Map m[] = {{"KeyA", Key::A},          {"KeyD", Key::D},         {"KeyS", Key::S},
                          {"KeyW", Key::W},          {"KeyP", Key::P},         {"Space", Key::Space},
                          {"ArrowLeft", Key::Left},  {"ArrowRight", Key::Right}, {"ArrowUp", Key::Up},
                          {"ArrowDown", Key::Down},  {"Escape", Key::Escape},  {"Enter", Key::Enter}};
  for (auto& e : m)
    if (std::strcmp(code, e.code) == 0) return e.key;
  return Key::None;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  Key k = KeyFromCode(e->code);
  if (k == Key::None) return EM_FALSE;
  if (Keyboard* kb = Keyboard::current()) {
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) kb->Press(k);
    else kb->Release(k);
  }
  WebAudioResume();
  return EM_TRUE;  // keeps the arrows and space from scrolling the page
}

// CSS pixels of the canvas to drawable pixels, origin bottom-left.
Vec2 CanvasPos(double x, double y) {
  return {static_cast<float>(x * gDpr), static_cast<float>(gHeight - y * gDpr)};
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
  if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
  Mouse* m = Mouse::current();
  if (!m) return EM_FALSE;
  Vec2 p = CanvasPos(e->targetX, e->targetY);
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
    m->Down(p);
    WebAudioResume();
  } else if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
    m->Up(p);
  } else {
    m->Move(p);
  }
  return EM_TRUE;
}

// The primary touch is the first finger down until it lifts.
long gPrimary = -1;

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
  InputSystem::SetDevices(true, true, true);
  Touchscreen* t = Touchscreen::current();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& tp = e->touches[i];
    if (!tp.isChanged) continue;
    Vec2 p = CanvasPos(tp.targetX, tp.targetY);
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART && gPrimary < 0) {
      gPrimary = tp.identifier;
      t->Begin(p);
    } else if (tp.identifier == gPrimary) {
      if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
        t->Move(p);
      } else {
        t->End(p);
        gPrimary = -1;
        // touchend is an activation event; touchstart is not.
        WebAudioResume();
      }
    }
  }
  return EM_TRUE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void*) {
  bool focused = type == EMSCRIPTEN_EVENT_FOCUS;
  auto& h = FrameLoop::hooks();
  if (h.focus) h.focus(focused);
  // The portal reports focus through the bridge; offline the page reports it itself.
  if (h.bridge) h.bridge("OnFocusChanged", focused ? "focus" : "blur");
  return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  auto& h = FrameLoop::hooks();
  if (h.bridge) h.bridge("OnVisibility", e->hidden ? "hidden" : "visible");
  if (!e->hidden) WebAudioResume();
  return EM_FALSE;
}

void Resize() {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size("#canvas", &cssW, &cssH);
  gDpr = emscripten_get_device_pixel_ratio();
  int w = static_cast<int>(cssW * gDpr + 0.5), h = static_cast<int>(cssH * gDpr + 0.5);
  if (w < 16) w = 16;
  if (h < 16) h = 16;
  if (w != gWidth || h != gHeight) emscripten_set_canvas_element_size("#canvas", w, h);
  gWidth = w;
  gHeight = h;
  Screen::SetSize(w, h);
  Screen::dpiScale = static_cast<float>(gDpr);
}

void Frame() {
  double now = emscripten_get_now();
  double dt = gLast > 0 ? (now - gLast) / 1000.0 : 1.0 / 60.0;
  gLast = now;
  Resize();
  FrameLoop::RunFrame(*gScene, static_cast<float>(dt));
  StartupTrace::Note("first frame: game");
  gRenderer->Render(*gScene, gWidth, gHeight);
  StartupTrace::FirstFrameShown();
}
}  // namespace

void RunWeb(Scene& scene) {
  gScene = &scene;
  EmscriptenWebGLContextAttributes attr;
  emscripten_webgl_init_context_attributes(&attr);
  attr.majorVersion = 2;
  attr.minorVersion = 0;
  attr.alpha = EM_FALSE;
  attr.antialias = EM_TRUE;
  attr.depth = EM_TRUE;
  attr.preserveDrawingBuffer = EM_FALSE;
  // The canvas takes its size first, so the context's buffers are made once at that size
  // rather than at the default and again at once.
  Resize();
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context("#canvas", &attr);
  if (ctx <= 0) {
    std::fprintf(stderr, "nimbo: this browser has no WebGL2\n");
    return;
  }
  emscripten_webgl_make_context_current(ctx);
  StartupTrace::Note("webgl context");
  static GLRenderer renderer;
  renderer.Init();
  gRenderer = &renderer;
  StartupTrace::Note("renderer init");

  const char* win = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(win, nullptr, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(win, nullptr, EM_TRUE, OnKey);
  emscripten_set_mousedown_callback("#canvas", nullptr, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(win, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(win, nullptr, EM_TRUE, OnMouse);
  emscripten_set_touchstart_callback("#canvas", nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback("#canvas", nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback("#canvas", nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback("#canvas", nullptr, EM_TRUE, OnTouch);
  emscripten_set_focus_callback(win, nullptr, EM_TRUE, OnFocus);
  emscripten_set_blur_callback(win, nullptr, EM_TRUE, OnFocus);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibility);
  WebAudioStart();
  Resize();
  StartupTrace::Note("events");
  // The first frame runs at once rather than at the browser's next animation frame: the menu
  // is ready that much sooner, and the browser shows it at its next paint all the same.
  Frame();
  emscripten_set_main_loop(Frame, 0, EM_TRUE);
}
