#pragma once
// Transparent meshes, far to near, over the opaque world in its target. The target's alpha
// holds how much of each pixel glows; a blended surface covers the glow behind it, an
// additive one adds its own.
#include <GLES3/gl3.h>

#include <vector>

#include "platform/gl/draw_lists.h"
#include "platform/gl/instance_buffer.h"
#include "platform/gl/mesh_shader.h"

namespace gl {

class TransparentPass {
 public:
  explicit TransparentPass(MeshShader& shader) : shader_(shader) {}
  void Create() { instances_.Create(); }
  void Destroy() { instances_.Destroy(); }
  void Forget() { instances_.Forget(); }

  void Run(const FrameView& v, const std::vector<DrawItem>& items, const ShadowInput& shadow, GLuint fbo,
           GpuStore& store, RenderStats& stats);

 private:
  MeshShader& shader_;
  InstanceBuffer instances_;
};

}  // namespace gl
