#pragma once
// The opaque world, first into the world's target: it clears the target to the camera's
// background (colours on the target's square-root curve, alpha with nothing glowing), then
// draws runs of one mesh and material instanced, near to far; the small meshes of a material
// are placed on the CPU and drawn together (MergedMeshes).
#include <GLES3/gl3.h>

#include <vector>

#include "platform/gl/merged_meshes.h"
#include "platform/gl/mesh_pass.h"

namespace gl {

class OpaquePass : public MeshPass {
 public:
  using MeshPass::MeshPass;
  void Create() {
    MeshPass::Create();
    merged_.Create(8192);  // a frame of play merges about 5,000
  }
  void Destroy() {
    MeshPass::Destroy();
    merged_.Destroy();
  }
  void Forget() {
    MeshPass::Forget();
    merged_.Forget();
  }

  // Into `fbo` (the world's target, `v.targetWidth` x `v.targetHeight`); without a camera it
  // only clears.
  void Run(const FrameView& v, const std::vector<DrawItem>& items, const ShadowInput& shadow, GLuint fbo,
           GpuStore& store, RenderStats& stats);

 private:
  struct Group {
    size_t first, end;
    float nearest;
    MergedMeshes::Range merged;  // drawn from the merged mesh when it has indices
  };
  std::vector<Group> groups_;
  MergedMeshes merged_;
};

// The state the world's passes start from: the common state, `fbo` at the target's size, the
// depth test, and culling of the back faces: the world is left-handed and its triangles face
// the viewer when their corners run clockwise, which the view matrix keeps on screen.
void WorldState(GLuint fbo, const FrameView& v);

}  // namespace gl
