#pragma once
// Transparent meshes, far to near, over the opaque world in its target. The target's alpha
// holds how much of each pixel glows; a blended surface covers the glow behind it, an
// additive one adds its own.
#include <GLES3/gl3.h>

#include <vector>

#include "platform/gl/mesh_pass.h"

namespace gl {

class TransparentPass : public MeshPass {
 public:
  using MeshPass::MeshPass;

  void Run(const FrameView& v, const std::vector<DrawItem>& items, const ShadowInput& shadow, GLuint fbo,
           GpuStore& store, RenderStats& stats);
};

}  // namespace gl
