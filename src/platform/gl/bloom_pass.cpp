#include "platform/gl/bloom_pass.h"

#include "platform/gl/frame_view.h"

namespace {

// Down to the glow buffer: four bilinear taps (sixteen texels), each colour times the share
// of it that glows when read from the scene.
const char* const kBloomDownFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uSrc;
uniform vec2 uTexel;
uniform float uFromScene;
out vec4 oColor;
vec3 Tap(vec2 uv) {
  vec4 s = texture(uSrc, uv);
  vec3 c = 2.0 * s.rgb * s.rgb;
  return uFromScene > 0.5 ? c * s.a : c;
}
void main() {
  vec3 c = Tap(vUV + vec2(-uTexel.x, -uTexel.y)) + Tap(vUV + vec2(uTexel.x, -uTexel.y)) +
           Tap(vUV + vec2(-uTexel.x, uTexel.y)) + Tap(vUV + vec2(uTexel.x, uTexel.y));
  oColor = vec4(sqrt(clamp(c * 0.25, 0.0, 2.0) * 0.5), 1.0);
}
)";


// The glow's blur in one pass: nine bilinear taps on a 3x3 grid, each the average of four
// texels, so about a 6x6 Gaussian-like spread; one pass instead of two saves a wait for the
// previous target, which on a software rasteriser costs more than the taps.
const char* const kBlurFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uSrc;
uniform vec2 uStep;         // one grid step, in texture coordinates
out vec4 oColor;
vec3 Tap(vec2 uv) {
  vec3 s = texture(uSrc, uv).rgb;
  return 2.0 * s * s;
}
void main() {
  vec2 dx = vec2(uStep.x, 0.0), dy = vec2(0.0, uStep.y);
  vec3 c = Tap(vUV) * 0.25;
  c += (Tap(vUV + dx) + Tap(vUV - dx) + Tap(vUV + dy) + Tap(vUV - dy)) * 0.125;
  c += (Tap(vUV + dx + dy) + Tap(vUV - dx + dy) + Tap(vUV + dx - dy) + Tap(vUV - dx - dy)) * 0.0625;
  oColor = vec4(sqrt(clamp(c, 0.0, 2.0) * 0.5), 1.0);
}
)";


}  // namespace

void gl::BloomPass::Start() {
  pendingDown_ = StartLink(kFullScreenVS, kBloomDownFS);
  pendingBlur_ = StartLink(kFullScreenVS, kBlurFS);
}

bool gl::BloomPass::Finish(std::string& log) {
  downProg_ = FinishLink(pendingDown_, log);
  blurProg_ = FinishLink(pendingBlur_, log);
  if (!downProg_ || !blurProg_) return false;
  downTexel_ = glGetUniformLocation(downProg_, "uTexel");
  downFromScene_ = glGetUniformLocation(downProg_, "uFromScene");
  glUseProgram(downProg_);
  glUniform1i(glGetUniformLocation(downProg_, "uSrc"), 0);
  blurStep_ = glGetUniformLocation(blurProg_, "uStep");
  glUseProgram(blurProg_);
  glUniform1i(glGetUniformLocation(blurProg_, "uSrc"), 0);
  triangle_.Create();
  return true;
}

void gl::BloomPass::Destroy() {
  for (GLuint p : {downProg_, blurProg_})
    if (p) glDeleteProgram(p);
  triangle_.Destroy();
  down_.Destroy();
  glow_.Destroy();
  Forget();
}

void gl::BloomPass::Forget() {
  pendingDown_ = pendingBlur_ = PendingProgram{};
  downProg_ = blurProg_ = 0;
  triangle_.Forget();
  down_.Forget();
  glow_.Forget();
}

GLuint gl::BloomPass::Run(const FrameView& v, const Target& scene, RenderStats& stats) {
  // An eighth on both levels: a glow is soft, and a quarter-size buffer cost four times the
  // pixels and showed nothing more.
  const int div = 8;
  if (!down_.Ensure(scene.width / div, scene.height / div, false, true, v.mayWait) ||
      !glow_.Ensure(scene.width / div, scene.height / div, false, true, v.mayWait))
    return 0;
  // Down: four bilinear taps between texels of the scene, sixteen texels in all, spread over
  // the eighth's block.
  BeginFullScreen(down_.fbo, down_.width, down_.height);
  glUseProgram(downProg_);
  glUniform1f(downFromScene_, 1.0f);
  const float spread = 2.0f;
  glUniform2f(downTexel_, spread / static_cast<float>(scene.width), spread / static_cast<float>(scene.height));
  glBindTexture(GL_TEXTURE_2D, scene.color);
  triangle_.Draw(stats);
  // Blur.
  BeginFullScreen(glow_.fbo, glow_.width, glow_.height);
  glUseProgram(blurProg_);
  // The desktop level's glow spreads as far as the quarter-size buffer's did, in finer steps.
  const float step = v.pc ? 0.75f : 1.5f;
  glUniform2f(blurStep_, step / static_cast<float>(down_.width), step / static_cast<float>(down_.height));
  glBindTexture(GL_TEXTURE_2D, down_.color);
  triangle_.Draw(stats);
  return glow_.color;
}
