#pragma once
// The GUI draw list, last and at the full size of the drawing buffer whatever the render
// scale, so texts and buttons stay sharp. It sets up its whole state, as it would over any
// other renderer's picture: no depth, no culling, straight-alpha blending.
#include <GLES3/gl3.h>

#include <string>

#include "platform/gl/program.h"

namespace gl {

struct FrameView;
class GpuStore;

class GuiPass {
 public:
  void Start();
  bool Finish(std::string& log);
  void Destroy();
  void Forget();

  // The view's GUI list over `out`, `v.width` x `v.height`.
  void Run(const FrameView& v, GLuint out, GpuStore& store, RenderStats& stats);

 private:
  PendingProgram pending_;
  GLuint program_ = 0;
  GLint screen_ = -1;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  size_t vboCap_ = 0, iboCap_ = 0;
};

}  // namespace gl
