#pragma once
// The opaque world, first into the world's target: it clears the target to the camera's
// background (colours on the target's square-root curve, alpha with nothing glowing), then
// draws runs of one mesh and material instanced, near to far.
#include <GLES3/gl3.h>

#include <vector>

#include "platform/gl/mesh_pass.h"

namespace gl {

class OpaquePass : public MeshPass {
 public:
  using MeshPass::MeshPass;

  // Into `fbo` (the world's target, `v.targetWidth` x `v.targetHeight`); without a camera it
  // only clears.
  void Run(const FrameView& v, const std::vector<DrawItem>& items, const ShadowInput& shadow, GLuint fbo,
           GpuStore& store, RenderStats& stats);

 private:
  struct Group {
    size_t first, end;
    float nearest;
  };
  std::vector<Group> groups_;
};

// The state the world's passes start from: the common state, `fbo` at the target's size, the
// depth test, and culling of the back faces: the world is left-handed and its triangles face
// the viewer when their corners run clockwise, which the view matrix keeps on screen.
void WorldState(GLuint fbo, const FrameView& v);

}  // namespace gl
