#pragma once
#include <GLES3/gl3.h>

#include <string>

#include "platform/gl/program.h"
#include "platform/gl/screen_shade.h"
#include "platform/gl/targets.h"

namespace gl {

struct FrameView;

// The upscale of the graded picture, below full scale, to the drawing buffer: one tap, and
// the GUI's bands of shade laid on it when there are any (a program of its own, so a frame
// without them pays nothing for them).
class ScaleUpPass {
 public:
  void Start();
  bool Finish(std::string& log);
  void Destroy();
  void Forget();

  // The target the post pass grades into when the scale is below 1; false when it cannot be.
  bool EnsureInput(int width, int height, bool wait) { return input_.Ensure(width, height, false, true, wait); }
  const Target& input() const { return input_; }
  // `input()` stretched over `out`, `v.width` x `v.height`, under the bands of `shade`.
  void Run(const FrameView& v, const ScreenShade& shade, GLuint out, RenderStats& stats);

 private:
  PendingProgram pending_, pendingShaded_;
  GLuint program_ = 0, shaded_ = 0;
  FullScreenTriangle triangle_;
  Target input_;
};

}  // namespace gl
