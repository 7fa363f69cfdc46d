// Transparent meshes, far to near. The scene target's alpha holds how much of each pixel
// glows; a blended surface covers the glow behind it, an additive one adds its own.
#include "platform/gl/renderer_impl.h"

void GLRenderer::Impl::TransparentPass(size_t base) {
  if (transparent.empty()) return;
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  const MeshProgram& p = g.mesh;
  glUseProgram(p.id);
  for (size_t i = 0; i < transparent.size(); ++i) {
    const Item& it = transparent[i];
    if (it.mat->blend == BlendMode::Additive) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
    else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    SetMaterial(p, *it.mat, it.receive);
    const GpuMesh& gm = g.meshes[it.mesh];
    glBindVertexArray(gm.vao);
    BindInstances(base + i);
    Draw(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_SHORT, nullptr, 1);
    ++stats.meshRenderers;
    stats.triangles += gm.indexCount / 3;
  }
  glUseProgram(g.mesh.id);
  glDepthMask(GL_TRUE);
}
