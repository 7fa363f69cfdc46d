#pragma once
// Offscreen targets: a colour texture with an optional depth buffer, drawn into through its
// framebuffer, and the multisampled twin of the world's target.
#include <GLES3/gl3.h>

namespace gl {

struct Target {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  // Makes (or resizes) the target; false, with a warning once, when it is incomplete. GL is
  // asked that once for each target made. In a browser the question waits for the GPU process
  // to finish everything sent before it; a frame that must not wait (`wait` false: the world's
  // first, which the player is waiting for) leaves it to the next call, which asks it.
  bool Ensure(int width, int height, bool withDepth, bool linear, bool wait);
  void Destroy();
  void Forget() { *this = Target{}; }

 private:
  void Make(int width, int height, bool withDepth, bool linear);
  bool unasked_ = false, complete_ = true;
};

// The world's target multisampled, when asked for; resolved into the plain one after the
// world's passes.
struct MultisampleTarget {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0, samples = 0;
  // The framebuffer to draw into; 0 when multisampling is off or unavailable.
  GLuint Ensure(int width, int height, int samples);
  // Its samples into `to`, which then stays bound.
  void ResolveInto(const Target& to) const;
  void Destroy();
  void Forget() { *this = MultisampleTarget{}; }
};

}  // namespace gl
