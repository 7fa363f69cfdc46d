#pragma once
// The lit mesh shader the opaque, the faded and the transparent passes draw with (one program,
// so it is compiled once): its text, its program, and the uniforms of a frame and of a
// material.
#include <GLES3/gl3.h>

#include <string>

#include "platform/gl/program.h"

class Material;

namespace gl {

struct FrameView;
class GpuStore;

// The shadow map a mesh pass reads: its depth texture (0 for none this frame) and its size.
struct ShadowInput {
  GLuint map = 0;
  int size = 0;
};

class MeshShader {
 public:
  struct Program {
    GLuint id = 0;
    GLint viewProj, shadowMat, uvScale, tex, shadowMap, color, emission, rim, edgePx, lightDir, lightColor, ambient,
        fogColor, fogRange, camPos, unlit, fogOn, shadowOn, opaque;
  };

  void Start();
  bool Finish(std::string& log);
  const Program& plain() const { return plain_; }
  void Destroy();
  void Forget();

  // Makes `p` current with the frame's camera, light, fog and shadow map; the shadow map is
  // bound to unit 1 and unit 0 left active.
  static void FrameUniforms(const Program& p, const FrameView& v, const ShadowInput& shadow);
  // A material's colours, texture (unit 0) and culling; `shadows`: whether this frame has a
  // shadow map to receive from.
  static void SetMaterial(const Program& p, const Material& m, bool receive, bool shadows, GpuStore& store);

 private:
  PendingProgram pending_;
  Program plain_{};
};

}  // namespace gl
