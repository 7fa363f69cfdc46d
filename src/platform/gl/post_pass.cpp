// The post-processing: one pass from the scene target to the picture (antialiasing, the glow,
// the filmic shoulder, the night grade, the post volume's flash), and the scale-up to the
// drawing buffer when the target is smaller.
#include <algorithm>

#include "engine/effects.h"
#include "engine/host.h"
#include "platform/gl/renderer_impl.h"

void GLRenderer::Impl::PostPass(GLuint out, int width, int height, int bloomLevels) {
  const bool upscale = g.scene.width != width || g.scene.height != height;
  // The antialiasing filter is the desktop level's: on "Mobile" its taps would cost more than
  // the sharper target they could buy back.
  // Nor below the floor of the render scale, when frames are still slow there.
  const bool aa = owner->antialias && !shedAa && !leanInUse && QualitySettings::ShadowsEnabled() &&
                  Program(kCompositeAaProg, waitForPrograms) && (!upscale || Program(kCopyProg, waitForPrograms));
  // Below full scale, the picture's pass runs at the target's size and a one-tap upscale fills
  // the drawing buffer, so its taps are paid for the target's pixels only. Without the filter
  // the pass costs a software rasteriser two or three upscales' worth a pixel, so once the
  // target has more than about half the buffer's pixels (a scale of 0.75 and up) the pass
  // itself scales up, straight into the drawing buffer, and the second pass goes.
  const float area = static_cast<float>(g.scene.width) * static_cast<float>(g.scene.height) /
                     (static_cast<float>(std::max(width, 1)) * static_cast<float>(std::max(height, 1)));
  const bool twoPasses = upscale && (aa || area < 0.55f) && !leanInUse && Program(kCopyProg, waitForPrograms);
  if (twoPasses) {
    if (!EnsureTarget(g.resolved, g.scene.width, g.scene.height, false, true)) return;
    glBindFramebuffer(GL_FRAMEBUFFER, g.resolved.fbo);
    glViewport(0, 0, g.scene.width, g.scene.height);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, out);
    glViewport(0, 0, width, height);
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  const Gpu::Composite& c = aa ? g.compositeAa : g.composite;
  glUseProgram(c.id);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, bloomLevels >= 1 ? g.bloom[0].color : g.blackTex);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, g.scene.color);
  // Without the filter (whose taps fall between texels) and at the target's own size, each
  // pixel reads its texel as it is: a filtered tap costs a software rasteriser dearly.
  if (!aa && (!upscale || twoPasses)) glBindSampler(0, g.nearestSampler);
  glUniform2f(c.texel, 1.0f / static_cast<float>(g.scene.width), 1.0f / static_cast<float>(g.scene.height));
  glUniform1f(c.bloomGain, owner->bloomStrength * 0.8f);
  glUniform1f(c.exposure, 1.0f);
  PostVolume* v = PostVolume::main();
  const bool flash = v && v->IsActiveAndEnabled() && v->weight > 0.001f;
  glUniform1f(c.flash, flash ? Clamp01(v->weight) : 0.0f);
  if (flash) {
    glUniform4f(c.tint, v->tint.r, v->tint.g, v->tint.b, v->tint.a);
    glUniform1f(c.vignette, Clamp01(v->vignette));
  }
  float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  const float ax = std::max(aspect, 1.0f), ay = std::max(1.0f / aspect, 1.0f);
  glUniform2f(c.aspect, ax, ay);
  glUniform1f(c.aspectInv2, 1.0f / (ax * ax + ay * ay));
  DrawFullScreen();
  glBindSampler(0, 0);
  if (twoPasses) {
    glBindFramebuffer(GL_FRAMEBUFFER, out);
    glViewport(0, 0, width, height);
    glUseProgram(g.copyProg);
    glBindTexture(GL_TEXTURE_2D, g.resolved.color);
    DrawFullScreen();
  }
}
