#pragma once
// The bloom: what glows (the world target's alpha) taken down to an eighth of the target, then
// blurred in one pass. Two small passes: on
// a software rasteriser each pass that reads the one before waits for it, and that wait costs
// more than the taps, so the glow takes as few passes as it can.
#include <GLES3/gl3.h>

#include <string>

#include "platform/gl/program.h"
#include "platform/gl/targets.h"

namespace gl {

struct FrameView;

class BloomPass {
 public:
  void Start();
  bool Finish(std::string& log);
  void Destroy();
  void Forget();

  // The glow of `scene` into the pass's own buffer; its texture, or 0 when it has none.
  GLuint Run(const FrameView& v, const Target& scene, RenderStats& stats);

 private:
  PendingProgram pendingDown_, pendingBlur_;
  GLuint downProg_ = 0, blurProg_ = 0;
  GLint downTexel_ = -1, downFromScene_ = -1, blurStep_ = -1;
  FullScreenTriangle triangle_;
  Target down_, glow_;  // taken down, and blurred
};

}  // namespace gl
