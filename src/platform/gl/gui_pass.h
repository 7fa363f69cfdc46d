#pragma once
// The GUI draw list, last and at the full size of the drawing buffer whatever the render
// scale, so texts and buttons stay sharp. It sets up its whole state, as it would over any
// other renderer's picture: no depth, no culling, straight-alpha blending.
#include <GLES3/gl3.h>

#include <string>
#include <vector>

#include "engine/gui.h"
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
  // The draw list over `out`; its bands of shade first, as the quads they stand for, when
  // `withShades` (when no pass before has laid them on the picture).
  void Run(const FrameView& v, GLuint out, GpuStore& store, bool withShades, RenderStats& stats);

 private:
  PendingProgram pending_;
  GLuint program_ = 0;
  GLint screen_ = -1;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  size_t vboCap_ = 0, iboCap_ = 0;
  std::vector<GuiVertex> shadeVertices_;  // this frame's bands as quads; keep their capacity
  std::vector<uint32_t> shadeIndices_;
};

}  // namespace gl
