/*
 * Uploads the model matrices of the whole list once, then draws it by index: on "PC" twice, depth
 * alone and then blended colour, otherwise just the blended loop.
 */
#include "platform/gl/faded_pass.h"

#include "engine/render.h"
#include "platform/gl/gpu_store.h"
#include "platform/gl/opaque_pass.h"

void gl::FadedPass::Run(const FrameView& v, const std::vector<DrawItem>& items, const ShadowInput& shadow, GLuint fbo,
                        GpuStore& store, RenderStats& stats) {
  if (!v.camera || items.empty()) return;
  // Matrices go up in list order, so one index in draw picks both an item's mesh and its matrix.
  instances_.UploadModels(items);
  WorldState(fbo, v);
  shader_.BeginPass(v, shadow);
  auto draw = [&](size_t i) {
    const GpuMesh& gm = store.mesh(items[i].mesh);
    glBindVertexArray(gm.vao);
    instances_.Bind(i);
    DrawElements(stats, GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_SHORT, nullptr, 1);
  };
  if (v.pc) {
    glDisable(GL_BLEND);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_TRUE);
    const Material* current = nullptr;
    for (size_t i = 0; i < items.size(); ++i) {
      // Comparing the material alone is enough here: a differing receive flag changes shading, and
      // colour writes are off.
      if (items[i].mat != current)
        MeshShader::SetMaterial(shader_.Use(*items[i].mat, items[i].receive && v.shadows), *items[i].mat, items[i].receive, v.shadows, store);
      current = items[i].mat;
      draw(i);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
  // Colour and glow alike are mixed by what is left of each thing, through the blend's own
  // constant: the mesh shader needs no variant for it, and no discard.
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glBlendFuncSeparate(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA, GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
  for (size_t i = 0; i < items.size(); ++i) {
    const DrawItem& it = items[i];
    // At alpha 0.25 a pixel becomes 0.25 of the thing plus 0.75 of what was there.
    glBlendColor(0, 0, 0, it.alpha);
    MeshShader::SetMaterial(shader_.Use(*it.mat, it.receive && v.shadows), *it.mat, it.receive, v.shadows, store);
    draw(i);
    // Counted here, not in draw, which runs twice per item on "PC".
    ++stats.meshRenderers;
    stats.triangles += store.mesh(it.mesh).indexCount / 3;
  }
  glBlendColor(0, 0, 0, 0);
  // Depth clears obey this mask too, so it must not stay off.
  glDepthMask(GL_TRUE);
}
