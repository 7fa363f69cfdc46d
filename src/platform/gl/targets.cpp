/*
 * Makes GL framebuffers for drawing offscreen and remakes their storage when the wanted size
 * changes. Target::Ensure has Make build the texture and attachments, then asks GL at most once
 * per Make whether the result is complete and keeps the answer. MultisampleTarget draws into
 * renderbuffers, which cannot be sampled as textures, so ResolveInto has to copy its colour into a
 * Target before anything reads it.
 */
#include "platform/gl/targets.h"

#include <algorithm>

#include "engine/host.h"

bool gl::Target::Ensure(int w, int h, bool withDepth, bool linear, bool wait) {
  // A size of 0 becomes 1, since an attachment without area can never be complete.
  w = std::max(w, 1);
  h = std::max(h, 1);
  // Only the size is compared: withDepth and linear take effect when the target is made, so
  // callers keep them the same for one target.
  if (!fbo || width != w || height != h) Make(w, h, withDepth, linear);
  if (unasked_ && wait) {
    unasked_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete_) Log::WarnOnce("gl-target", "an offscreen target of the renderer is incomplete");
  }
  return complete_;
}

void gl::Target::Make(int w, int h, bool withDepth, bool linear) {
  // A resize keeps the GL names and only replaces the storage behind them.
  if (!color) glGenTextures(1, &color);
  glBindTexture(GL_TEXTURE_2D, color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (!fbo) glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  if (withDepth) {
    if (!depth) glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  }
  width = w;
  height = h;
  // The new target counts as complete until GL has been asked, so a call that must not wait still
  // returns true.
  unasked_ = true;
  complete_ = true;
}

void gl::Target::Destroy() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (color) glDeleteTextures(1, &color);
  if (depth) glDeleteRenderbuffers(1, &depth);
  Forget();
}

GLuint gl::MultisampleTarget::Ensure(int w, int h, int want) {
  if (want <= 0) return 0;
  if (fbo && width == w && height == h && samples == want) return fbo;
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  want = std::min(want, static_cast<int>(most));
  if (want <= 0) return 0;
  if (!fbo) glGenFramebuffers(1, &fbo);
  if (!color) glGenRenderbuffers(1, &color);
  if (!depth) glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, want, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  // Colour and depth need the same sample count, or the framebuffer is incomplete.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, want, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  width = w;
  height = h;
  samples = want;
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::WarnOnce("gl-msaa", "the multisampled target is incomplete; drawing without");
    return 0;
  }
  return fbo;
}

void gl::MultisampleTarget::ResolveInto(const Target& to) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.fbo);
  // A multisampled blit needs identical source and destination rectangles, so both targets must
  // have the same size. Only colour is copied.
  glBlitFramebuffer(0, 0, to.width, to.height, 0, 0, to.width, to.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, to.fbo);
}

void gl::MultisampleTarget::Destroy() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  GLuint rb[] = {color, depth};
  // GL ignores the name 0 here, so buffers never made need no check.
  glDeleteRenderbuffers(2, rb);
  Forget();
}
