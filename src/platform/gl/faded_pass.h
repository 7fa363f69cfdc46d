#pragma once
// What fades near the lens (a BUG the camera passes through, a token at the lens), after the
// opaque world and before the transparent: far to near, each thing blended over the world by
// what is left of it. On "PC" a pass first lays the nearest of their surfaces into depth, so a
// thing of several parts (a BUG's body, eyes and details) shows only its front, as one;
// "Mobile" saves that pass and lets each part blend by itself.
#include <GLES3/gl3.h>

#include <vector>

#include "platform/gl/mesh_pass.h"

namespace gl {

class FadedPass : public MeshPass {
 public:
  using MeshPass::MeshPass;

  void Run(const FrameView& v, const std::vector<DrawItem>& items, const ShadowInput& shadow, GLuint fbo,
           GpuStore& store, RenderStats& stats);
};

}  // namespace gl
