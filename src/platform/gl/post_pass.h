#pragma once
// The post-processing: one pass from the world's target to the picture (antialiasing, the
// glow, the filmic shoulder, the night grade, the post volume's flash), at the world target's
// own size, so its many taps are paid for that target's pixels only.
#include <GLES3/gl3.h>

#include <string>

#include "platform/gl/program.h"
#include "platform/gl/targets.h"

namespace gl {

struct FrameView;

class PostPass {
 public:
  void Start();
  // The antialiasing filter's program handed to the driver ahead of the first frame that
  // draws with it (after a lean first frame).
  void StartVariants();
  bool Finish(std::string& log);
  void Destroy();
  void Forget();

  // `scene` graded, with the glow of `bloom` (0 for none), into `out` (the drawing buffer's
  // framebuffer, or the scale-up's input below full scale) at the scene's size; the view's
  // size gives the picture's shape, for the vignette.
  void Run(const FrameView& v, const Target& scene, GLuint bloom, GLuint out, RenderStats& stats);

 private:
  struct Program {
    GLuint id = 0;
    GLint texel = -1, bloomGain = -1, tint = -1, flash = -1, vignette = -1, aspect = -1, aspectInv2 = -1,
          exposure = -1;
  };
  static void BindUniforms(Program& c, GLuint p);
  PendingProgram pending_;
  Program plain_, fxaa_;  // without and with the antialiasing filter
  ProgramVariant fxaaVariant_;
  GLuint black_ = 0;  // the glow when there is none
  FullScreenTriangle triangle_;
};

}  // namespace gl
