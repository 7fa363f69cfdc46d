// The bloom: what glows (the scene target's alpha) taken down to a quarter of the target and
// blurred, and again at an eighth for the wide halo. The "Mobile" level makes only the eighth.
// At these sizes the passes cost little next to one full-size pass.
#include <utility>

#include "platform/gl/renderer_impl.h"
#include "platform/host.h"

namespace {
void Viewport(const GLRenderer::Impl::Target& t) {
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glViewport(0, 0, t.width, t.height);
}
}  // namespace

int GLRenderer::Impl::BloomPass() {
  const bool full = QualitySettings::ShadowsEnabled();  // the desktop level
  const Target& src = g.scene;
  const int first = full ? 0 : 1;
  for (int level = first; level < 2; ++level) {
    const int div = level == 0 ? 4 : 8;
    if (!EnsureTarget(g.bloom[level], src.width / div, src.height / div, false, true) ||
        !EnsureTarget(g.bloomTmp[level], src.width / div, src.height / div, false, true))
      return 0;
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glActiveTexture(GL_TEXTURE0);
  for (int level = first; level < 2; ++level) {
    Target& out = g.bloom[level];
    Target& tmp = g.bloomTmp[level];
    // The quarter reads the scene; the eighth reads the blurred quarter when there is one.
    const bool fromScene = level == first;
    const Target& in = fromScene ? src : g.bloom[0];
    glUseProgram(g.bloomDownProg);
    glUniform1f(g.bloomDownFromScene, fromScene ? 1.0f : 0.0f);
    // The taps sit between texels of the source, each a bilinear average of four; from the
    // scene straight to an eighth they spread to cover more of the block.
    const float spread = (fromScene && level == 1) ? 2.0f : 1.0f;
    glUniform2f(g.bloomDownTexel, spread / static_cast<float>(in.width), spread / static_cast<float>(in.height));
    Viewport(tmp);
    glBindTexture(GL_TEXTURE_2D, in.color);
    DrawFullScreen();
    glUseProgram(g.blurProg);
    Viewport(out);
    glBindTexture(GL_TEXTURE_2D, tmp.color);
    glUniform2f(g.blurStep, 1.0f / static_cast<float>(tmp.width), 0.0f);
    DrawFullScreen();
    Viewport(tmp);
    glBindTexture(GL_TEXTURE_2D, out.color);
    glUniform2f(g.blurStep, 0.0f, 1.0f / static_cast<float>(out.height));
    DrawFullScreen();
    // The result is left in tmp; swap so that bloom[level] names it.
    std::swap(out, tmp);
  }
  glDepthMask(GL_TRUE);
  return full ? 2 : 1;
}
