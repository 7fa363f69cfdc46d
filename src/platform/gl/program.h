#pragma once
// Shader programs, as every pass builds its own: the compile and link handed to the driver at
// once and asked about later, the variants some frames need built on their first use, and the
// draw calls every pass counts.
#include <GLES3/gl3.h>

#include <string>

#include "platform/gl/renderer.h"

namespace gl {

// A program whose compiles and link are issued and not yet asked about. The driver (and a
// browser's GPU process, in parallel) works on it until FinishLink asks for the result.
struct PendingProgram {
  GLuint program = 0, vs = 0, fs = 0;
  // Deletes what was handed over and never asked about.
  void Destroy() {
    if (program) glDeleteProgram(program);
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    *this = PendingProgram{};
  }
};
// The vertex stage of the passes that need only where a placed mesh lands on screen (the
// shadow map's depth, the cat's silhouette): the position through the instance's model matrix
// in attributes 3 to 6 and `uViewProj`.
extern const char* const kPlacedPositionVS;

// `defines` go right after the #version line the shader texts start with.
PendingProgram StartLink(const char* vs, const char* fs, const char* defines = "");
// The linked program, or 0 with the reason added to log.
GLuint FinishLink(PendingProgram& p, std::string& log);
// Whether FinishLink would answer at once: the driver says so without waiting where it may
// compile behind the program's back (`parallel`: KHR_parallel_shader_compile is on); without
// that, asking is what waits, so the answer is always yes.
bool LinkReady(const PendingProgram& p, bool parallel);
GLuint Link(const char* vs, const char* fs, std::string& log, const char* defines = "");

// A variant of a pass's program (the same texts with one define) that only some frames draw
// with, built on its first use so that a start, or a lost context coming back, compiles only
// what the first frame needs. A variant that fails to build is warned about once and not tried
// again; the pass then draws without it.
struct ProgramVariant {
  GLuint id = 0;
  bool failed = false;
  // Handed to the driver ahead of its first use (Start) and not yet collected.
  PendingProgram pending;
  void Start(const char* vs, const char* fs, const char* define) {
    if (!id && !failed && !pending.program) pending = StartLink(vs, fs, define);
  }
  // True once the program is there; `key` and `what` name it in the warning. `bind` takes
  // the new program's uniforms. One that was started and that the driver (`parallel`: it can
  // tell) has not finished yet is not waited for: false, this frame goes without it.
  template <typename Bind>
  bool Ensure(const char* vs, const char* fs, const char* define, const char* key, const char* what, Bind&& bind,
              bool parallel = false) {
    if (id) return true;
    if (failed) return false;
    std::string log;
    if (pending.program) {
      if (!LinkReady(pending, parallel)) return false;
      id = FinishLink(pending, log);
    } else {
      id = Link(vs, fs, log, define);
    }
    if (!id) {
      WarnFailed(key, what, log);
      failed = true;
      return false;
    }
    bind(id);
    return true;
  }
  void Destroy() {
    if (id) glDeleteProgram(id);
    pending.Destroy();
    *this = ProgramVariant{};
  }

 private:
  static void WarnFailed(const char* key, const char* what, const std::string& log);
};

// The draws of every pass go through these, so the frame's statistics count them all.
inline void DrawElements(RenderStats& stats, GLenum mode, GLsizei count, GLenum type, const void* offset,
                         GLsizei instances = 1) {
  if (instances == 1) glDrawElements(mode, count, type, offset);
  else glDrawElementsInstanced(mode, count, type, offset, instances);
  ++stats.drawCalls;
}

// Full-screen passes (the bloom, the post-processing, the scale-up): one triangle that covers
// the target, its corners made from the vertex's number, so it reads no buffer.
inline const char* kFullScreenVS = R"(#version 300 es
precision highp float;
out vec2 vUV;
out vec2 vPos;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUV = p;
  vPos = p * 2.0 - 1.0;
  gl_Position = vec4(vPos, 0.0, 1.0);
}
)";

// The empty vertex array such a triangle is drawn from; each full-screen pass owns one.
class FullScreenTriangle {
 public:
  void Create() { glGenVertexArrays(1, &vao_); }
  void Destroy() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    vao_ = 0;
  }
  void Forget() { vao_ = 0; }
  void Draw(RenderStats& stats) const {
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.postDrawCalls;
  }

 private:
  GLuint vao_ = 0;
};

// What no pass changes and every pass relies on, set at each pass's start all the same, as
// whatever drew before (a backend, a browser's own use of the context) may have left it: no
// scissor or stencil, every colour channel written, blending that adds.
void CommonState();

// The state a full-screen pass starts from: the common state, no depth, no culling, no
// blending, into `fbo`, texture unit 0 active.
void BeginFullScreen(GLuint fbo, int width, int height);

}  // namespace gl
