/*
 * Draws the shadow casters' depth, seen from the light, into a texture set up for comparison
 * sampling. Start and Finish build the program and the store for the merged meshes, and Run makes
 * or resizes the map on demand, uploads the casters, draws them and returns the map's name with
 * its size. The map is kept between frames, and its texture and framebuffer names survive a change
 * of size.
 */
#include "platform/gl/shadow_pass.h"

#include "engine/host.h"
#include "platform/gl/gpu_store.h"

namespace {

// Depth only, for the shadow map (its vertex stage is kPlacedPositionVS).
const char* const kShadowFS = R"(#version 300 es
precision highp float;
void main() {}
)";


}  // namespace

void gl::ShadowPass::Start() { pending_ = StartLink(kPlacedPositionVS, kShadowFS); }

bool gl::ShadowPass::Finish(std::string& log) {
  program_ = FinishLink(pending_, log);
  if (!program_) return false;
  viewProj_ = glGetUniformLocation(program_, "uViewProj");
  placed_.Create(2048);  // a frame of play merges about 1,000
  return true;
}

void gl::ShadowPass::Destroy() {
  if (program_) glDeleteProgram(program_);
  if (map_) glDeleteTextures(1, &map_);
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  placed_.Destroy();
  Forget();
}

// Clears the names without deleting the map, framebuffer or program, so Destroy must delete them
// first. A zero fbo_ makes the next EnsureMap build everything again.
void gl::ShadowPass::Forget() {
  pending_ = PendingProgram{};
  program_ = 0;
  viewProj_ = -1;
  fbo_ = map_ = 0;
  size_ = 0;
  placed_.Forget();
}

void gl::ShadowPass::EnsureMap(int size) {
  if (fbo_ && size_ == size) return;
  if (!map_) glGenTextures(1, &map_);
  glBindTexture(GL_TEXTURE_2D, map_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A sampler2DShadow needs the compare mode, and without it OpenGL ES 3.0 does not allow linear
  // filtering of a depth texture. With LEQUAL a reference of 0.4 against a stored 0.5 gives 1,
  // lit; 0.6 gives 0, in shadow.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  if (!fbo_) glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map_, 0);
  GLenum none = GL_NONE;
  // There is no colour attachment, so colour drawing and reading are both switched off for this
  // framebuffer.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Log::WarnOnce("gl-shadow-fbo", "the shadow map's framebuffer is incomplete");
  size_ = size;
}

gl::ShadowInput gl::ShadowPass::Run(const FrameView& v, const std::vector<DrawItem>& casters, const GpuStore& store,
                                    RenderStats& stats) {
  // Texture name 0 tells the caller there is no map; nothing is allocated for a view without
  // shadows.
  if (!v.shadows) return ShadowInput{0, size_};
  EnsureMap(v.shadowMapSize);
  const ShadowInput out{map_, size_};
  if (casters.empty()) return out;
  placed_.Upload(casters, store);
  CommonState();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, size_, size_);
  // glClear obeys the depth mask, so writing has to be on before the clear, not just before the
  // draws.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  // Both faces cast: the scene's thin boxes (barriers, paws) need no care with winding, and
  // the slope-scaled offset keeps the casters' own faces free of acne.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  glUseProgram(program_);
  glUniformMatrix4fv(viewProj_, 1, GL_FALSE, &v.lightViewProj[0][0]);
  const PlacedMeshes::Drawn d = placed_.Draw(casters, store, stats);
  stats.shadowDrawCalls += d.draws;
  stats.triangles += d.triangles;
  // The offset is context state and would shift the depth of later passes if it stayed on.
  glDisable(GL_POLYGON_OFFSET_FILL);
  return out;
}
