#pragma once
// World text and particles: camera-facing quads built on the CPU and streamed in one buffer,
// over the world in its target (depth-tested, not written); one draw per font atlas for all
// the labels, one per emitter for the particles.
#include <GLES3/gl3.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/gl/draw_lists.h"
#include "platform/gl/gl_common.h"
#include "platform/gl/program.h"

namespace gl {

class SpritePass {
 public:
  void Start();
  bool Finish(std::string& log);
  void Destroy();
  void Forget();

  void Run(const FrameView& v, DrawLists& lists, GLuint fbo, GpuStore& store, RenderStats& stats);

 private:
  void EnsureQuadIndices(int quads);
  void Upload();
  void AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Color32 col);
  // Every particle quad, and per emitter its first quad and count (quads are 4 vertices).
  void BuildParticles(const FrameView& v, const DrawLists& lists);

  PendingProgram pending_;
  GLuint program_ = 0;
  GLint viewProj_ = -1, tex_ = -1, mode_ = -1, additive_ = -1, fogColor_ = -1, fogRange_ = -1, camPos_ = -1,
        fogOn_ = -1;
  GLuint vao_ = 0, vbo_ = 0, quadIbo_ = 0;
  size_t vboCap_ = 0;
  int quadIboQuads_ = 0;
  // Per-frame; they keep their capacity.
  std::vector<SpriteVertex> sprites_;
  std::vector<uint32_t> quadIndices_;
  std::vector<std::pair<int, int>> particleRanges_;
};

}  // namespace gl
