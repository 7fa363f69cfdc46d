#include "platform/gl/scale_up_pass.h"

#include "platform/gl/frame_view.h"

namespace {

// The upscale of the graded picture to the drawing buffer.
const char* const kCopyFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uSrc;
out vec4 oColor;
void main() {
  oColor = vec4(texture(uSrc, vUV).rgb, 1.0);
}
)";

}  // namespace

void gl::ScaleUpPass::Start() { pending_ = StartLink(kFullScreenVS, kCopyFS); }

bool gl::ScaleUpPass::Finish(std::string& log) {
  program_ = FinishLink(pending_, log);
  if (!program_) return false;
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "uSrc"), 0);
  triangle_.Create();
  return true;
}

void gl::ScaleUpPass::Destroy() {
  if (program_) glDeleteProgram(program_);
  triangle_.Destroy();
  input_.Destroy();
  Forget();
}

void gl::ScaleUpPass::Forget() {
  pending_ = PendingProgram{};
  program_ = 0;
  triangle_.Forget();
  input_.Forget();
}

void gl::ScaleUpPass::Run(const FrameView& v, GLuint out, RenderStats& stats) {
  BeginFullScreen(out, v.width, v.height);
  glUseProgram(program_);
  glBindTexture(GL_TEXTURE_2D, input_.color);
  triangle_.Draw(stats);
}
