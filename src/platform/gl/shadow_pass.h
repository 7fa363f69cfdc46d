#pragma once
// The shadow map of the moonlight: depth only, from the light, over a square of the street
// ahead of the camera (the frame view's light projection). The desktop quality level only.
#include <GLES3/gl3.h>

#include <string>
#include <vector>

#include "platform/gl/draw_lists.h"
#include "platform/gl/merged_meshes.h"
#include "platform/gl/mesh_shader.h"
#include "platform/gl/program.h"

namespace gl {

class ShadowPass {
 public:
  void Start();
  bool Finish(std::string& log);
  void Destroy();
  void Forget();

  // Draws the casters into the map; the map to read, none when the view has no shadows.
  ShadowInput Run(const FrameView& v, const std::vector<DrawItem>& casters, const GpuStore& store, RenderStats& stats);

 private:
  void EnsureMap(int size);
  PendingProgram pending_;
  GLuint program_ = 0;
  GLint viewProj_ = -1;
  GLuint fbo_ = 0, map_ = 0;
  int size_ = 0;
  PlacedMeshes placed_;
};

}  // namespace gl
