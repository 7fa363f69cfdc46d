#include "platform/gl/opaque_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/gl/gpu_store.h"

void gl::WorldState(GLuint fbo, const FrameView& v) {
  CommonState();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, v.targetWidth, v.targetHeight);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void gl::OpaquePass::Run(const FrameView& v, const std::vector<DrawItem>& items, const ShadowInput& shadow, GLuint fbo,
                         GpuStore& store, RenderStats& stats) {
  WorldState(fbo, v);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  auto enc = [](float x) { return std::sqrt(std::clamp(x, 0.0f, 2.0f) * 0.5f); };
  glClearColor(enc(v.background.r), enc(v.background.g), enc(v.background.b), 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!v.camera) return;
  instances_.UploadModels(items);
  // Runs of one mesh and material become instanced draws, and the small meshes of a material
  // (boxes, eyes, frames) one merged draw; the runs go near to far, so the depth test spares
  // the fragments of what stands behind (the city behind the cat, the sky band behind
  // everything). What dissolves near the camera is not here: it is drawn see-through after
  // (FadedPass).
  groups_.clear();
  merged_.Begin();
  for (size_t i = 0; i < items.size();) {
    const DrawItem& first = items[i];
    const bool small = store.mesh(first.mesh).isSmall();
    size_t j = i;
    float nearest = first.depth;
    while (j < items.size() && items[j].mat == first.mat && items[j].receive == first.receive &&
           (small ? store.mesh(items[j].mesh).isSmall() : items[j].mesh == first.mesh)) {
      nearest = std::min(nearest, items[j].depth);
      ++j;
    }
    Group g{i, j, nearest, {}};
    if (small) g.merged = merged_.Add(items, i, j, store);
    groups_.push_back(g);
    i = j;
  }
  merged_.Upload();
  std::sort(groups_.begin(), groups_.end(), [](const Group& a, const Group& b) { return a.nearest < b.nearest; });
  shader_.BeginPass(v, shadow);
  const Material* current = nullptr;
  bool currentReceive = false;
  for (const Group& gr : groups_) {
    const DrawItem& first = items[gr.first];
    if (first.mat != current || first.receive != currentReceive) {
      MeshShader::SetMaterial(shader_.Use(*first.mat, first.receive && v.shadows), *first.mat, first.receive, v.shadows, store);
      current = first.mat;
      currentReceive = first.receive;
    }
    const auto count = static_cast<GLsizei>(gr.end - gr.first);
    stats.meshRenderers += count;
    if (gr.merged.count > 0) {
      merged_.Bind();
      merged_.Draw(stats, gr.merged);
      stats.triangles += gr.merged.count / 3;
      continue;
    }
    const GpuMesh& gm = store.mesh(first.mesh);
    glBindVertexArray(gm.vao);
    instances_.Bind(gr.first);
    DrawElements(stats, GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_SHORT, nullptr, count);
    stats.triangles += static_cast<int64_t>(gm.indexCount / 3) * count;
  }
}
