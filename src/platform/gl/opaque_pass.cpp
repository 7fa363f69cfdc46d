// The opaque world: runs of one mesh and material drawn instanced, near to far. Also the
// mesh shader's per-frame and per-material state, which the transparent pass shares.
#include <algorithm>

#include "platform/gl/renderer_impl.h"

void GLRenderer::Impl::BindInstances(size_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
  for (int a = 0; a < 4; ++a)
    glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4), reinterpret_cast<void*>(first * sizeof(Mat4) + a * 16));
}

void GLRenderer::Impl::UploadInstances() {
  glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
  size_t bytes = instances.size() * sizeof(Mat4);
  // Orphan the old contents so the driver need not wait for last frame's draws.
  if (bytes > g.instanceCap) g.instanceCap = std::max(bytes, g.instanceCap * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instanceCap), nullptr, GL_STREAM_DRAW);
  if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
}

void GLRenderer::Impl::SetMaterial(const MeshProgram& p, const Material& m, bool receive) {
  glUniform4f(p.color, m.color.r, m.color.g, m.color.b, m.color.a);
  glUniform3f(p.emission, m.emission.r, m.emission.g, m.emission.b);
  glUniform3f(p.rim, m.rim.r * m.rim.a, m.rim.g * m.rim.a, m.rim.b * m.rim.a);
  glUniform2f(p.uvScale, m.textureScale.x, m.textureScale.y);
  glUniform1f(p.unlit, m.unlit ? 1.0f : 0.0f);
  glUniform1f(p.fogOn, m.fog ? 1.0f : 0.0f);
  glUniform1f(p.shadowOn, shadowsOn && receive && !m.unlit ? 1.0f : 0.0f);
  glUniform1f(p.opaque, m.blend == BlendMode::Opaque ? 1.0f : 0.0f);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, EnsureTexture(m.mainTexture));
  if (m.doubleSided) glDisable(GL_CULL_FACE);
  else glEnable(GL_CULL_FACE);
}

void GLRenderer::Impl::MeshPassUniforms(const MeshProgram& p) {
  glUseProgram(p.id);
  glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  glUniformMatrix4fv(p.shadowMat, 1, GL_FALSE, &shadowMat[0][0]);
  DirectionalLight* light = DirectionalLight::main();
  if (light && light->IsActiveAndEnabled()) {
    Vec3 toLight = -glm::normalize(light->node()->Forward());
    glUniform3f(p.lightDir, toLight.x, toLight.y, toLight.z);
    Color c = light->color * light->intensity;
    glUniform3f(p.lightColor, c.r, c.g, c.b);
  } else {
    glUniform3f(p.lightDir, 0, 1, 0);
    glUniform3f(p.lightColor, 0, 0, 0);
  }
  const Color& a = RenderSettings::ambient;
  glUniform3f(p.ambient, a.r, a.g, a.b);
  const Color& f = RenderSettings::fogColor;
  glUniform3f(p.fogColor, f.r, f.g, f.b);
  glUniform2f(p.fogRange, RenderSettings::fogStart, RenderSettings::fogEnd);
  glUniform3f(p.camPos, camPos.x, camPos.y, camPos.z);
  // About 1.5 pixels of a 720-line picture, so the line looks alike at every size.
  glUniform1f(p.edgePx, std::max(1.2f, 1.5f * static_cast<float>(stats.targetHeight) / 720.0f));
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowsOn ? g.shadowTex : 0);
  glActiveTexture(GL_TEXTURE0);
}

void GLRenderer::Impl::OpaquePass(size_t base) {
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  // Runs of one mesh and material become instanced draws; the runs go near to far, so the
  // depth test spares the fragments of what stands behind (the city behind the cat, the
  // sky band behind everything). What dissolves near the camera goes last, with the shader
  // that may discard (a discard costs the early depth test of everything it draws).
  groups.clear();
  for (size_t i = 0; i < opaque.size();) {
    const Item& first = opaque[i];
    size_t j = i;
    float nearest = first.depth;
    while (j < opaque.size() && opaque[j].mat == first.mat && opaque[j].mesh == first.mesh &&
           opaque[j].receive == first.receive && opaque[j].fade == first.fade) {
      nearest = std::min(nearest, opaque[j].depth);
      ++j;
    }
    groups.push_back({i, j, nearest});
    i = j;
  }
  std::sort(groups.begin(), groups.end(), [this](const Group& a, const Group& b) {
    bool fa = opaque[a.first].fade, fb = opaque[b.first].fade;
    if (fa != fb) return fb;
    return a.nearest < b.nearest;
  });
  const Material* current = nullptr;
  bool currentReceive = false, currentFade = false;
  for (const Group& gr : groups) {
    const Item& first = opaque[gr.first];
    if (first.fade != currentFade) {
      MeshPassUniforms(g.meshFade);
      current = nullptr;
      currentFade = true;
    }
    const MeshProgram& p = currentFade ? g.meshFade : g.mesh;
    if (first.mat != current || first.receive != currentReceive) {
      SetMaterial(p, *first.mat, first.receive);
      current = first.mat;
      currentReceive = first.receive;
    }
    const GpuMesh& gm = g.meshes[first.mesh];
    const auto count = static_cast<GLsizei>(gr.end - gr.first);
    glBindVertexArray(gm.vao);
    BindInstances(base + gr.first);
    Draw(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_SHORT, nullptr, count);
    stats.meshRenderers += count;
    stats.triangles += static_cast<int64_t>(gm.indexCount / 3) * count;
  }
  if (currentFade) glUseProgram(g.mesh.id);
}
