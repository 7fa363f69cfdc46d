// The bloom: what glows (the scene target's alpha) taken down to an eighth of the target, then
// blurred in one pass (a glow is soft: a quarter-size buffer cost four times the pixels and
// showed nothing more). Two small passes: on
// a software rasteriser each pass that reads the one before waits for it, and that wait costs
// more than the taps, so the glow takes as few passes as it can.
#include "engine/host.h"
#include "platform/gl/renderer_impl.h"

int GLRenderer::Impl::BloomPass() {
  const bool full = QualitySettings::ShadowsEnabled();  // the desktop level
  const int div = 8;
  const Target& src = g.scene;
  if (!EnsureTarget(g.bloomTmp[0], src.width / div, src.height / div, false, true) ||
      !EnsureTarget(g.bloom[0], src.width / div, src.height / div, false, true))
    return 0;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glActiveTexture(GL_TEXTURE0);
  // Down: four bilinear taps between texels of the scene, sixteen texels in all, spread over
  // the eighth's block.
  glUseProgram(g.bloomDownProg);
  glUniform1f(g.bloomDownFromScene, 1.0f);
  const float spread = 2.0f;
  glUniform2f(g.bloomDownTexel, spread / static_cast<float>(src.width), spread / static_cast<float>(src.height));
  const Target& tmp = g.bloomTmp[0];
  glBindFramebuffer(GL_FRAMEBUFFER, tmp.fbo);
  glViewport(0, 0, tmp.width, tmp.height);
  glBindTexture(GL_TEXTURE_2D, src.color);
  DrawFullScreen();
  // Blur.
  const Target& out = g.bloom[0];
  glUseProgram(g.blurProg);
  // The desktop level's glow spreads as far as a quarter-size buffer's did, with finer steps.
  const float step = full ? 0.75f : 1.5f;
  glUniform2f(g.blurStep, step / static_cast<float>(tmp.width), step / static_cast<float>(tmp.height));
  glBindFramebuffer(GL_FRAMEBUFFER, out.fbo);
  glViewport(0, 0, out.width, out.height);
  glBindTexture(GL_TEXTURE_2D, tmp.color);
  DrawFullScreen();
  glDepthMask(GL_TRUE);
  return 1;
}
