// The post-processing: one pass from the scene target to the picture (antialiasing, the glow,
// the filmic shoulder, the night grade, the post volume's flash). Below full scale it runs at
// the target's size and a one-tap upscale fills the drawing buffer, so the many taps are paid
// for the small target's pixels only.
#include <algorithm>

#include "platform/effects.h"
#include "platform/gl/renderer_impl.h"

void GLRenderer::Impl::PostPass(GLuint out, int width, int height, int bloomLevels) {
  const bool upscale = g.scene.width != width || g.scene.height != height;
  if (upscale) {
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
  glUseProgram(g.compositeProg);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, bloomLevels >= 1 ? g.bloom[0].color : g.blackTex);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, g.scene.color);
  glUniform2f(g.cTexel, 1.0f / static_cast<float>(g.scene.width), 1.0f / static_cast<float>(g.scene.height));
  glUniform1f(g.cBloomGain, owner->bloomStrength * 0.8f);
  glUniform1f(g.cExposure, 1.0f);
  glUniform1f(g.cFxaa, owner->antialias ? 1.0f : 0.0f);
  PostVolume* v = PostVolume::main();
  const bool flash = v && v->IsActiveAndEnabled() && v->weight > 0.001f;
  glUniform1f(g.cFlash, flash ? Clamp01(v->weight) : 0.0f);
  if (flash) {
    glUniform4f(g.cTint, v->tint.r, v->tint.g, v->tint.b, v->tint.a);
    glUniform1f(g.cVignette, Clamp01(v->vignette));
  }
  float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  glUniform2f(g.cAspect, std::max(aspect, 1.0f), std::max(1.0f / aspect, 1.0f));
  DrawFullScreen();
  if (upscale) {
    glBindFramebuffer(GL_FRAMEBUFFER, out);
    glViewport(0, 0, width, height);
    glUseProgram(g.copyProg);
    glBindTexture(GL_TEXTURE_2D, g.resolved.color);
    DrawFullScreen();
  }
}
