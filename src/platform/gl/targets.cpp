// Offscreen targets: the 3D passes' colour and depth at the render scale, the graded picture
// before its upscale, and the small glow buffers.
#include <algorithm>

#include "engine/host.h"
#include "platform/gl/renderer_impl.h"

bool GLRenderer::Impl::EnsureTarget(Target& t, int width, int height, bool depth, bool linear) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (t.fbo && t.width == width && t.height == height) return true;
  if (!t.color) glGenTextures(1, &t.color);
  glBindTexture(GL_TEXTURE_2D, t.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (!t.fbo) glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  if (depth) {
    if (!t.depth) glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  }
  t.width = width;
  t.height = height;
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::WarnOnce("gl-target", "an offscreen target of the renderer is incomplete");
    return false;
  }
  return true;
}

GLuint GLRenderer::Impl::EnsureMultisample(int width, int height, int samples) {
  if (samples <= 0) return 0;
  if (g.msFbo && g.msWidth == width && g.msHeight == height && g.msSamples == samples) return g.msFbo;
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  samples = std::min(samples, static_cast<int>(most));
  if (samples <= 0) return 0;
  if (!g.msFbo) glGenFramebuffers(1, &g.msFbo);
  if (!g.msColor) glGenRenderbuffers(1, &g.msColor);
  if (!g.msDepth) glGenRenderbuffers(1, &g.msDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, g.msColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, g.msDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, g.msFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.msColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.msDepth);
  g.msWidth = width;
  g.msHeight = height;
  g.msSamples = samples;
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::WarnOnce("gl-msaa", "the multisampled target is incomplete; drawing without");
    return 0;
  }
  return g.msFbo;
}

void GLRenderer::Impl::DeleteTarget(Target& t) {
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.color) glDeleteTextures(1, &t.color);
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  t = Target{};
}
