// The shadow map of the moonlight: depth only, from the light, over a square of the street
// ahead of the camera. The desktop quality level only.
#include <cmath>

#include "engine/host.h"
#include "platform/gl/renderer_impl.h"

void GLRenderer::Impl::SetupShadows(const Camera& cam) {
  DirectionalLight* light = DirectionalLight::main();
  shadowsOn = !shedShadows && !leanInUse && QualitySettings::ShadowsEnabled() && light && light->IsActiveAndEnabled() &&
              owner->shadowMapSize > 0 && Program(kShadowProg, waitForPrograms);
  if (!shadowsOn) return;
  Vec3 L = glm::normalize(light->node()->Forward());
  // The map covers a square of the street around a point ahead of the camera; that point
  // is snapped to whole texels so the shadows do not crawl as the camera moves.
  Vec3 focus = cam.node()->Position() + camFwd * owner->shadowAhead;
  focus.y = 0;
  Vec3 up = std::fabs(L.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  const float R = owner->shadowRadius;
  Mat4 lv = glm::lookAt(Vec3(0.0f) - L * 100.0f, Vec3(0.0f), up);
  Vec3 f = TransformPoint(lv, focus);
  float texel = 2.0f * R / static_cast<float>(owner->shadowMapSize);
  f.x = std::floor(f.x / texel) * texel;
  f.y = std::floor(f.y / texel) * texel;
  Mat4 lp = glm::ortho(f.x - R, f.x + R, f.y - R, f.y + R, -f.z - 120.0f, -f.z + 120.0f);
  lightViewProj = lp * lv;
  lightFrustum.From(lightViewProj);
  Mat4 bias = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
  shadowMat = bias * lightViewProj;
}

void GLRenderer::Impl::EnsureShadowTarget() {
  int size = owner->shadowMapSize;
  if (g.shadowFbo && g.shadowSize == size) return;
  if (!g.shadowTex) glGenTextures(1, &g.shadowTex);
  glBindTexture(GL_TEXTURE_2D, g.shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  if (!g.shadowFbo) glGenFramebuffers(1, &g.shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g.shadowTex, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Log::WarnOnce("gl-shadow-fbo", "the shadow map's framebuffer is incomplete");
  g.shadowSize = size;
}

void GLRenderer::Impl::ShadowPass() {
  EnsureShadowTarget();
  glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
  glViewport(0, 0, g.shadowSize, g.shadowSize);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  // Both faces cast: the scene's thin boxes (barriers, paws) need no care with winding, and
  // the slope-scaled offset keeps the casters' own faces free of acne.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  glUseProgram(g.shadowProg);
  glUniformMatrix4fv(g.shadowViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
  size_t i = 0;
  while (i < casters.size()) {
    size_t j = i + 1;
    while (j < casters.size() && casters[j].mesh == casters[i].mesh) ++j;
    const GpuMesh& gm = g.meshes[casters[i].mesh];
    glBindVertexArray(gm.vao);
    BindInstances(i);
    Draw(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(j - i));
    ++stats.shadowDrawCalls;
    stats.triangles += static_cast<int64_t>(gm.indexCount / 3) * static_cast<int64_t>(j - i);
    i = j;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}
