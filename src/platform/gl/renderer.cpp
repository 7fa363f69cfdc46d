// The order of a frame. Each pass lives in its own file; see renderer_impl.h.
#include "platform/gl/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/host.h"
#include "engine/scene.h"
#include "platform/gl/renderer_impl.h"

float GLRenderer::Impl::PickScale(int width, int height) {
  shedAa = shedShadows = false;
  if (owner->renderScaleOverride > 0.0f) return std::clamp(owner->renderScaleOverride, 0.05f, 1.0f);
  // What this quality level can drop below the floor, what is missed least first: in a target
  // this small the upscale already softens the edges the filter would, while the shadows are
  // the most a lit pixel pays for that is not the surface itself.
  const bool pc = QualitySettings::ShadowsEnabled();
  const bool aa = owner->antialias && pc;
  const bool shadows = pc && owner->shadowMapSize > 0;
  scaler.detailSteps = (aa ? 1 : 0) + (shadows ? 1 : 0);
  scaler.detailHeld = !owner->mayDropDetail;
  scaler.SetFloor(std::max(RenderScaleController::FloorFor(width, height), std::min(owner->scaleFloor, 1.0f)));
  const int shed = scaler.shed();
  shedAa = aa && shed >= 1;
  shedShadows = shadows && shed >= (aa ? 2 : 1);
  return scaler.scale();
}

void GLRenderer::Impl::Render(Scene& scene, int width, int height) {
  stats = RenderStats{};
  GLint boundTarget = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundTarget);
  const auto target = static_cast<GLuint>(boundTarget);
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
    if (!owner->timePasses) return;
    glFinish();
    Clock::time_point now = Clock::now();
    slot += std::chrono::duration<float, std::milli>(now - mark).count();
    mark = now;
  };

  // A lean first frame, and after it the programs it went without.
  const bool lean = owner->leanFirstFrame && framesDrawn == 0;
  if (framesDrawn == 1 && owner->leanFirstFrame) {
    const bool pc = QualitySettings::ShadowsEnabled();
    for (int k = kFirstPrograms; k < kPrograms; ++k)
      if (pc || (k != kShadowProg && k != kCompositeAaProg)) StartProgram(k);
    glFlush();
  } else if (!waitForPrograms) {
    CollectPrograms();
  }
  leanInUse = lean;

  scaleInUse = PickScale(width, height);
  if (lean) scaleInUse = std::min(scaleInUse, RenderScaleController::FloorFor(width, height));
  const int sw = std::max(1, static_cast<int>(std::lround(width * scaleInUse)));
  const int sh = std::max(1, static_cast<int>(std::lround(height * scaleInUse)));
  stats.detailShed = (shedAa ? 1 : 0) + (shedShadows ? 1 : 0);
  stats.targetWidth = sw;
  stats.targetHeight = sh;

  Camera* cam = Camera::main();
  const bool haveCamera = cam && cam->IsActiveAndEnabled();
  Color bg = haveCamera ? cam->background : Color::Black();

  opaque.clear();
  transparent.clear();
  casters.clear();
  instances.clear();
  emitters.clear();
  emitterMatrices.clear();
  text.Begin();

  // 1. What to draw, and the shadow map.
  if (haveCamera) {
    const Node* cn = cam->node();
    camPos = cn->Position();
    Quat r = cn->Rotation();
    camRight = Rotate(r, {1, 0, 0});
    camUp = Rotate(r, {0, 1, 0});
    camFwd = Rotate(r, {0, 0, 1});
    view = cam->ViewMatrix();
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    proj = glm::perspective(cam->fieldOfView * kDeg2Rad, aspect, cam->nearClip, cam->farClip);
    viewProj = proj * view;
    frustum.From(viewProj);
    SetupShadows(*cam);
    SetupFade(*cam, aspect);
    Collect(scene.root(), Mat4(1.0f));

    // Batches: one draw per run of equal mesh and material (and shadow receiving, and
    // fading); the transparent ones far to near.
    std::sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) {
      if (a.mat != b.mat) return a.mat < b.mat;
      if (a.mesh != b.mesh) return a.mesh < b.mesh;
      if (a.fade != b.fade) return b.fade;
      return a.receive < b.receive;
    });
    std::sort(transparent.begin(), transparent.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
    std::sort(casters.begin(), casters.end(), [](const Item& a, const Item& b) { return a.mesh < b.mesh; });
    for (auto& it : casters) instances.push_back(it.model);
    for (auto& it : opaque) instances.push_back(it.model);
    for (auto& it : transparent) instances.push_back(it.model);
    UploadInstances();
    if (shadowsOn && !casters.empty()) ShadowPass();
    else if (shadowsOn) EnsureShadowTarget();
    lap(stats.shadowMs);
  }

  // 2-5. The world, into the offscreen target at the render scale. Colours are kept on the
  // target's square-root curve; alpha starts with nothing glowing.
  if (!EnsureTarget(g.scene, sw, sh, true, true)) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    return;
  }
  const GLuint ms = EnsureMultisample(sw, sh, owner->msaaSamples);
  glBindFramebuffer(GL_FRAMEBUFFER, ms ? ms : g.scene.fbo);
  glViewport(0, 0, sw, sh);
  glDepthMask(GL_TRUE);
  auto enc = [](float v) { return std::sqrt(std::clamp(v, 0.0f, 2.0f) * 0.5f); };
  glClearColor(enc(bg.r), enc(bg.g), enc(bg.b), 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (haveCamera) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The world is left-handed and its triangles face the viewer when their corners run
    // clockwise; the view matrix keeps that orientation on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    MeshPassUniforms(g.mesh);
    OpaquePass(casters.size());
    lap(stats.opaqueMs);
    TransparentPass(casters.size() + opaque.size());
    lap(stats.transparentMs);
    TextAndParticles();
    lap(stats.spriteMs);
  }
  if (ms) {
    // Resolve the samples into the scene target, which the post-processing reads.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ms);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.scene.fbo);
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, g.scene.fbo);
  }

  // 6-7. The post-processing, into the bound framebuffer at its full size.
  const bool bloom = owner->bloomStrength > 0.0f && !lean && Program(kBloomDownProg, waitForPrograms) &&
                     Program(kBlurProg, waitForPrograms);
  int bloomLevels = bloom ? BloomPass() : 0;
  lap(stats.bloomMs);
  PostPass(target, width, height, bloomLevels);
  lap(stats.postMs);

  // 8. The GUI on top, at full resolution.
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width, height);
  GuiPass(width, height);
  lap(stats.guiMs);

  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  text.End();
  // GL keeps the first error until it is read, so a look once a second still finds it; in a
  // browser every read waits for the GPU process to catch up, which a frame cannot spare (the
  // first least of all: it would wait there for every compile and upload of the start).
  if (++framesDrawn % 60 == 0) {
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) Log::WarnOnce("gl-error", "GL error " + std::to_string(err) + " during a frame");
  }
}

GLRenderer::GLRenderer() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }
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
