#pragma once
// The lit mesh shader the opaque, the faded and the transparent passes draw with (one set of
// programs, so each is compiled once): its text, its programs, and the uniforms of a frame and
// of a material.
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
        fogColor, fogLine, camPos, unlit, fogOn, shadowOn, opaque;
  };

  // The program that does everything by its uniforms, which the first frames draw with.
  void Start();
  bool Finish(std::string& log);
  // One program for each kind of material (lit, lit and out of the shadows' reach, lit with a
  // rim, unlit), each without the work the others need: handed to the driver after the first
  // frame, collected before the next; with `parallel` (the driver compiles behind our back and
  // says when it is done) collected on the first frame that finds them all linked, with no
  // frame waiting for them.
  // Until then, or when one fails to build (warned about once), the first program draws.
  void StartKinds();
  void FinishKinds(bool parallel);
  bool kindsReady() const { return programs_[kLit].id != 0; }
  void Destroy();
  void Forget();

  // A pass's draws begin: the frame's camera, light, fog and shadow map go to each program on
  // its first use after this.
  void BeginPass(const FrameView& v, const ShadowInput& shadow);
  // Makes the program for `m` current (the shadow map on unit 1, unit 0 left active);
  // `shadowed`: whether what it draws receives this frame's shadows (the walls of the street
  // do not, and pay nothing for the map).
  const Program& Use(const Material& m, bool shadowed);
  // A material's colours, texture (unit 0) and culling; `shadows`: whether this frame has a
  // shadow map to receive from.
  static void SetMaterial(const Program& p, const Material& m, bool receive, bool shadows, GpuStore& store);

 private:
  enum Kind { kAll, kLit, kLitUnshadowed, kRim, kUnlit, kKinds };
  static void FrameUniforms(const Program& p, const FrameView& v, const ShadowInput& shadow);
  PendingProgram pending_[kKinds];
  Program programs_[kKinds]{};
  bool kindsStarted_ = false, kindsFailed_ = false;
  // The pass's frame, and which programs have its uniforms.
  const FrameView* view_ = nullptr;
  ShadowInput shadow_{};
  bool fresh_[kKinds] = {};
  GLuint current_ = 0;
};

}  // namespace gl
