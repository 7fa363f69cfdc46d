#pragma once
// What the opaque and the transparent pass have alike: the lit mesh shader they share, and
// a placement buffer each of their own.
#include "platform/gl/draw_lists.h"
#include "platform/gl/instance_buffer.h"
#include "platform/gl/mesh_shader.h"

namespace gl {

class MeshPass {
 public:
  explicit MeshPass(MeshShader& shader) : shader_(shader) {}
  void Create() { instances_.Create(); }
  void Destroy() { instances_.Destroy(); }
  void Forget() { instances_.Forget(); }

 protected:
  MeshShader& shader_;
  InstanceBuffer instances_;
};

}  // namespace gl
