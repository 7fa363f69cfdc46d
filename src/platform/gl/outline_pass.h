#pragma once
// The hero's line: the silhouette of the meshes under an outlined group (the cat), drawn into
// a small mask at the world's render scale and traced on the finished picture at the drawing
// buffer's full size, so it stays crisp at any render scale. Two tones: a thin warm light just
// inside the silhouette and a thin dark line just outside it, so that whatever lies behind,
// one of the two stands out against it. Only the silhouette's rectangle on screen is touched.
#include <GLES3/gl3.h>

#include <string>

#include "platform/gl/draw_lists.h"
#include "platform/gl/merged_meshes.h"
#include "platform/gl/program.h"
#include "platform/gl/screen_shade.h"
#include "platform/gl/targets.h"

namespace gl {

class GpuStore;

class OutlinePass {
 public:
  void Start();
  bool Finish(std::string& log);
  void Destroy();
  void Forget();

  // The silhouette of the outlined items of `lists` into the mask; drawn before the picture
  // is composed, so the drawing buffer is not left and come back to (which a tiled
  // rasteriser pays for with the whole buffer).
  void DrawMask(const FrameView& v, const DrawLists& lists, const GpuStore& store, RenderStats& stats);
  // The line traced over `out`, `v.width` x `v.height`, from this frame's mask; under the
  // GUI's bands of `shade` when `shaded`, as the picture beneath it is then.
  void Trace(const FrameView& v, const ScreenShade& shade, bool shaded, GLuint out, RenderStats& stats);

 private:
  PendingProgram pendingMask_, pendingLine_;
  GLuint mask_ = 0, line_ = 0;
  GLint maskViewProj_ = -1;
  GLint texel_ = -1, rect_ = -1, inner_ = -1, outer_ = -1;
  PlacedMeshes placed_;
  Target target_;
  // This frame's rectangle: in the drawing buffer's pixels, and in the mask's; empty for none.
  int px0_ = 0, py0_ = 0, px1_ = 0, py1_ = 0, mx0_ = 0, my0_ = 0, mx1_ = 0, my1_ = 0;
  float inner_px_ = 0, outer_px_ = 0;
};

}  // namespace gl
