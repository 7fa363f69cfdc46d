/*
 * Draws blended meshes one by one in the order given, since sorting them by material would break
 * the far-to-near layering. Model matrices are uploaded together beforehand, and each draw picks
 * its own by the item's index.
 */
#include "platform/gl/transparent_pass.h"

#include "platform/gl/gpu_store.h"
#include "platform/gl/opaque_pass.h"
#include "engine/render.h"

void gl::TransparentPass::Run(const FrameView& v, const std::vector<DrawItem>& items, const ShadowInput& shadow,
                              GLuint fbo, GpuStore& store, RenderStats& stats) {
  if (!v.camera || items.empty()) return;
  instances_.UploadModels(items);
  WorldState(fbo, v);
  glEnable(GL_BLEND);
  // Depth is not written, so one transparent surface cannot cut out another.
  glDepthMask(GL_FALSE);
  shader_.BeginPass(v, shadow);
  for (size_t i = 0; i < items.size(); ++i) {
    const DrawItem& it = items[i];
    if (it.mat->blend == BlendMode::Additive) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
    else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    MeshShader::SetMaterial(shader_.Use(*it.mat, it.receive && v.shadows), *it.mat, it.receive, v.shadows, store);
    const GpuMesh& gm = store.mesh(it.mesh);
    glBindVertexArray(gm.vao);
    instances_.Bind(i);
    DrawElements(stats, GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_SHORT, nullptr, 1);
    ++stats.meshRenderers;
    stats.triangles += gm.indexCount / 3;
  }
  // Depth clears obey this mask too, so it must be back on.
  glDepthMask(GL_TRUE);
}
