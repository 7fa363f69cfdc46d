#include "platform/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/host.h"
#include "engine/input.h"
#include "engine/loop.h"
#include "engine/scene.h"
#include "engine/startup_trace.h"
#include "engine/time.h"
#include "platform/gl/render_scale.h"
#include "platform/gl/renderer.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_gamepad.h"
#include "platform/web/web_haptics.h"

namespace {
Scene* gScene = nullptr;
std::unique_ptr<GLRenderer> gRenderer;
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gContext = 0;
bool gContextLost = false;
double gLast = 0;
// Under the renderer's idea of a stall (a quarter of a second).
constexpr double kSlowestFrame = 0.2;
// The world's render scale that waits for the drawing buffer's density to give way first.
constexpr float kWorldBeforeDensity = 0.6f;
int gWidth = 0, gHeight = 0;  // the canvas is sized at the first frame
double gDpr = 1;  // drawing-buffer pixels per CSS pixel
// The drawing buffer's density itself follows the frame time once the world's render scale is
// down to kWorldBeforeDensity: on a GPU too weak for a full-density picture (a software
// rasteriser at ratio 2 or 3), the buffer steps down toward one pixel per CSS pixel, so the
// game stays smooth rather than sharp and slow. A GPU that keeps up never gets there, and the GUI stays at
// the device's full density. "density=device" in the page's address keeps that density whatever
// it costs.
bool gAdaptiveDensity = true;
RenderScaleController gDensity;
// When the last frames began (the page's clock, ms), for the frame rate of the last second.
double gFrameTimes[256] = {};
// With "time-passes": the sums of each pass's milliseconds, and of frames, since last asked.
double gPassMs[7] = {};
int gPassFrames = 0;
unsigned gFrameCount = 0;
// The first frame is drawn at once, outside any animation frame, and this stays set until the
// animation frame that shows it has passed.
bool gShowFirstFrame = false;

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
  gLast = 0;  // the time away is no frame's
  if (!e->hidden) WebAudioResume();
  return EM_FALSE;
}

// The canvas in CSS pixels, the device pixel ratio and the CSS safe-area insets of the page
// (env(safe-area-inset-*)) as they fall on the canvas: top, right, bottom, left.
EM_JS(void, nimbo_measure_canvas, (float* out), {
  var canvas = Module.canvas || document.getElementById("canvas");
  var probe = Module.nimboInsetProbe;
  if (!probe) {
    probe = document.createElement("div");
    probe.style.cssText = "position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;" +
        "padding:env(safe-area-inset-top,0px) env(safe-area-inset-right,0px) env(safe-area-inset-bottom,0px) env(safe-area-inset-left,0px)";
    document.body.appendChild(probe);
    Module.nimboInsetProbe = probe;
  }
  var r = canvas.getBoundingClientRect();
  var st = getComputedStyle(probe);
  var vw = document.documentElement.clientWidth || window.innerWidth;
  var vh = document.documentElement.clientHeight || window.innerHeight;
  var t = parseFloat(st.paddingTop) || 0, rt = parseFloat(st.paddingRight) || 0;
  var b = parseFloat(st.paddingBottom) || 0, l = parseFloat(st.paddingLeft) || 0;
  var f = out >> 2;
  HEAPF32[f] = r.width;
  HEAPF32[f + 1] = r.height;
  HEAPF32[f + 2] = window.devicePixelRatio || 1;
  HEAPF32[f + 3] = Math.max(0, t - r.top);
  HEAPF32[f + 4] = Math.max(0, r.right - (vw - rt));
  HEAPF32[f + 5] = Math.max(0, r.bottom - (vh - b));
  HEAPF32[f + 6] = Math.max(0, l - r.left);
});

// Sizes the drawing buffer to the canvas at the device's pixel density and hands the screen
// and its safe area to the GUI. Run every frame, so a rotation or a resize lays the screens
// out again in the very next frame.
void Resize() {
  static float m[7];
  nimbo_measure_canvas(m);
  const double device = m[2] > 0 ? m[2] : 1.0;
  if (gAdaptiveDensity) gDensity.SetFloor(static_cast<float>(1.0 / std::fmax(device, 1.0)));
  gDpr = gAdaptiveDensity ? device * gDensity.scale() : device;
  int w = static_cast<int>(m[0] * gDpr + 0.5), h = static_cast<int>(m[1] * gDpr + 0.5);
  if (w < 16) w = 16;
  if (h < 16) h = 16;
  if (w != gWidth || h != gHeight) emscripten_set_canvas_element_size("#canvas", w, h);
  gWidth = w;
  gHeight = h;
  Screen::SetSize(w, h);
  Screen::dpiScale = static_cast<float>(gDpr);
  auto px = [](float css, int limit) {
    return std::fmin(static_cast<float>(limit), std::fmax(0.0f, std::round(css * static_cast<float>(gDpr))));
  };
  float top = px(m[3], h), right = px(m[4], w), bottom = px(m[5], h), left = px(m[6], w);
  // Origin bottom-left, as the GUI reads it.
  Screen::safeArea = Rect(left, bottom, std::fmax(0.0f, w - left - right), std::fmax(0.0f, h - top - bottom));
}

// While the context is lost the game waits where it is: no frame runs, so a run does not go
// on blind, and the clock starts afresh when the picture is back.
EM_BOOL OnContextLost(int, const void*, void*) {
  gContextLost = true;
  gRenderer->DropGpuResources();
  std::fprintf(stderr, "nimbo: the WebGL context was lost; waiting for it to come back\n");
  return EM_TRUE;  // preventDefault: the browser may restore it
}

// The one extension the renderer asks for: the driver compiles programs behind our back and
// says when one is done, so the frames after the lean first one draw on rather than wait for
// the mesh shader's kinds. Switched on after the first frame (each extension is a round trip
// to the GPU process), before the kinds are asked about.
void EnableParallelCompile() {
  gRenderer->parallelCompile = emscripten_webgl_enable_extension(gContext, "KHR_parallel_shader_compile") == EM_TRUE;
}

EM_BOOL OnContextRestored(int, const void*, void*) {
  // A new context: the extension is switched on again if it was.
  emscripten_webgl_make_context_current(gContext);
  if (gRenderer->parallelCompile) EnableParallelCompile();
  gRenderer->Init();
  gContextLost = false;
  gLast = 0;
  std::fprintf(stderr, "nimbo: the WebGL context is back\n");
  return EM_TRUE;
}

void Frame() {
  if (gContextLost) {
    gLast = 0;
    return;
  }
  if (gShowFirstFrame) {
    // The browser takes the canvas after this animation frame's callbacks: drawn again here,
    // the first frame would never be seen, and its picture would wait for the whole second one.
    gShowFirstFrame = false;
    gLast = 0;
    return;
  }
  double now = emscripten_get_now();
  double dt = gLast > 0 ? (now - gLast) / 1000.0 : 1.0 / 60.0;
  // The render scale follows the measured interval. The real stalls of a page (hidden, or
  // without a context) restart the clock here, so what is left is what frames cost: a very
  // slow one is reported as slow, never as long enough to pass for a stall, or a weak GPU at
  // a few frames a second would never be helped.
  if (gLast > 0) {
    const float sample = static_cast<float>(dt < kSlowestFrame ? dt : kSlowestFrame);
    gRenderer->NoteFrameTime(sample);
    // The buffer's density gives way in the middle of the ladder: the world's scale steps down
    // to kWorldBeforeDensity and waits there while the density steps down, and goes further
    // (to its own floor, then its extras) only once the density is at its floor. A dense
    // screen keeps a world sharp enough to read and a GUI a little less sharp, rather than a
    // blurred world under a needle-sharp GUI. The density hears of frame times only while the
    // world's scale stands at that step (or always, when the address fixes the world's scale).
    const bool densityCanGive = gAdaptiveDensity && gDensity.scale() > gDensity.floor() + 1e-4f;
    const float step = std::fmax(RenderScaleController::FloorFor(gWidth, gHeight), kWorldBeforeDensity);
    const bool worldAtStep = gRenderer->renderScaleOverride > 0.0f || std::fabs(gRenderer->renderScale() - step) <= 0.02f;
    if (gAdaptiveDensity && worldAtStep) gDensity.NoteFrameTime(sample);
    gRenderer->scaleFloor = densityCanGive ? step : 0.0f;
    gRenderer->mayDropDetail = !densityCanGive;
  }
  gLast = now;
  if (gFrameCount == 1) EnableParallelCompile();
  gFrameTimes[gFrameCount++ % 256] = now;
  Resize();
  PollWebGamepads();
  FrameLoop::RunFrame(*gScene, static_cast<float>(dt));
  StartupTrace::Note("first frame: game");
  gRenderer->Render(*gScene, gWidth, gHeight);
  StartupTrace::FirstFrameShown();
  if (gRenderer->timePasses) {
    const RenderStats& s = gRenderer->stats();
    const float ms[] = {s.shadowMs, s.opaqueMs, s.transparentMs, s.spriteMs, s.bloomMs, s.postMs, s.guiMs};
    for (int i = 0; i < 7; ++i) gPassMs[i] += ms[i];
    ++gPassFrames;
  }
}

// "render-scale=S" in the page's address fixes the world's render scale (0 < S <= 1);
// 0 when it is absent or unreadable, which leaves it adaptive.
// "time-passes" in the address (the benchmarks' only): every pass ends with a finish, and
// nimbo_pass_ms() gives the mean time of each since it was last asked.
EM_JS(int, nimbo_url_time_passes, (), {
  return new URLSearchParams(location.search).has("time-passes") ? 1 : 0;
});

EM_JS(int, nimbo_url_adaptive_density, (), {
  return new URLSearchParams(location.search).get("density") === "device" ? 0 : 1;
});

EM_JS(double, nimbo_url_render_scale, (), {
  var v = parseFloat(new URLSearchParams(location.search).get("render-scale"));
  return isFinite(v) && v > 0 ? Math.min(v, 1) : 0;
});

// The page behaves as an app on a phone: it neither scrolls nor zooms, selects no text and
// opens no menu on a long press, and the first tap asks for fullscreen where the browser
// allows it (a refusal, or a page that may not, changes nothing).
EM_JS(void, nimbo_phone_page, (int askFullscreen), {
  var stop = function(e) { e.preventDefault(); };
  document.addEventListener("contextmenu", stop);
  document.addEventListener("selectstart", stop);
  document.addEventListener("gesturestart", stop);
  document.addEventListener("dblclick", stop);
  document.addEventListener("touchmove", function(e) { if (e.cancelable) e.preventDefault(); }, {passive: false});
  if (!askFullscreen) return;
  var asked = false;
  var ask = function() {
    if (asked) return;
    asked = true;
    window.removeEventListener("touchend", ask, true);
    var el = document.documentElement;
    var req = el.requestFullscreen || el.webkitRequestFullscreen;
    var allowed = document.fullscreenEnabled || document.webkitFullscreenEnabled;
    if (!req || !allowed || document.fullscreenElement || document.webkitFullscreenElement) return;
    try {
      var p = req.call(el, {navigationUI: "hide"});
      if (p && p.catch) p.catch(function() {});
    } catch (err) {
    }
  };
  window.addEventListener("touchend", ask, true);
});
}  // namespace

// For the page's benchmark and tests: the share of the drawing buffer's size the world is
// drawn at.
extern "C" EMSCRIPTEN_KEEPALIVE float nimbo_render_scale() { return gRenderer ? gRenderer->renderScale() : 0.0f; }
// And how many extras it has dropped below its smallest scale.
extern "C" EMSCRIPTEN_KEEPALIVE int nimbo_render_detail_shed() { return gRenderer ? gRenderer->detailShed() : 0; }

// The page's figures, for window.nimboStats(): the frames of the last second, the world's
// render scale, the drawing buffer's pixels per CSS pixel and the names of the extras the
// scale has dropped, as one JSON object.
// With "time-passes": the mean milliseconds of each pass since the last call, as JSON.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nimbo_pass_ms() {
  static char out[256];
  const double n = gPassFrames > 0 ? gPassFrames : 1;
  std::snprintf(out, sizeof out,
                "{\"frames\":%d,\"shadow\":%.3f,\"opaque\":%.3f,\"transparent\":%.3f,\"sprite\":%.3f,"
                "\"bloom\":%.3f,\"post\":%.3f,\"gui\":%.3f}",
                gPassFrames, gPassMs[0] / n, gPassMs[1] / n, gPassMs[2] / n, gPassMs[3] / n, gPassMs[4] / n,
                gPassMs[5] / n, gPassMs[6] / n);
  for (double& v : gPassMs) v = 0;
  gPassFrames = 0;
  return out;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* nimbo_stats() {
  static char out[160];
  const double now = emscripten_get_now();
  int frames = 0;
  const unsigned n = gFrameCount < 256 ? gFrameCount : 256;
  for (unsigned i = 0; i < n; ++i)
    if (gFrameTimes[i] > now - 1000.0) ++frames;
  const bool aa = gRenderer && gRenderer->antialiasShed();
  const bool shadows = gRenderer && gRenderer->shadowsShed();
  std::snprintf(out, sizeof out, "{\"fps\":%d,\"renderScale\":%.3f,\"density\":%.3f,\"shed\":[%s%s%s]}", frames,
                gRenderer ? gRenderer->renderScale() : 0.0, gDpr, aa ? "\"antialiasing\"" : "", aa && shadows ? "," : "",
                shadows ? "\"shadows\"" : "");
  return out;
}

bool StartWebGL() {
  if (gContext > 0) return true;
  if (!gRenderer) gRenderer = std::make_unique<GLRenderer>();
  EmscriptenWebGLContextAttributes attr;
  emscripten_webgl_init_context_attributes(&attr);
  gAdaptiveDensity = nimbo_url_adaptive_density() != 0;
  attr.majorVersion = 2;
  attr.minorVersion = 0;
  attr.alpha = EM_FALSE;
  // The renderer draws the world into a target of its own and smooths the edges there; the
  // canvas's multisampling would only cost fill under the GUI.
  attr.antialias = EM_FALSE;
  // The 3D passes have a depth buffer of their own in their target, and the post pass and the
  // GUI need none: without one on the canvas the browser clears no depth of a full-density
  // buffer every frame.
  attr.depth = EM_FALSE;
  attr.stencil = EM_FALSE;
  attr.preserveDrawingBuffer = EM_FALSE;
  // The renderer keeps to core WebGL2 but for one extension switched on after the first frame
  // (EnableParallelCompile); switching on every extension the browser offers would cost one
  // round trip to the GPU process each on the way to the first frame.
  attr.enableExtensionsByDefault = EM_FALSE;
  // The canvas takes its size first, so the context's buffers are made once at that size
  // rather than at the default and again at once.
  Resize();
  gContext = emscripten_webgl_create_context("#canvas", &attr);
  if (gContext <= 0) {
    gContext = 0;
    std::fprintf(stderr, "nimbo: this browser has no WebGL2\n");
    return false;
  }
  emscripten_webgl_make_context_current(gContext);
  // The first frame on screen soonest: a lean one.
  gRenderer->leanFirstFrame = true;
  StartupTrace::Note("webgl context");
  // The GPU process compiles them while the scene is built; Init collects them.
  gRenderer->StartShaders();
  StartupTrace::Note("shaders handed over");
  return true;
}

// prefers-reduced-motion: reduce, read at start and followed when the player changes it.
EM_JS(void, nimbo_watch_reduced_motion, (), {
  if (!window.matchMedia) return;
  var q = window.matchMedia("(prefers-reduced-motion: reduce)");
  var tell = function() { Module["_nimbo_set_reduced_motion"](q.matches ? 1 : 0); };
  tell();
  if (q.addEventListener) q.addEventListener("change", tell);
  else if (q.addListener) q.addListener(tell);
});

extern "C" EMSCRIPTEN_KEEPALIVE void nimbo_set_reduced_motion(int on) { Host::SetReducedMotion(on != 0); }
// For the page's tests: what the game took from the page.
extern "C" EMSCRIPTEN_KEEPALIVE int nimbo_reduced_motion() { return Host::ReducedMotion() ? 1 : 0; }

void RunWeb(Scene& scene) {
  gScene = &scene;
  if (!StartWebGL()) return;
  gRenderer->renderScaleOverride = static_cast<float>(nimbo_url_render_scale());
  gRenderer->timePasses = nimbo_url_time_passes() != 0;
  gRenderer->Init();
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
  emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_TRUE, OnContextLost);
  emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_TRUE, OnContextRestored);
  nimbo_phone_page(Host::IsMobilePlatform() ? 1 : 0);
  nimbo_watch_reduced_motion();
  StartWebHaptics();
  WebAudioStart();
  Resize();
  StartupTrace::Note("events");
  // The first frame runs at once rather than at the browser's next animation frame: the menu
  // is ready that much sooner, and the browser shows it at its next paint, provided that
  // paint's animation frame leaves the canvas alone (gShowFirstFrame).
  Frame();
  gShowFirstFrame = true;
  emscripten_set_main_loop(Frame, 0, EM_TRUE);
}
