// The order of a frame. Each pass is an object in its own file pair, owning its programs,
// uniforms, targets and shader text; it is handed the frame's view, its inputs and its output
// and sets every piece of GL state it draws with.
#include "platform/gl/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gl/bloom_pass.h"
#include "platform/gl/draw_lists.h"
#include "platform/gl/frame_view.h"
#include "platform/gl/gpu_store.h"
#include "platform/gl/gui_pass.h"
#include "platform/gl/mesh_shader.h"
#include "platform/gl/opaque_pass.h"
#include "platform/gl/outline_pass.h"
#include "platform/gl/post_pass.h"
#include "platform/gl/render_scale.h"
#include "platform/gl/scale_up_pass.h"
#include "platform/gl/screen_shade.h"
#include "platform/gl/shadow_pass.h"
#include "platform/gl/sprite_pass.h"
#include "platform/gl/targets.h"
#include "platform/gl/faded_pass.h"
#include "platform/gl/transparent_pass.h"
#include "engine/host.h"
#include "engine/scene.h"

namespace {
// What the picture makes of black (the night grade's lift in the shadows): the lean first
// frame's background, which the world comes up out of.
constexpr float kNight[3] = {0.004f, 0.008f, 0.022f};
}  // namespace

struct GLRenderer::Impl {
  explicit Impl(GLRenderer& s) : settings(s) {}
  const GLRenderer& settings;
  bool ok = false;
  bool shadersStarted = false;
  // The world's programs are collected (a lean first frame draws without them, and the next
  // frame collects them: meanwhile the GPU compiles them unwaited for).
  bool worldBuilt = false;
  RenderStats stats;
  RenderScaleController scaler;
  uint32_t framesDrawn = 0;  // since Init
  // The extras the render scale dropped, in the last frame.
  bool shedAa = false, shedShadows = false;

  gl::GpuStore store;  // the scene's meshes and textures
  gl::DrawLists lists;
  gl::MeshShader meshShader;  // the opaque and the transparent pass's
  gl::ShadowPass shadow;
  gl::OpaquePass opaque{meshShader};
  gl::FadedPass faded{meshShader};
  gl::TransparentPass transparent{meshShader};
  gl::SpritePass sprites;
  gl::BloomPass bloom;
  gl::PostPass post;
  gl::ScaleUpPass scaleUp;
  gl::OutlinePass outline;
  gl::GuiPass gui;
  gl::ScreenShade shade;  // the GUI's bands of shade, laid by the scale-up and the line
  // The world's target at the render scale, which the post-processing reads, and its
  // multisampled twin when asked for.
  gl::Target world;
  gl::MultisampleTarget worldMs;

  void StartShaders();
  bool Init();
  void Destroy();
  void Forget();
  void Render(Scene& scene, int width, int height);
  // Collects the programs of the world's passes and makes its buffers, once (false, and the
  // renderer is down, when a program did not build).
  bool BuildWorld();
  // Collects the programs of the world's passes, every one even when one fails (false then,
  // with the reason in log).
  bool CollectWorld(std::string& log);
  // The world's passes into `out`, with what they lay of the GUI's shade; false when its target
  // could not be made.
  template <class Lap>
  bool DrawWorld(Scene& scene, gl::FrameView& v, GLuint out, bool& shadeLaid, Lap& lap);
};

void GLRenderer::Impl::StartShaders() {
  if (shadersStarted) return;
  meshShader.Start();
  // A renderer without a lean first frame (a screenshot, a test) draws its first frame with
  // the mesh shader's kinds, as every later one; a lean first frame does without them.
  if (!settings.leanFirstFrame) meshShader.StartKinds();
  shadow.Start();
  sprites.Start();
  gui.Start();
  bloom.Start();
  post.Start();
  scaleUp.Start();
  outline.Start();
  // Sent now, not at the next question: a browser keeps GL calls in its command buffer until
  // then, and the GPU process would have nothing to work on meanwhile.
  glFlush();
  shadersStarted = true;
}

bool GLRenderer::Impl::Init() {
  if (ok) Destroy();
  StartShaders();
  shadersStarted = false;
  store.Init();
  std::string log;
  const bool built = gui.Finish(log);
  glUseProgram(0);
  ok = true;
  worldBuilt = false;
  framesDrawn = 0;
  if (!built) {
    Log::WarnOnce("gl-shaders", "the renderer's shaders did not build: " + log);
    Destroy();
    return false;
  }
  shade.Create();
  glBindVertexArray(0);
  return settings.leanFirstFrame || BuildWorld();
}

bool GLRenderer::Impl::CollectWorld(std::string& log) {
  // Every pass collects its programs, so none is left with the driver when one failed.
  bool built = meshShader.Finish(log);
  built = shadow.Finish(log) && built;
  built = sprites.Finish(log) && built;
  built = bloom.Finish(log) && built;
  built = post.Finish(log) && built;
  built = scaleUp.Finish(log) && built;
  built = outline.Finish(log) && built;
  // The kinds were handed over with the rest only without a lean first frame (after one they
  // are taken as the frames find them done).
  if (!settings.leanFirstFrame) meshShader.FinishKinds(false);
  glUseProgram(0);
  return built;
}

bool GLRenderer::Impl::BuildWorld() {
  if (worldBuilt) return true;
  std::string log;
  if (!CollectWorld(log)) {
    Log::WarnOnce("gl-shaders", "the renderer's shaders did not build: " + log);
    Destroy();
    return false;
  }
  opaque.Create();
  faded.Create();
  transparent.Create();
  glBindVertexArray(0);
  worldBuilt = true;
  return true;
}

void GLRenderer::Impl::Destroy() {
  if (!ok) return;
  // Programs still with the driver are collected, to go with the rest.
  if (!worldBuilt) {
    std::string log;
    CollectWorld(log);
  }
  worldBuilt = false;
  store.Destroy();
  meshShader.Destroy();
  shadow.Destroy();
  opaque.Destroy();
  faded.Destroy();
  transparent.Destroy();
  sprites.Destroy();
  bloom.Destroy();
  post.Destroy();
  scaleUp.Destroy();
  outline.Destroy();
  gui.Destroy();
  shade.Destroy();
  world.Destroy();
  worldMs.Destroy();
  ok = false;
}

void GLRenderer::Impl::Forget() {
  // No GL call: the names died with the context, and whatever was handed to the driver with
  // them. The store's generation moves on at the next Init, so every mesh, texture and font
  // atlas uploads again from its CPU copy.
  store.Forget();
  meshShader.Forget();
  shadow.Forget();
  opaque.Forget();
  faded.Forget();
  transparent.Forget();
  sprites.Forget();
  bloom.Forget();
  post.Forget();
  scaleUp.Forget();
  outline.Forget();
  gui.Forget();
  shade.Forget();
  world.Forget();
  worldMs.Forget();
  ok = false;
  shadersStarted = false;
  worldBuilt = false;
}

void GLRenderer::Impl::Render(Scene& scene, int width, int height) {
  stats = RenderStats{};
  GLint boundTarget = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundTarget);
  const auto out = static_cast<GLuint>(boundTarget);
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (!ok) {
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }

  // With timePasses, every pass ends with a glFinish and its time is noted.
  using Clock = std::chrono::steady_clock;
  Clock::time_point mark = Clock::now();
  const auto lap = [&](float& slot) {
    if (!settings.timePasses) return;
    glFinish();
#ifdef __EMSCRIPTEN__
    // A browser's finish returns before the GPU process has drawn; a read of one pixel waits.
    GLubyte px[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
#endif
    Clock::time_point now = Clock::now();
    slot += std::chrono::duration<float, std::milli>(now - mark).count();
    mark = now;
  };

  gl::FrameView v = gl::BuildFrameView(settings, scaler, width, height);
  shedAa = v.shedAa;
  shedShadows = v.shedShadows;
  stats.detailShed = (v.shedAa ? 1 : 0) + (v.shedShadows ? 1 : 0);
  // A lean first frame reaches the screen soonest: the interface alone, over the night the
  // world then comes up out of. A software rasteriser builds a program's code at its first
  // draw, and a browser shows a frame only once the GPU has done all it was sent, so the
  // world's programs would hold the first picture back by far more than they take to draw.
  const bool lean = settings.leanFirstFrame && framesDrawn == 0;
  bool shadeLaid = false;
  lists.Begin();
  if (lean) {
    glBindFramebuffer(GL_FRAMEBUFFER, out);
    glViewport(0, 0, width, height);
    glClearColor(kNight[0], kNight[1], kNight[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (!DrawWorld(scene, v, out, shadeLaid, lap)) {
    glBindFramebuffer(GL_FRAMEBUFFER, out);
    lists.End();
    return;
  }

  // 8. The GUI on top, at full resolution.
  gui.Run(v, out, store, !shadeLaid, stats);
  lap(stats.guiMs);

  // After a lean first frame the mesh shader's kinds compile behind it; where the driver can
  // tell when they are done the first frame that finds them so takes them, elsewhere the next
  // frame waits for them before it draws (the world's first frame would otherwise build the
  // program for all at its first draw, only to build the kinds again a frame later).
  stats.meshKinds = meshShader.kindsReady();
  if (lean) {
    meshShader.StartKinds();
    if (settings.antialias && v.pc) post.StartVariants();
    glFlush();
  } else {
    meshShader.FinishKinds(settings.parallelCompile);
  }
  // What the backend finds after the frame: its framebuffer, and GL's usual state.
  glBindFramebuffer(GL_FRAMEBUFFER, out);
  glViewport(0, 0, width, height);
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  lists.End();
  // GL keeps the first error until it is read, so a look once a second still finds it; in a
  // browser every read waits for the GPU process to catch up, which a frame cannot spare (the
  // first least of all: it would wait there for every compile and upload of the start).
  if (++framesDrawn % 60 == 0) {
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) Log::WarnOnce("gl-error", "GL error " + std::to_string(err) + " during a frame");
  }
}

template <class Lap>
bool GLRenderer::Impl::DrawWorld(Scene& scene, gl::FrameView& v, GLuint out, bool& shadeLaid, Lap& lap) {
  // The frames after a lean first one bring the world up out of the night.
  const int rise = settings.leanFirstFrame ? settings.fadeInFrames : 0;
  if (static_cast<int>(framesDrawn) <= rise && rise > 0) {
    const float t = static_cast<float>(framesDrawn) / static_cast<float>(rise);
    v.exposure = t * t;  // even steps to the eye
  }
  if (!BuildWorld()) return false;
  if (settings.leanFirstFrame && framesDrawn == 1) {
    if (!settings.parallelCompile) meshShader.FinishKinds(false);
    // The world's first frame makes its targets: the check of each waits for their next use.
    v.mayWait = false;
  }
  stats.targetWidth = v.targetWidth;
  stats.targetHeight = v.targetHeight;

  // 1. What to draw, and the shadow map.
  gl::ShadowInput shadowMap;
  if (v.camera) {
    lists.Collect(scene.root(), v, store, stats);
    shadowMap = shadow.Run(v, lists.casters, store, stats);
    lap(stats.shadowMs);
  }

  // 2-5. The world, into the offscreen target at the render scale.
  if (!world.Ensure(v.targetWidth, v.targetHeight, true, true, v.mayWait)) return false;
  const GLuint ms = worldMs.Ensure(v.targetWidth, v.targetHeight, v.msaaSamples);
  const GLuint worldFbo = ms ? ms : world.fbo;
  opaque.Run(v, lists.opaque, shadowMap, worldFbo, store, stats);
  if (v.camera) {
    lap(stats.opaqueMs);
    faded.Run(v, lists.faded, shadowMap, worldFbo, store, stats);
    transparent.Run(v, lists.transparent, shadowMap, worldFbo, store, stats);
    lap(stats.transparentMs);
    sprites.Run(v, lists, worldFbo, store, stats);
    lap(stats.spriteMs);
  }
  if (ms) worldMs.ResolveInto(world);
  // The cat's silhouette, for its line; a light line round a cat still in the dark would come
  // up before it, so the line waits for the picture to be up.
  const bool line = v.exposure >= 1.0f;
  if (line) outline.DrawMask(v, lists, store, stats);

  // 6-7. The post-processing, into the bound framebuffer at its full size; below full scale
  // through the scale-up.
  const GLuint glow = v.bloomStrength > 0.0f ? bloom.Run(v, world, stats) : 0;
  lap(stats.bloomMs);
  // Below full scale the scale-up lays the GUI's bands of shade on the picture; at full scale
  // the GUI draws them.
  const bool fullScale = world.width == v.width && world.height == v.height;
  shade.Build(!fullScale && v.gui ? &v.gui->shades : nullptr, v.height);
  if (fullScale) {
    post.Run(v, world, glow, out, stats);
  } else if (scaleUp.EnsureInput(world.width, world.height, v.mayWait)) {
    post.Run(v, world, glow, scaleUp.input().fbo, stats);
    scaleUp.Run(v, shade, out, stats);
    shadeLaid = shade.HasBands();
  }
  // The cat's line, on the finished picture at its full size.
  if (line) outline.Trace(v, shade, shadeLaid, out, stats);
  lap(stats.postMs);
  return true;
}

GLRenderer::GLRenderer() : impl_(std::make_unique<Impl>(*this)) {}
GLRenderer::~GLRenderer() { impl_->Destroy(); }
bool GLRenderer::Init() { return impl_->Init(); }
void GLRenderer::StartShaders() { impl_->StartShaders(); }
void GLRenderer::Render(Scene& scene, int width, int height) { impl_->Render(scene, width, height); }
const RenderStats& GLRenderer::stats() const { return impl_->stats; }
void GLRenderer::NoteFrameTime(float seconds) { impl_->scaler.NoteFrameTime(seconds); }
float GLRenderer::renderScale() const {
  if (renderScaleOverride > 0.0f) return std::clamp(renderScaleOverride, 0.05f, 1.0f);
  return impl_->scaler.scale();
}
int GLRenderer::detailShed() const { return renderScaleOverride > 0.0f ? 0 : impl_->scaler.shed(); }
bool GLRenderer::antialiasShed() const { return renderScaleOverride <= 0.0f && impl_->shedAa; }
bool GLRenderer::shadowsShed() const { return renderScaleOverride <= 0.0f && impl_->shedShadows; }
void GLRenderer::DropGpuResources() { impl_->Forget(); }

bool GLHasExtension(const char* name) {
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    const auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (e && std::strcmp(e, name) == 0) return true;
  }
  return false;
}

void ReadPixelsTopDown(int width, int height, std::vector<uint8_t>& out) {
  out.resize(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = out.data() + static_cast<size_t>(y) * row;
    uint8_t* b = out.data() + static_cast<size_t>(height - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}
