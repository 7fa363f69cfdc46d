#pragma once
// The hero's line: the silhouette of the meshes under an outlined group (the cat), drawn into
// a small mask at the world's render scale and traced on the finished picture at the drawing
// buffer's full size, so it stays crisp at any render scale. Two tones: a thin warm light just
// inside the silhouette and a thin dark line just outside it, so that whatever lies behind,
// one of the two stands out against it. Only the silhouette's rectangle on screen is touched.
#include <GLES3/gl3.h>

#include <string>

#include "platform/gl/draw_lists.h"
#include "platform/gl/instance_buffer.h"
#include "platform/gl/program.h"
#include "platform/gl/targets.h"

namespace gl {

class GpuStore;

class OutlinePass {
 public:
  void Start();
  bool Finish(std::string& log);
  void Destroy();
  void Forget();

  // The outlined items of `lists` traced over `out`, `v.width` x `v.height`.
  void Run(const FrameView& v, const DrawLists& lists, const GpuStore& store, GLuint out, RenderStats& stats);

 private:
  PendingProgram pendingMask_, pendingLine_;
  GLuint mask_ = 0, line_ = 0;
  GLint maskViewProj_ = -1;
  GLint texel_ = -1, rect_ = -1, inner_ = -1, outer_ = -1, dirs_ = -1;
  InstanceBuffer instances_;
  FullScreenTriangle triangle_;
  Target target_;
};

}  // namespace gl
